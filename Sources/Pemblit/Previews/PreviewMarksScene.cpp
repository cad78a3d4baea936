// The marks scene: five ink marks over a sample page, run through the application's own mark
// capture and text recognition, then shown as the attachments of an edit.

#include "Pemblit/Previews/PreviewRenderer.h"

#include "Pemblit/Core/AppModel.h"
#include "Pemblit/Ink/InkGeometry.h"
#include "Pemblit/Previews/MarkFixture.h"
#include "Pemblit/Previews/PngEncoder.h"
#include "Pemblit/Previews/PreviewSteps.h"
#include "Pemblit/ScreenCapture/ScreenCapture.h"
#include "Pemblit/Views/ImageOpener.h"
#include "PemblitCore/JS/JSON.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QSaveFile>

#include <algorithm>

namespace Pemblit::PreviewRenderer {

namespace {

// Ties together the task put in the state, its details and the selection, and lets the scene find
// the task again to remove it.
const std::string shownID = "demo-marks";

// Each process of a run goes through this whole scene, since only save() skips the pictures of
// other shares, so several may write the same name at once. QSaveFile fills a temporary file and
// puts it in place on commit, so a reader finds a whole file. Failures are reported here; callers
// need only the result.
bool writeFile(const QByteArray& data, const QString& name, const QString& folder)
{
    const QString path = QDir(folder).filePath(name);
    QSaveFile file(path);
    // The order matters: commit is reached only after every byte was taken, so a failed or short
    // write leaves an earlier file of that name untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        fail(QStringLiteral("could not write %1: %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

std::optional<QByteArray> png(const QImage& image)
{
    QByteArray data = encodePng(image);
    if (data.isEmpty())
        return std::nullopt;
    return data;
}

// The field's Base64 text decoded; none when it is missing or not Base64.
std::optional<QByteArray> decodedField(const pemblit::JSObject& fields, const char* key)
{
    const pemblit::JSValue value = fields.get(key);
    const pemblit::JSString* text = value.stringValue();
    if (!text)
        return std::nullopt;
    std::string utf8;
    text->appendUTF8(utf8);
    // Without the abort option Qt skips characters that are not Base64 and returns whatever the
    // others decode to, so damaged text would pass as image bytes.
    auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(utf8),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return std::nullopt;
    return decoded.decoded;
}

// The page with every stroke in ink, as wide as the pen draws it on screen, without badges.
QImage inkOnScreen(const QImage& screen, const std::vector<InkStroke>& strokes, const QRectF& display)
{
    QImage out(screen.size(), QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return {};
    out.fill(Qt::transparent);
    QPainter p(&out);
    if (!p.isActive())
        return {};
    p.setRenderHint(QPainter::Antialiasing);
    p.drawImage(QRect(QPoint(0, 0), out.size()), screen);
    // Stroke points are in page units and are scaled without an offset. On an image twice as wide
    // as the page, x = 100 lands on pixel 200.
    const double sx = out.width() / MarkFixture::pageSize.width(), sy = out.height() / MarkFixture::pageSize.height();
    // Four page units wide, so the line grows with the image: 8 pixels at twice the page's width.
    QPen pen(InkGeometry::color(), out.width() / MarkFixture::pageSize.width() * 4, Qt::SolidLine, Qt::RoundCap,
             Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    for (const InkStroke& stroke : strokes) {
        if (!InkGeometry::bounds(stroke.points).intersects(display))
            continue;
        InkPoints mapped;
        for (const QPointF& point : stroke.points)
            mapped.emplace_back(point.x() * sx, point.y() * sy);
        p.drawPath(InkGeometry::path(mapped));
    }
    // The painter has to let go of the image before it is handed to the caller.
    p.end();
    return out;
}

// Without a file the attachment still takes its place in the list, only with no image path set.
EditAttachment attachment(int64_t index, const QString& folder, const std::optional<QString>& file)
{
    EditAttachment a;
    a.index = index;
    a.title = "Safari";
    if (file)
        a.imagePath = QDir(folder).filePath(*file).toStdString();
    return a;
}

PetTask shownEdit(int64_t references)
{
    PetTask t;
    t.id = shownID;
    t.title = "Make this match that";
    t.status = "done";
    t.source = "Make this match that.";
    t.sourceKind = "pushToTalk";
    t.result = "Matched the card title to the button.";
    t.resultTitle = "Matched the card title to the button";
    t.references = references;
    t.projectId = "web";
    return t;
}

} // namespace

// Must leave the model without the demo task, its details and a selection, because run() copies
// the task list right after this scene for the later ones.
void renderMarks(AppModel& model, QSizeF size, const QString& folder)
{
    // The pictures the preview writes beside its renders stand for the captures.
    ImageOpener::setCapturesFolder(folder);
    const QImage screen = MarkFixture::screen();
    if (screen.isNull()) {
        fail(QStringLiteral("no image of the marks page"));
        return;
    }
    // The image stands for a screenshot: its pixels, not its drawing scale, are what counts.
    QImage pixels = screen;
    pixels.setDevicePixelRatio(1);
    const QRectF display = MarkFixture::display();

    std::vector<InkStroke> all;
    std::vector<EditAttachment> marks;
    QJsonArray texts;
    for (int n = 1; n <= MarkFixture::markCount; ++n) {
        const std::vector<InkStroke> mark = MarkFixture::strokes(n);
        // Added before the capture, so mark 3 is captured with the strokes of marks 1 to 3 and
        // none of the later ones. The strokes stay even when the capture fails, and still appear
        // in the final pictures.
        all.insert(all.end(), mark.begin(), mark.end());
        const std::optional<ScreenCapture::MarkFields> captured = ScreenCapture::markCapture(pixels, display, mark, all);
        if (!captured) {
            // Numbers are positions: the next mark keeps its own.
            fail(QStringLiteral("the mark capture gave nothing for mark %1").arg(n));
            continue;
        }
        // The badge is known only once the mark is captured. Storing it on the strokes in the
        // running list passes it to the captures of later marks and to the closing screenshot.
        for (InkStroke& stroke : all)
            if (stroke.number == n)
                stroke.badge = captured->badge;

        const QString number = QString::number(n);
        // The close-up has to stay third: its name is read below as files[2].
        const std::pair<const char*, QString> files[] = {
            {"plain", QStringLiteral("mark-%1-plain.jpg").arg(number)},
            {"frame", QStringLiteral("mark-%1-frame.jpg").arg(number)},
            {"data", QStringLiteral("mark-%1.jpg").arg(number)},
        };
        // Only the close-up decides whether the attachment gets a path; the plain and frame
        // pictures are just written to the folder.
        bool closeUpWritten = false;
        for (const auto& [key, name] : files) {
            const std::optional<QByteArray> bytes = decodedField(captured->fields, key);
            if (!bytes) {
                fail(QStringLiteral("mark %1 has no image \"%2\"").arg(number, QLatin1String(key)));
                continue;
            }
            const bool written = writeFile(*bytes, name, folder);
            if (std::string_view(key) == "data")
                closeUpWritten = written;
        }
        // Indexes 0 and 1 belong to the two screenshots, so mark 3 gets index 4. A mark that
        // failed leaves a gap and the others do not move up.
        EditAttachment a = attachment(n + 1, folder, closeUpWritten ? std::optional<QString>(files[2].second) : std::nullopt);
        a.kind = "mark";
        a.number = n;
        marks.push_back(a);

        // The images are already files of their own; what remains is the text for mark-text.json.
        pemblit::JSObject text = captured->fields.without({"data", "plain", "frame"});
        text.set("number", double(n));
        // Goes through JSON text to turn the script object into a Qt one.
        const QJsonDocument parsed = QJsonDocument::fromJson(QByteArray::fromStdString(pemblit::JSON::stringifyUTF8(text)));
        if (!parsed.isObject())
            fail(QStringLiteral("the text of mark %1 cannot be written as JSON").arg(number));
        else
            texts.append(parsed.object());
    }

    // Keys come out sorted: a JSON object keeps them in order.
    writeFile(QJsonDocument(texts).toJson(QJsonDocument::Indented), QStringLiteral("mark-text.json"), folder);

    if (const std::optional<QByteArray> data = png(inkOnScreen(pixels, all, display)))
        writeFile(*data, QStringLiteral("ink-on-screen.png"), folder);
    else
        fail(QStringLiteral("no image of the ink on screen"));

    // Gives back the name only once the file is written, so no attachment points to a picture that
    // failed.
    auto screenshot = [&](const std::vector<InkStroke>& strokes, const QString& name) -> std::optional<QString> {
        const std::optional<QByteArray> jpeg = ScreenCapture::screenshot(pixels, strokes, display);
        if (!jpeg) {
            fail(QStringLiteral("no screenshot for %1").arg(name));
            return std::nullopt;
        }
        return writeFile(*jpeg, name, folder) ? std::optional<QString>(name) : std::nullopt;
    };
    // The first screenshot has no ink, the second has all of it. They come before the marks,
    // matching their indexes.
    std::vector<EditAttachment> attachments{attachment(0, folder, screenshot({}, QStringLiteral("screen.jpg"))),
                                            attachment(1, folder, screenshot(all, QStringLiteral("screen-end.jpg")))};
    attachments.insert(attachments.end(), marks.begin(), marks.end());

    // Counted after the marks are added: two screenshots and four captured marks give 6.
    const PetTask edit = shownEdit(int64_t(attachments.size()));
    stateStep(model, [&](PetState& s) { s.tasks.insert(s.tasks.begin(), edit); });
    EditDetails details;
    details.id = shownID;
    details.attachments = attachments;
    model.setEditDetails(details);
    model.setSelectedTaskID(shownID);
    saveWorkspace(model, size, QStringLiteral("edit-details-marks.png"), folder);
    model.setSelectedTaskID(std::nullopt);
    model.setEditDetails(std::nullopt);
    stateStep(model, [](PetState& s) {
        // Looked up by id, not taken from the front, so a changed order cannot remove another
        // task, and a missing one is no error.
        const auto at = std::find_if(s.tasks.begin(), s.tasks.end(), [](const PetTask& t) { return t.id == shownID; });
        if (at != s.tasks.end())
            s.tasks.erase(at);
    });

    renderPromptImages(model, size, folder);
}

} // namespace Pemblit::PreviewRenderer
