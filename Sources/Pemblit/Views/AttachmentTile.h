#pragma once

#include "Pemblit/State/EditAttachment.h"
#include "Pemblit/Views/PictureTile.h"

namespace Pemblit {

// One captured reference of an edit (an ink mark or a screenshot) in the attachments strip.
class AttachmentTile : public PictureTile {
    Q_OBJECT
public:
    static constexpr int pictureWidth = 148;

    AttachmentTile(EditAttachment attachment, QString caption, QWidget* parent = nullptr);

    const EditAttachment& attachment() const { return m_attachment; }
    QString symbol() const { return m_attachment.isMark() ? QStringLiteral("pencil") : QStringLiteral("photo"); }
    const QString& captionText() const { return m_caption; }

protected:
    void paintOver(QPainter& p) override;

private:
    EditAttachment m_attachment;
    QString m_caption;
};

} // namespace Pemblit
