/*
 * Writes direction cues to compact JSON, reads them back strictly, and mirrors a stereo frame in
 * place.
 */
#include "Vocarn/Audio/StereoFrame.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace Vocarn {

std::string DirectionCues::toJSON() const
{
    QJsonObject object{{"level", level}, {"phase", phase}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

std::optional<DirectionCues> DirectionCues::fromJSON(const std::string& text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject object = doc.object();
    const QJsonValue l = object.value("level"), p = object.value("phase");
    if (!l.isDouble() || !p.isDouble())
        return std::nullopt;
    return DirectionCues{l.toDouble(), p.toDouble()};
}

void StereoFrame::mirror()
{
    cues.level = -cues.level;
    cues.phase = -cues.phase;
    // Cos and sin pairs start at index 13, so from there the even indices are the sines. Swapping
    // channels negates each level ratio and phase, which flips the sines and leaves the cosines.
    for (size_t i = 0; i < features.size(); ++i)
        if (i < 13 || i % 2 == 0)
            features[i] = -features[i];
}

} // namespace Vocarn
