// The marks scene: the sample page, its five marks through the real mark capture and text
// recognition, the files it leaves and the model it gives back.

#include "PreviewKitRig.h"

#include "Pemblit/Ink/InkGeometry.h"
#include "Pemblit/Previews/MarkFixture.h"
#include "Pemblit/Previews/PreviewRenderer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <memory>
#include <set>

namespace Pemblit::previewtests {
namespace {

namespace Renderer = Pemblit::PreviewRenderer;
using Renderer::MarkFixture;

// Ink, also the half-strength ink of the screenshots that carry number badges.
bool isInk(const QColor& c) { return c.red() - c.green() > 60 && c.red() - c.blue() > 60; }

TEST(PreviewMarksPage, DrawsTheSamplePageAtTwoPixelsPerPoint)
{
    // Drawing text into an image needs a Qt GUI application, and a filter may run this test alone,
    // so it is set up here.
    testsupport::ensureOffscreenApplication();
    const QImage screen = MarkFixture::screen();
    ASSERT_EQ(screen.size(), QSize(1520, 960));
    auto at = [&](double x, double y) { return screen.pixelColor(int(x * 2), int(y * 2)); };
    EXPECT_TRUE(near(at(4, 4), QColor::fromRgbF(0.97f, 0.95f, 0.91f), 2));
    EXPECT_TRUE(near(at(130, 228), QColor::fromRgbF(0.16f, 0.45f, 0.30f), 2)); // inside the button
    EXPECT_TRUE(near(at(240, 430), Qt::white, 2));                            // foot of the middle card
    EXPECT_TRUE(near(at(384, 475), QColor::fromRgbF(0.97f, 0.95f, 0.91f), 2)); // below the cards
}

TEST(PreviewMarksPage, StrokesOfTheFiveMarks)
{
    testsupport::ensureOffscreenApplication();
    // Indexed by mark number minus one without a range check, so this table needs an entry for
    // each number up to markCount; marks 4 and 5 have two strokes.
    const std::vector<size_t> strokeCounts{1, 1, 1, 2, 2};
    for (int n = 1; n <= MarkFixture::markCount; ++n) {
        const std::vector<InkStroke> strokes = MarkFixture::strokes(n);
        EXPECT_EQ(strokes.size(), strokeCounts[size_t(n - 1)]) << n;
        for (const InkStroke& s : strokes) {
            EXPECT_EQ(s.number, n);
            EXPECT_EQ(s.request, "demo");
            EXPECT_EQ(s.display, QRectF(0, 0, 760, 480));
            EXPECT_FALSE(s.badge);
            EXPECT_FALSE(s.id.isNull());
        }
    }
    EXPECT_TRUE(MarkFixture::strokes(6).empty());

    // The wavy underline: 26 points, ending at x 717.
    const std::vector<QPointF> under = MarkFixture::strokes(2).front().points;
    ASSERT_EQ(under.size(), 26u);
    EXPECT_DOUBLE_EQ(under.back().x(), 717);
    // The loop: 53 points, a little more than one turn, so the classifier calls it a loop.
    const std::vector<QPointF> loop = MarkFixture::strokes(1).front().points;
    ASSERT_EQ(loop.size(), 53u);
    EXPECT_TRUE(InkGeometry::isLoop(loop));
    // The arrow head's outer points are 16 from the tip.
    const std::vector<QPointF> head = MarkFixture::strokes(5)[1].points;
    ASSERT_EQ(head.size(), 3u);
    for (QPointF p : {head[0], head[2]})
        EXPECT_NEAR(std::hypot(p.x() - 190, p.y() - 262), 16, 1e-9);
}

TEST(PreviewMarksPage, TheEyebrowStrokeSpansLittleOnThePage)
{
    testsupport::ensureOffscreenApplication();
    const QImage screen = MarkFixture::screen();
    const std::vector<QPointF> line = MarkFixture::strokes(3).front().points;
    ASSERT_EQ(line.size(), 25u);
    // Dark text lies just inside both ends of the stroke, and only page colour one point outside.
    auto columnHasText = [&](double x) {
        // Scans pixel rows 80 to 112, both included, which is 40 to 56 points down the page. The
        // page colour is about 247, 242, 232, a lightness near 239, so a value under 150 can come
        // from dark text but not from bare page.
        for (int y = 2 * 40; y <= 2 * 56; ++y)
            if (screen.pixelColor(int(std::lround(x * 2)), y).lightness() < 150)
                return true;
        return false;
    };
    // Half a point is one pixel at this scale, so the steps skip no column. One column with dark
    // pixels is enough, because a range can also cover gaps between letters.
    auto textWithin = [&](double from, double to) {
        for (double x = from; x <= to; x += 0.5)
            if (columnHasText(x))
                return true;
        return false;
    };
    EXPECT_TRUE(textWithin(line.front().x() + 1, line.front().x() + 3));
    EXPECT_TRUE(textWithin(line.back().x() - 4, line.back().x() - 1));
    // Half a point is the next pixel column outside the stroke; text there would mean that the
    // words run on past its end.
    EXPECT_FALSE(columnHasText(line.front().x() - 0.5));
    EXPECT_FALSE(columnHasText(line.back().x() + 0.5));
}

// One run of the scene for every check below: it recognises text in five marks.
class PreviewMarksScene : public testing::Test {
protected:
    // What the run leaves for the checks. The optionals stay empty when the scene never selects
    // its task, which is why the tests assert them before use. They hold copies taken during the
    // run, since the model has dropped the selection and the details by the end.
    struct SceneRun {
        PreviewKitRig rig{QStringLiteral("PreviewMarksScene")};
        std::vector<PetTask> tasksBefore, tasksAfter;
        std::optional<PetTask> shownTask;
        std::optional<EditDetails> shownDetails;
        std::optional<std::string> selectedWhileShown;
        std::string errors;
    };
    // gtest makes a new fixture object for each test, so the shared result has to be static. It is
    // null before SetUpTestSuite and again after TearDownTestSuite.
    static inline std::unique_ptr<SceneRun> run;

    static void SetUpTestSuite()
    {
        run = std::make_unique<SceneRun>();
        AppModel& model = *run->rig.model;
        run->tasksBefore = model.state().tasks;
        // The selection lasts just while the scene renders, so the model is watched through its
        // signal. A lambda connected without a context object runs directly inside the emission,
        // before the scene goes on.
        const QMetaObject::Connection watch = QObject::connect(&model, &AppModel::selectedTaskIDChanged, [&model] {
            // The signal may come for other changes too, such as clearing the selection; returning
            // here keeps those from overwriting the copies.
            if (model.selectedTaskID() != std::optional<std::string>("demo-marks"))
                return;
            run->selectedWhileShown = model.selectedTaskID();
            run->shownDetails = model.editDetails();
            if (!model.state().tasks.empty())
                run->shownTask = model.state().tasks.front();
        });
        // Capture brackets the scene alone, so errors holds nothing from the set-up.
        testing::internal::CaptureStderr();
        Renderer::renderMarks(model, Renderer::canvas, run->rig.folder());
        run->errors = testing::internal::GetCapturedStderr();
        // The lambda writes through run. reset() nulls that pointer before it deletes the object,
        // so a signal sent during teardown would reach a null pointer if the connection stayed.
        QObject::disconnect(watch);
        run->tasksAfter = model.state().tasks;
    }
    static void TearDownTestSuite() { run.reset(); }

    // A file that can't be opened and text that does not parse both give an empty array, so
    // callers assert the count of five before they index.
    static QJsonArray markTexts()
    {
        QFile file(run->rig.file("mark-text.json"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).array();
    }
    // Puts the entries of both lists into one string, so a phrase is found even when recognition
    // split it: "Find your" followed by "flow" reads "Find your flow". A missing key counts as an
    // empty list.
    static QString wordsOf(const QJsonObject& mark)
    {
        QStringList words;
        for (const char* key : {"nearbyText", "lineText"})
            for (const QJsonValue& v : mark.value(key).toArray())
                words << v.toString();
        return words.join(' ');
    }
};

TEST_F(PreviewMarksScene, WritesEveryFileWithoutAFailure)
{
    EXPECT_EQ(run->errors, "");
    std::set<std::string> expected{"mark-text.json", "ink-on-screen.png", "screen.jpg", "screen-end.jpg",
                                   "edit-details-marks.png", "edit-details-full-prompt-images.png",
                                   "edit-details-full-prompt-images-marks.png",
                                   "edit-details-full-prompt-images-before-roles.png",
                                   "edit-details-full-prompt-images-ungrouped.png"};
    for (int n = 1; n <= 5; ++n)
        for (const char* suffix : {".jpg", "-plain.jpg", "-frame.jpg"})
            expected.insert("mark-" + std::to_string(n) + suffix);
    // Whole sets are compared, so a leftover file fails as well as a missing one.
    EXPECT_EQ(run->rig.out.names(), expected);
    for (int n = 1; n <= 5; ++n)
        for (const char* suffix : {".jpg", "-plain.jpg", "-frame.jpg"}) {
            const QString name = QStringLiteral("mark-%1%2").arg(n).arg(QLatin1String(suffix));
            EXPECT_FALSE(run->rig.image(name).isNull()) << name.toStdString();
        }
    EXPECT_EQ(run->rig.image("ink-on-screen.png").size(), QSize(1520, 960));
    EXPECT_EQ(run->rig.image("edit-details-marks.png").size(), QSize(2080, 1520));
}

TEST_F(PreviewMarksScene, MarkTextsInOrderWithoutTheImages)
{
    const QJsonArray texts = markTexts();
    ASSERT_EQ(texts.size(), 5);
    for (int i = 0; i < 5; ++i) {
        const QJsonObject mark = texts[i].toObject();
        EXPECT_EQ(mark.value("number").toInt(), i + 1);
        for (const char* key : {"data", "plain", "frame"})
            EXPECT_FALSE(mark.contains(key)) << key;
        EXPECT_TRUE(mark.contains("shape")) << i;
        EXPECT_TRUE(mark.contains("bounds")) << i;
    }
    // Pretty-printed with sorted keys.
    QFile file(run->rig.file("mark-text.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray json = file.readAll();
    // One mark that opens with bounds is enough. A mark with an arrow key opens with that instead,
    // since it sorts first. Four spaces indent an array entry and eight its keys.
    EXPECT_TRUE(json.contains("\n    {\n        \"bounds\"")) << json.left(200).toStdString();
}

TEST_F(PreviewMarksScene, RecognisedTextNamesTheMarkedWords)
{
    const QJsonArray texts = markTexts();
    ASSERT_EQ(texts.size(), 5);
    struct Case {
        int number;
        const char* words;
    };
    // Mark 5 is the arrow and is checked by its shape below instead of by words.
    const Case cases[] = {{1, "Find your flow"}, {2, "See how far"}, {3, "LITTLE"}, {4, "Small steps"}};
    for (const Case& c : cases) {
        const QString words = wordsOf(texts[c.number - 1].toObject());
        EXPECT_TRUE(words.contains(QLatin1String(c.words))) << c.number << ": " << words.toStdString();
    }
    EXPECT_EQ(texts[0].toObject().value("shape").toString(), "loop");
    EXPECT_EQ(texts[4].toObject().value("shape").toString(), "arrow");
    EXPECT_TRUE(texts[4].toObject().contains("arrow"));
}

TEST_F(PreviewMarksScene, TheShownEditCarriesTheScreenshotsThenTheMarks)
{
    ASSERT_TRUE(run->shownTask);
    EXPECT_EQ(run->shownTask->id, "demo-marks");
    EXPECT_EQ(run->shownTask->status, "done");
    EXPECT_EQ(run->shownTask->references, 7);
    ASSERT_TRUE(run->shownDetails);
    EXPECT_EQ(run->shownDetails->id, "demo-marks");
    EXPECT_FALSE(run->shownDetails->prompt);
    EXPECT_FALSE(run->shownDetails->images);

    const std::vector<EditAttachment>& a = run->shownDetails->attachments;
    ASSERT_EQ(a.size(), 7u);
    const char* files[] = {"screen.jpg", "screen-end.jpg", "mark-1.jpg", "mark-2.jpg",
                           "mark-3.jpg", "mark-4.jpg",     "mark-5.jpg"};
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].index, int64_t(i));
        EXPECT_EQ(a[i].title, "Safari");
        EXPECT_EQ(a[i].imagePath, run->rig.file(QString::fromLatin1(files[i])).toStdString());
        EXPECT_EQ(a[i].isMark(), i >= 2) << i;
        // Entries 0 and 1 are the screenshots, so entry 2 is mark 1 and entry 6 is mark 5.
        if (i >= 2) {
            EXPECT_EQ(a[i].number, int64_t(i - 1));
        }
    }
}

TEST_F(PreviewMarksScene, InkOnlyWhereEachImageShowsIt)
{
    const QImage plain = run->rig.image("screen.jpg"), end = run->rig.image("screen-end.jpg"),
                 ink = run->rig.image("ink-on-screen.png");
    // Sizes come first: pixelColor outside an image returns an invalid colour whose channels are
    // 0, and isInk would take that for no ink.
    ASSERT_EQ(plain.size(), QSize(1520, 960));
    ASSERT_EQ(end.size(), plain.size());
    // A point on each mark's first stroke, away from the others.
    const QPointF points[] = {MarkFixture::strokes(1)[0].points[20], MarkFixture::strokes(2)[0].points[13],
                              MarkFixture::strokes(3)[0].points[12], MarkFixture::strokes(4)[0].points[3],
                              MarkFixture::strokes(5)[0].points[8]};
    for (size_t i = 0; i < std::size(points); ++i) {
        const QPoint px = (points[i] * 2).toPoint();
        // isInk asks for red more than 60 above green and blue. The page colour, about 247, 242,
        // 232, leads by 5 and 15, so small shifts from JPEG compression do not turn it into ink.
        EXPECT_FALSE(isInk(plain.pixelColor(px))) << "mark " << i + 1;
        EXPECT_TRUE(isInk(end.pixelColor(px))) << "mark " << i + 1;
        EXPECT_TRUE(isInk(ink.pixelColor(px))) << "mark " << i + 1;
        // 8 pixels wide: ink 2 pixels off the line, none 7 pixels off (the underline is nearly flat).
        if (i == 1) {
            // Half of 8 pixels is 4 on either side of the line: an offset of 2 is well inside and
            // 7 is 3 past the edge.
            EXPECT_TRUE(isInk(ink.pixelColor(px + QPoint(0, 2))));
            EXPECT_TRUE(isInk(ink.pixelColor(px - QPoint(0, 2))));
            EXPECT_FALSE(isInk(ink.pixelColor(px + QPoint(0, 7))));
            EXPECT_FALSE(isInk(ink.pixelColor(px - QPoint(0, 7))));
        }
    }
}

TEST_F(PreviewMarksScene, LeavesTheModelAsItFoundIt)
{
    // Shows that the task really was selected during the run; without it the empty selection below
    // could also come from a scene that did nothing.
    EXPECT_EQ(run->selectedWhileShown, std::optional<std::string>("demo-marks"));
    EXPECT_EQ(tasksJSON(run->tasksAfter), tasksJSON(run->tasksBefore));
    EXPECT_FALSE(run->rig.model->editDetails());
    EXPECT_FALSE(run->rig.model->selectedTaskID());
}

TEST_F(PreviewMarksScene, TheDetailsShowThePicturesWrittenBesideThem)
{
    // The first screenshot's tile, in the lower half of the sheet's first row of pictures: the
    // page's own background shows there, not the "Image unavailable" box.
    const QImage render = run->rig.image("edit-details-full-prompt-images-marks.png");
    const QColor page = MarkFixture::screen().pixelColor(4, 4);
    int matching = 0;
    // Every second pixel both ways gives 70 rows of 140, or 9800 samples. More than 1000 must
    // match, so other parts of the picture may cover much of the area.
    for (int y = 1080; y < 1220; y += 2)
        for (int x = 580; x < 860; x += 2) {
            const QColor c = render.pixelColor(x, y);
            // The comparison is made before the addition, so this adds 1 or 0. Channel differences
            // of 4, 4 and 3 sum to 11 and count; 4, 4 and 4 make 12 and do not.
            matching += std::abs(c.red() - page.red()) + std::abs(c.green() - page.green()) +
                            std::abs(c.blue() - page.blue()) <
                        12;
        }
    EXPECT_GT(matching, 1000) << "page colour " << page.name().toStdString();
}

} // namespace
} // namespace Pemblit::previewtests
