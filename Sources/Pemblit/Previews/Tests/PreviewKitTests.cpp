// The kit sheet, the icon images and the edit-detail scenes, written into a fresh folder.

#include "PreviewKitRig.h"

#include "Moppetry/BotAvatar.h"
#include "Pemblit/Previews/KitSheet.h"
#include "Pemblit/Previews/PreviewRenderer.h"
#include "Pemblit/Theme/Palette.h"
#include "Pemblit/Theme/Theme.h"
#include "Pemblit/Workspace/MenuBarIcon.h"

#include <gtest/gtest.h>

#include <QFile>

#include <map>
#include <optional>

namespace Pemblit::previewtests {
namespace {

namespace Renderer = Pemblit::PreviewRenderer;

// A point of the glyph with solid glyph around it, in the icon's 18-point canvas.
QPointF solidPoint(Moppetry::BotAvatarType pet)
{
    const QPainterPath glyph = MenuBarIcon::glyph(pet);
    // The scan covers y from 9 to 16.5 and x from 4 to 13.5 in half-point steps, row by row from
    // the top, and the first hit wins.
    for (double y = 9; y < 17; y += 0.5)
        for (double x = 4; x < 14; x += 0.5) {
            // The candidate and its eight neighbours one point away must all lie in the glyph.
            // That leaves room for the truncation to whole pixels in the caller and for soft
            // edges, so the sampled pixel is full ink.
            bool solid = true;
            for (double dy : {-1.0, 0.0, 1.0})
                for (double dx : {-1.0, 0.0, 1.0})
                    solid = solid && glyph.contains(QPointF(x + dx, y + dy));
            if (solid)
                return {x, y};
        }
    // ADD_FAILURE records the failure but does not leave the function, so a point still has to be
    // returned and the caller goes on to sample it.
    ADD_FAILURE() << "no solid part in the glyph of " << Moppetry::rawValue(pet);
    return {9, 9};
}

TEST(PreviewKitMenuBarIcons, TwoBarsOfTheEightPetsAtEachScale)
{
    PreviewKitRig rig;
    const std::vector<Theme>& themes = Theme::all();
    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        // The render functions return nothing; a failure shows only on standard error and in the
        // failed flag. An empty capture is therefore the check that every write went through.
        testing::internal::CaptureStderr();
        Renderer::renderMenuBarIcons(scale, rig.folder());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        const QImage image = rig.image(QStringLiteral("menu-bar-icons@%1x.png").arg(scale));
        // The width is a margin of 8 points and eight cells of 26 (8 + 8 * 26 = 216); the height
        // is two bars of 24.
        ASSERT_EQ(image.size(), QSize(216 * scale, 48 * scale));
        // Takes points and reads the pixel at the given scale. The cast truncates, so at scale 1 a
        // half point such as 9.5 reads pixel 9.
        auto at = [&](double x, double y) { return image.pixelColor(int(x * scale), int(y * scale)); };

        struct Bar {
            double top;
            QColor background;
            QColor glyph; // the ink laid over an opaque black template
        };
        // A light bar with black ink at the top, then from y 24 a dark bar with light ink.
        const Bar bars[] = {{0, grey(0.93), grey(0)}, {24, grey(0.16), grey(0.9)}};
        for (const Bar& bar : bars) {
            EXPECT_TRUE(near(at(2, bar.top + 12), bar.background)) << bar.top;
            EXPECT_TRUE(near(at(214, bar.top + 1), bar.background)) << bar.top;
            for (size_t j = 0; j < themes.size(); ++j) {
                // Icons start at 8, 34, 60 and so on to 190. Each is 18 points high in a bar of
                // 24, which gives the 3 points added to y below.
                const double left = 8 + 26.0 * double(j);
                const QPointF inside = solidPoint(themes[j].pet);
                EXPECT_TRUE(near(at(left + inside.x(), bar.top + 3 + inside.y()), bar.glyph, 16))
                    << Moppetry::rawValue(themes[j].pet) << " bar " << bar.top;
                // Nothing is drawn between one icon and the next.
                EXPECT_TRUE(near(at(left - 2, bar.top + 12), bar.background)) << j;
                // The icon ends at left + 18 and the next starts at left + 26, so 20 lies in the
                // gap. For the last icon it lies in the space at the bar's end.
                EXPECT_TRUE(near(at(left + 20, bar.top + 12), bar.background)) << j;
            }
        }
    }
}

TEST(PreviewKitMenuBarIcons, AFolderThatCannotBeWrittenFailsTheRun)
{
    PreviewKitRig rig;
    // Neither this folder nor its parent exists in the fresh output folder, so there is nowhere to
    // write the image.
    const QString folder = rig.file(QStringLiteral("not-there/deeper"));
    testing::internal::CaptureStderr();
    Renderer::renderMenuBarIcons(1, folder);
    const std::string errors = testing::internal::GetCapturedStderr();
    // Only the file name is looked for, which leaves the rest of the message free to change.
    EXPECT_NE(errors.find("menu-bar-icons@1x.png"), std::string::npos) << errors;
    EXPECT_TRUE(Renderer::failed());
}

TEST(PreviewKitDockIcons, GridOfTheThemesOnAWhiteMargin)
{
    PreviewKitRig rig;
    testing::internal::CaptureStderr();
    Renderer::renderDockIcons(*rig.model, rig.folder());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    const QImage grid = rig.image(QStringLiteral("dock-icons.png"));
    // Four tiles of 150 with three gaps of 4 and two margins of 8 make 628; two rows with one gap
    // make 320.
    ASSERT_EQ(grid.size(), QSize(628, 320));

    // Visits the whole image but tests just the outer 8 pixels on each side. ASSERT stops at the
    // first wrong pixel instead of reporting thousands.
    for (int x = 0; x < grid.width(); ++x)
        for (int y = 0; y < grid.height(); ++y)
            if (x < 8 || y < 8 || x >= grid.width() - 8 || y >= grid.height() - 8) {
                ASSERT_TRUE(near(grid.pixelColor(x, y), Qt::white, 2)) << x << "," << y;
            }

    // Each cell is the tile of its theme, in the themes' order, four to a row, 150 wide and 4 apart.
    const std::vector<Theme>& themes = Theme::all();
    // The grid arithmetic below assumes two full rows of four, so a theme added or removed has to
    // stop the test here.
    ASSERT_EQ(themes.size(), 8u);
    for (size_t i = 0; i < themes.size(); ++i) {
        // Tile 5, for example, is in column 1 of row 1 and so starts at 162, 162.
        const int left = 8 + int(i % 4) * 154, top = 8 + int(i / 4) * 154;
        // Sampled halfway across and 20 pixels below the tile's top edge, where the theme's
        // surface colour is expected.
        EXPECT_TRUE(near(grid.pixelColor(left + 75, top + 20), Palette::color(themes[i].surface), 14))
            << Moppetry::rawValue(themes[i].pet) << ": " << grid.pixelColor(left + 75, top + 20).name().toStdString();
        EXPECT_TRUE(near(grid.pixelColor(left + 2, top + 2), Qt::white, 6)) << i; // outside the rounded tile
    }
}

TEST(PreviewKitDockIcons, TheDockIconFollowsThePet)
{
    struct Case {
        Moppetry::BotAvatarType chosen;
        // The pet whose theme the icon should use; it differs from the chosen one when that has no
        // theme.
        Moppetry::BotAvatarType drawn;
    };
    const Case cases[] = {
        {Moppetry::BotAvatarType::hexagon, Moppetry::BotAvatarType::hexagon},
        {Moppetry::BotAvatarType::ghost, Moppetry::BotAvatarType::ghost},
        {Moppetry::BotAvatarType::cat, Moppetry::BotAvatarType::clover}, // no theme of its own
    };
    for (const Case& c : cases) {
        // A new rig for each case gives a fresh folder, so an icon left by the case before cannot
        // pass for this one.
        PreviewKitRig rig;
        rig.model->setPet(c.chosen);
        testing::internal::CaptureStderr();
        Renderer::renderDockIcons(*rig.model, rig.folder());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        const QImage icon = rig.image(QStringLiteral("dock-icon.png"));
        ASSERT_EQ(icon.size(), QSize(512, 512)) << Moppetry::rawValue(c.chosen);
        EXPECT_TRUE(near(icon.pixelColor(256, 60), Palette::color(Theme::of(c.drawn).surface), 14))
            << Moppetry::rawValue(c.chosen) << ": " << icon.pixelColor(256, 60).name().toStdString();
        rig.model->setPet(Moppetry::BotAvatarType::clover); // the theme in force is shared by every test
    }
}

TEST(PreviewKitSheet, RingsGlowsAndPetsOnBlack)
{
    PreviewKitRig rig;
    testing::internal::CaptureStderr();
    Renderer::renderKits(rig.folder());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    const QImage image = rig.image(QStringLiteral("kits.png"));
    // The kit size of 900 by 560 points at two pixels per point.
    ASSERT_EQ(image.size(), QSize(1800, 1120));
    EXPECT_TRUE(near(image.pixelColor(4, 4), Qt::black, 2));
    EXPECT_TRUE(near(image.pixelColor(1795, 1115), Qt::black, 2));

    // The same sheet laid out at the saved size says where each one is; the image shows it there.
    Renderer::KitSheet sheet;
    // With this attribute show() lays the sheet out without a window appearing. The size set next
    // must be the one used for saving, or the rectangles would not match the image.
    sheet.setAttribute(Qt::WA_DontShowOnScreen);
    sheet.resize(Renderer::kitSize.toSize());
    sheet.show();
    // Counts lit samples in a rectangle given in sheet points, taking every second point each way
    // and doubling it to reach the pixel. A glow of 200 by 52 gives 100 * 26 = 2600 samples, of
    // which more than 100 must be lit.
    auto drawnIn = [&](const QRect& r) {
        int lit = 0;
        for (int y = r.top(); y <= r.bottom(); y += 2)
            for (int x = r.left(); x <= r.right(); x += 2)
                lit += image.pixelColor(2 * x, 2 * y).lightness() > 40 ? 1 : 0;
        return lit;
    };
    // These counts come first because the loops below would pass without checking anything if a
    // list were empty.
    ASSERT_EQ(sheet.rings().size(), 4u);
    ASSERT_EQ(sheet.glows().size(), 2u);
    ASSERT_EQ(sheet.avatars().size(), 18u);
    for (QWidget* ring : sheet.rings())
        EXPECT_GT(drawnIn(ring->geometry()), 50) << ring->geometry().x();
    for (QWidget* glow : sheet.glows()) {
        const QRect g = glow->geometry();
        EXPECT_EQ(g.size(), QSize(200, 52));
        // The pill's own dark fill, just inside its rounded right end.
        EXPECT_TRUE(near(image.pixelColor(2 * (g.right() - 30), 2 * (g.top() + 10)), grey(0.06), 20))
            << image.pixelColor(2 * (g.right() - 30), 2 * (g.top() + 10)).name().toStdString();
        EXPECT_GT(drawnIn(g), 100);
    }
    // square() is relative to the avatar, so it is moved by the avatar's position to get sheet
    // coordinates.
    for (QWidget* avatar : sheet.avatars())
        EXPECT_GT(drawnIn(static_cast<Moppetry::BotAvatar*>(avatar)->square().translated(avatar->pos())), 100);
    // Everything inside the sheet: the stack is centred.
    QRect all;
    // United with a null rectangle, the first geometry is taken as it is, so the empty start adds
    // no point at the origin. The avatars are not part of this check.
    for (const auto* row : {&sheet.rings(), &sheet.glows()})
        for (QWidget* w : *row)
            all |= w->geometry();
    // Half the sheet's width of 900. QRect::center works in whole numbers, hence the tolerance of
    // 1.
    EXPECT_NEAR(all.center().x(), 450, 1);
}

// The details of the demo edit the run shows, as a map from file to whether it was written.
std::map<std::string, bool> detailFiles(const PreviewKitRig& rig)
{
    std::map<std::string, bool> files;
    // Each name gets an entry even when its file is absent, so comparing whole maps also catches a
    // file that should not have been written.
    for (const char* name : {"edit-details-applied.png", "edit-details-full-prompt.png", "edit-details-changes.png",
                             "edit-details-changes-files-only.png"})
        files[name] = QFile::exists(rig.file(QString::fromLatin1(name)));
    return files;
}

const PetTask* demoEdit(const AppModel& model)
{
    // Null when the edit is gone. The result points at an element of a vector, so look it up again
    // after a state change instead of keeping it.
    for (const PetTask& t : model.state().tasks)
        if (t.id == "demo3")
            return &t;
    return nullptr;
}

TEST(PreviewKitAppliedEdit, WritesTheDetailStatesAndPutsTheDiffBack)
{
    PreviewKitRig rig;
    ASSERT_NE(demoEdit(*rig.model), nullptr);
    // A copy taken before the scene runs, since the scene changes the tasks in the model itself.
    const std::vector<PetTask> before = rig.model->state().tasks;
    // Without a diff at the start, finding the tasks unchanged at the end would not show that one
    // was put back.
    ASSERT_TRUE(demoEdit(*rig.model)->diff);

    testing::internal::CaptureStderr();
    Renderer::renderAppliedEdit(*rig.model, Renderer::canvas, rig.folder());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    for (const auto& [name, written] : detailFiles(rig)) {
        EXPECT_TRUE(written) << name;
        EXPECT_EQ(rig.image(QString::fromStdString(name)).size(), QSize(2080, 1520)) << name;
    }
    // Right names and sizes could still hide one state drawn several times, so the pictures
    // themselves must differ.
    EXPECT_NE(rig.image("edit-details-changes.png"), rig.image("edit-details-changes-files-only.png"));
    EXPECT_NE(rig.image("edit-details-changes.png"), rig.image("edit-details-full-prompt.png"));
    // Comparing the JSON text covers the order of the tasks and each field that toJSON writes, the
    // restored diff included.
    EXPECT_EQ(tasksJSON(rig.model->state().tasks), tasksJSON(before));
    // The scene must also close the details and clear the selection, or later scenes would start
    // from a different state.
    EXPECT_FALSE(rig.model->editDetails());
    EXPECT_FALSE(rig.model->selectedTaskID());
}

TEST(PreviewKitAppliedEdit, WithoutTheDemoEditTheFilesOnlyImageIsLeftOut)
{
    PreviewKitRig rig;
    PetState s = rig.model->state();
    // Works on a copy of the state; the model changes only with the assignment that follows.
    std::erase_if(s.tasks, [](const PetTask& t) { return t.id == "demo3"; });
    rig.model->setState(s);

    testing::internal::CaptureStderr();
    Renderer::renderAppliedEdit(*rig.model, Renderer::canvas, rig.folder());
    // Leaving the image out is not a failure, so nothing may be reported.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    const std::map<std::string, bool> expected{{"edit-details-applied.png", true},
                                               {"edit-details-full-prompt.png", true},
                                               {"edit-details-changes.png", true},
                                               {"edit-details-changes-files-only.png", false}};
    EXPECT_EQ(detailFiles(rig), expected);
    EXPECT_FALSE(rig.model->editDetails());
}

TEST(PreviewKitPromptImages, FourLayoutsOfTheFixtureImages)
{
    PreviewKitRig rig;
    std::vector<EditDetails> shown;
    // Records each details value as it is shown. The signal also comes when the details close,
    // which the check for a value skips, and a copy is kept because the next layout replaces the
    // value.
    const QMetaObject::Connection watch = QObject::connect(rig.model.get(), &AppModel::editDetailsChanged, [&] {
        if (rig.model->editDetails())
            shown.push_back(*rig.model->editDetails());
    });
    testing::internal::CaptureStderr();
    // The height of 10 has no effect on the result: the images checked below are 2600 pixels, or
    // 1300 points, high.
    Renderer::renderPromptImages(*rig.model, QSizeF(1040, 10), rig.folder());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The lambda refers to shown, which is destroyed before the rig and its model, so the
    // connection must not outlive this point.
    QObject::disconnect(watch);

    for (const char* name : {"edit-details-full-prompt-images.png", "edit-details-full-prompt-images-marks.png",
                             "edit-details-full-prompt-images-before-roles.png",
                             "edit-details-full-prompt-images-ungrouped.png"})
        EXPECT_EQ(rig.image(QString::fromLatin1(name)).size(), QSize(2080, 2600)) << name;
    EXPECT_FALSE(rig.model->editDetails());

    // One entry for each layout, in the order shown; the indexes 0 to 3 below rely on it.
    ASSERT_EQ(shown.size(), 4u);
    for (const EditDetails& d : shown) {
        EXPECT_EQ(d.id, "demo3");
        ASSERT_TRUE(d.prompt);
        EXPECT_TRUE(d.prompt->ends_with("\nTranscript: \"Make this match that.\"")) << *d.prompt;
        EXPECT_TRUE(d.attachments.empty());
        ASSERT_TRUE(d.images);
    }
    // One line per image: file, label, group, role ("" for none).
    auto lines = [&](const EditDetails& d) {
        std::vector<std::string> out;
        for (const PromptImage& i : *d.images) {
            // A path without a slash is kept whole, because rfind then gives npos and adding 1
            // wraps to 0.
            const std::string path = i.imagePath.value_or("");
            const std::string file = path.substr(path.rfind('/') + 1);
            // The full path is checked here, so the expected lines need only the file name.
            EXPECT_EQ(path, rig.file(QString::fromStdString(file)).toStdString());
            out.push_back(file + " | " + i.label + " | " + i.group.value_or("") + " | " + i.role.value_or(""));
        }
        return out;
    };
    const std::vector<std::string> screenshots{
        "screen.jpg | Start of request screenshot (reference 0). | Screenshots | start",
        "screen-end.jpg | End of request screenshot (reference 1). | Screenshots | end"};
    EXPECT_EQ(lines(shown[0]), screenshots);

    // Files carry the marks' own numbers (1, 5, 4); labels count the marks and their references.
    const std::vector<std::string> withRoles = lines(shown[1]);
    // The places sampled below fit two screenshots followed by three images for each of three
    // marks: mark 1 at 2, mark 2 at 5 and mark 3 at 8. Index 6 is then the close-up of mark 2.
    ASSERT_EQ(withRoles.size(), 11u);
    const std::vector<std::string> someMarks{
        "mark-1-frame.jpg | Mark 1 (reference 2): full screen. | Mark 1: loop \"Find your flow ↗\" | fullScreen",
        "mark-5.jpg | Mark 2 (reference 3): close-up. | Mark 2: arrow \"for\" → \"your\" | closeUp",
        "mark-4-plain.jpg | Mark 3 (reference 4): close-up without ink. | Mark 3: cross-out \"Small steps add up.\" | "
        "withoutInk"};
    // Four samples are enough to meet each of the roles start, fullScreen, closeUp and withoutInk
    // once.
    EXPECT_EQ((std::vector<std::string>{withRoles[0], withRoles[2], withRoles[6], withRoles[10]}),
              (std::vector<std::string>{screenshots[0], someMarks[0], someMarks[1], someMarks[2]}));

    const std::vector<std::string> beforeRoles = lines(shown[2]);
    ASSERT_EQ(beforeRoles.size(), 11u);
    // The same image as in the layout with roles, but its role is empty and the line ends after
    // the last bar.
    EXPECT_EQ(beforeRoles[1], "screen-end.jpg | End of request screenshot (reference 1). | Screenshots | ");
    EXPECT_EQ(beforeRoles[8], "mark-4-frame.jpg | Mark 3 (reference 4): full screen. | "
                              "Mark 3 · cross-out · at a time. clarity in the noise.… | ");

    // Neither groups nor roles here. An image called missing.jpg still has its entry, and lines()
    // compares only the path, without looking for the file on disk.
    EXPECT_EQ(lines(shown[3]), (std::vector<std::string>{
                                   "screen.jpg | Screenshot (reference 0). |  | ",
                                   "mark-1-frame.jpg | Screenshot for mark 1 (reference 1), with the marks drawn so far. |  | ",
                                   "missing.jpg | Close-up of mark 1 (reference 1). |  | ",
                               }));
}

} // namespace
} // namespace Pemblit::previewtests
