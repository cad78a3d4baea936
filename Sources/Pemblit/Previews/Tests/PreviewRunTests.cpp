// The preview run end to end: the real program renders into a fresh folder, off screen, and the
// files it leaves are checked by name, by pixel size and at a few pixels.

#include "Pemblit/Previews/PreviewRenderer.h"
#include "Pemblit/Previews/PreviewShare.h"
#include "Pemblit/Previews/PreviewSteps.h"
#include "AppSupport/QuietModel.h"
#include "PreviewKitRig.h"

#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <memory>
#include <set>
#include <string>
#include <string_view>

using pemblit::testsupport::TemporaryFolder;
namespace PreviewRenderer = Pemblit::PreviewRenderer;

TEST(PreviewFolder, IsThePathAfterTheFirstRender)
{
    const QString here = QDir::currentPath();
    struct Case {
        QStringList arguments;
        std::optional<QString> folder;
    };
    // An absolute path comes back as given and a relative one is joined to the current folder. The
    // first --render wins over a second. Nothing after the option gives no folder, and so does
    // --render-setup, because the option must match as a whole and not by its beginning.
    const Case cases[] = {
        {{"Pemblit", "--demo", "--render", "/tmp/previews"}, QString("/tmp/previews")},
        {{"Pemblit", "--render", "out/previews", "--demo"}, here + "/out/previews"},
        {{"Pemblit", "--render", "first", "--render", "second"}, here + "/first"},
        {{"Pemblit", "--demo", "--render"}, std::nullopt},
        {{"Pemblit", "--demo", "--render-setup"}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PreviewRenderer::folder(c.arguments), c.folder) << c.arguments.join(' ').toStdString();
}

#ifdef PEMBLIT_APP_PATH

namespace {

// Names written by a full run, and the pixel size of each where it is fixed (points × 2 for a
// view, the icons' own pixels); pet panels are sized by their content and listed apart.
std::map<std::string, QSize> fixedSizeFiles()
{
    // 1040 by 760 points at two pixels per point.
    const QSize canvas(2080, 1520);
    std::map<std::string, QSize> files;
    for (const char* name :
         {"workspace-listening", "workspace-listening-pen", "workspace-connecting", "settings", "settings-pet-always",
          "settings-shortcut-recording", "settings-shortcut-custom", "settings-shortcut-key", "workspace-limit-reached",
          "workspace-offline", "edit-details", "workspace-idle", "workspace-idle-shortcut", "permissions-first-run",
          "permissions-first-run-relaunch", "permissions-none", "permissions-relaunch", "edit-details-applied",
          "edit-details-full-prompt", "edit-details-changes", "edit-details-changes-files-only", "edit-details-marks",
          "add-empty", "add-empty-suggestions", "add-sidebar", "review-workspace-one", "review-workspace-undo",
          "workspace-edit-applied", "workspace-edit-finished"})
        files[std::string(name) + ".png"] = canvas;
    // The same six states appear in petFiles with setup-pet- in front. The two lists have to
    // change together, because setupFiles draws on both and its count of twelve is checked.
    for (const char* name : {"codex-not-found", "codex-signed-out", "codex-error", "claude-not-found",
                             "claude-signed-out", "codex-ready"})
        files["setup-" + std::string(name) + ".png"] = canvas;
    for (const char* name : {"edit-details-full-prompt-images", "edit-details-full-prompt-images-marks",
                             "edit-details-full-prompt-images-before-roles", "edit-details-full-prompt-images-ungrouped"})
        files[std::string(name) + ".png"] = QSize(2080, 2600);
    files["review-workspace-two.png"] = QSize(2080, 1800);
    files["review-workspace-paused.png"] = QSize(2080, 1800);
    files["workspace-every-state.png"] = QSize(2080, 1920);
    files["add-menu.png"] = QSize(600, 636);
    files["kits.png"] = QSize(1800, 1120);
    files["dock-icons.png"] = QSize(628, 320);
    files["dock-icon.png"] = QSize(512, 512);
    files["menu-bar-icons@1x.png"] = QSize(216, 48);
    files["menu-bar-icons@2x.png"] = QSize(432, 96);
    files["ink-on-screen.png"] = QSize(1520, 960);
    return files;
}

std::set<std::string> petFiles()
{
    std::set<std::string> files = {
        "permissions-pet.png",
        "pet-idle.png",
        "pet-during-talk.png",
        "pet-during-talk-error.png",
        "pet-during-talk-listening.png",
        "pet-during-talk-continuous.png",
        "pet-connecting.png",
        "pet-listening-ptt.png",
        "pet-listening-short-ptt.png",
        "pet-listening-long-ptt.png",
        "pet-listening.png",
        "pet-listening-short.png",
        "pet-listening-long.png",
        "pet-listening-long-pen-on.png",
        "pet-edits-long.png",
        "pet-edits-short.png",
        "pet-edits.png",
        "pet-edits-long-ptt.png",
        "pet-edits-full-queue-ptt.png",
        "review-pet-one.png",
        "review-pet-two.png",
        "review-pet-paused.png",
        "review-pet-first-sent.png",
        "review-pet-undo.png",
        "review-off-pet-edits.png",
        "pet-edit-applied.png",
        "pet-edit-finished-applied.png",
        "pet-edit-finished-fading.png",
        "pet-edit-finished-no-changes.png",
        "pet-every-open-state.png",
        "pet-every-ending.png",
    };
    for (const char* name : {"codex-not-found", "codex-signed-out", "codex-error", "claude-not-found",
                             "claude-signed-out", "codex-ready"})
        files.insert("setup-pet-" + std::string(name) + ".png");
    return files;
}

// Sizes are not checked for these. ink-on-screen.png is not listed here because its size is fixed
// and it stands in fixedSizeFiles.
std::set<std::string> otherFiles()
{
    std::set<std::string> files = {"mark-text.json", "screen.jpg", "screen-end.jpg"};
    for (int n = 1; n <= 5; ++n)
        for (const char* suffix : {"-plain.jpg", "-frame.jpg", ".jpg"})
            files.insert("mark-" + std::to_string(n) + suffix);
    return files;
}

std::set<std::string> fullRunFiles()
{
    std::set<std::string> files = petFiles();
    for (const auto& [name, size] : fixedSizeFiles())
        files.insert(name);
    files.merge(otherFiles());
    return files;
}

std::set<std::string> setupFiles()
{
    std::set<std::string> files;
    // Picks by prefix from the full list, so a set-up image added above is expected here too.
    // rfind with position 0 tests the start of the name alone: setup-pet-codex-error.png is taken,
    // permissions-pet.png is not.
    for (const auto& name : fullRunFiles())
        if (name.rfind("setup-", 0) == 0)
            files.insert(name);
    return files;
}

std::string joined(const std::set<std::string>& names)
{
    std::string out;
    for (const std::string& name : names)
        out += " " + name;
    return out.empty() ? " (none)" : out;
}

// One start of the program with a private home and data folder, no display, no session bus.
class PreviewProgram {
public:
    // The process starts at the end of the constructor and is not waited for, so several programs
    // can run side by side; finish() does the waiting. The folder is the one named in the options,
    // given again so that output() can find the files.
    PreviewProgram(const QStringList& options, const QString& folder, const std::function<void(const QString& home)>& prepare = {},
                   const std::map<QString, QString>& variables = {})
        : m_folder(folder)
    {
        // Runs before the start, so the program finds its home already prepared. An empty function
        // or nullptr skips it.
        if (prepare)
            prepare(home());
        // Starts from the surrounding environment, so that library paths and the like still reach
        // the program, then replaces what would tie it to this desktop or user.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With no platform and no display named, the program has to choose off-screen drawing
        // itself.
        env.remove("QT_QPA_PLATFORM");
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
            env.insert(name, QString::fromStdString(m_home.path()));
        // A folder apart from the home, so that dataFolderEmpty() can tell whether the program
        // wrote data.
        env.insert("PEMBLIT_DATA_DIR", QString::fromStdString(m_data.path()));
        // This address names no transport that D-Bus knows, so a connection to the session bus
        // fails instead of reaching the one of the desktop.
        env.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");
        env.insert("PEMBLIT_TELEMETRY", "0");
        // Removed so that a share inherited from outside cannot cut a full run short. The
        // variables come after this, which lets the worker run set it again.
        env.remove(PreviewRenderer::PreviewShare::variable);
        for (const auto& [name, value] : variables)
            env.insert(name, value);
        m_process.setProcessEnvironment(env);
        // A relative folder such as out/previews thus lands in the private home, where output()
        // looks for it.
        m_process.setWorkingDirectory(QString::fromStdString(m_home.path()));
        m_process.start(QStringLiteral(PEMBLIT_APP_PATH), options);
    }
    // A program still running is killed and given up to five seconds to end. This comes before the
    // members are destroyed, so that it has stopped by the time its two folder objects go.
    ~PreviewProgram()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Waits for the end; false when the program did not end in time or crashed.
    bool finish()
    {
        // The result is kept, because several tests ask for the same run: reading stderr empties
        // the buffer, and waitForFinished returns false for a process that has already ended.
        if (!m_finished) {
            // An event loop run by an earlier test may have seen the end already.
            const bool done = m_process.state() == QProcess::NotRunning || m_process.waitForFinished(600'000);
            // A program that failed to start is also not running and its exit status reads as
            // normal, so the error is checked too. A nonzero exit code still counts as an end;
            // callers look at status() for that.
            m_ended = done && m_process.error() != QProcess::FailedToStart &&
                      m_process.exitStatus() == QProcess::NormalExit;
            // Read after a timeout or crash as well, so the failed assertion can show what the
            // program said.
            m_errors = QString::fromLocal8Bit(m_process.readAllStandardError()).toStdString();
            m_finished = true;
        }
        return m_ended;
    }
    // Has a meaning only after finish() returned true.
    int status() const { return m_process.exitCode(); }
    const std::string& errors() const { return m_errors; }
    QString home() const { return QString::fromStdString(m_home.path()); }
    // The output folder, relative paths taken against the run's working folder.
    QDir output() const { return QDir(QDir(home()).absoluteFilePath(m_folder)); }
    // Plain files directly in the folder, not those in subfolders. A folder that was never made
    // gives an empty set.
    std::set<std::string> names() const
    {
        std::set<std::string> out;
        for (const QString& name : output().entryList(QDir::Files))
            out.insert(name.toStdString());
        return out;
    }
    QImage image(const std::string& name) const { return QImage(output().filePath(QString::fromStdString(name))); }
    // Hidden entries and folders count too, so a lone dot file is noticed.
    bool dataFolderEmpty() const { return QDir(QString::fromStdString(m_data.path())).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); }

private:
    // Members are built in this order and destroyed in reverse: both folders exist before the
    // process starts and outlast the process object.
    TemporaryFolder m_home{"previews-home"};
    TemporaryFolder m_data{"previews-data"};
    QString m_folder;
    QProcess m_process;
    bool m_finished = false;
    bool m_ended = false;
    std::string m_errors;
};

// Compares both ways, so a failure lists missing and unexpected names together. With a and b
// expected and b and c found, a is missing and c is extra. set_difference needs sorted input,
// which std::set gives.
void expectNames(const PreviewProgram& run, const std::set<std::string>& expected)
{
    const std::set<std::string> names = run.names();
    std::set<std::string> missing, extra;
    std::set_difference(expected.begin(), expected.end(), names.begin(), names.end(),
                        std::inserter(missing, missing.end()));
    std::set_difference(names.begin(), names.end(), expected.begin(), expected.end(),
                        std::inserter(extra, extra.end()));
    EXPECT_TRUE(missing.empty()) << "missing:" << joined(missing);
    EXPECT_TRUE(extra.empty()) << "unexpected:" << joined(extra);
}

// The tolerance holds per channel, alpha too, and includes its limit: against #EDF1F6 with
// tolerance 3, red 240 passes and 241 does not.
bool near(QColor a, QColor b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

std::string describe(QColor c)
{
    return c.name(QColor::HexArgb).toStdString();
}

// The runs go at once: each spends most of its time waiting for views to settle.
class PreviewRun : public ::testing::Test {
public:
    // Called once by PreviewPrograms before the first test. Nothing here waits for a program to
    // end, so a test may find its run still going and has to call finish() before it reads the
    // files.
    static void start()
    {
        full = std::make_unique<PreviewProgram>(QStringList{"--demo", "--render", "out/previews"}, "out/previews");
        // Set-up and suggestions are both asked for, and the test expects set-up images alone, so
        // --render-setup has to win over an option that stands before it.
        setup = std::make_unique<PreviewProgram>(QStringList{"--render-suggestions", "--demo", "--render-setup", "--render", "setup"},
                                      "setup");
        suggestions = std::make_unique<PreviewProgram>(
            QStringList{"--demo", "--pet", "square", "--render-suggestions", "--render", "add"}, "add");
        // A plain file where a parent folder should be: nothing can be made or written below it.
        blocked = std::make_unique<PreviewProgram>(QStringList{"--demo", "--render-suggestions", "--render", "file/inside"},
                                        "file/inside", [](const QString& home) {
                                            QFile file(home + "/file");
                                            file.open(QIODevice::WriteOnly);
                                        });
        // The second of two workers of a set-up run, as a run starts it.
        worker = std::make_unique<PreviewProgram>(
            QStringList{"--demo", "--render-setup", "--render", "share"}, "share", nullptr,
            std::map<QString, QString>{{PreviewRenderer::PreviewShare::variable, "1/2"}});
    }
    // Destroying a program kills it if it still runs, so runs that no test waited for end here.
    // Pointers that were never set are left as they are.
    static void stop()
    {
        full.reset();
        setup.reset();
        suggestions.reset();
        blocked.reset();
        worker.reset();
    }

protected:
    // Null unless PreviewPrograms::SetUp found a selected test of this suite. Static, because
    // gtest makes a new fixture for each test while the runs are shared.
    static std::unique_ptr<PreviewProgram> full, setup, suggestions, blocked, worker;
};

std::unique_ptr<PreviewProgram> PreviewRun::full, PreviewRun::setup, PreviewRun::suggestions, PreviewRun::blocked,
    PreviewRun::worker;

// The programs start before the first test of the whole program, so that the in-process scenes
// of every suite draw while they render; only when a test of the run is selected.
class PreviewPrograms : public ::testing::Environment {
public:
    void SetUp() override
    {
        const ::testing::UnitTest& tests = *::testing::UnitTest::GetInstance();
        for (int i = 0; i < tests.total_test_suite_count(); ++i) {
            const ::testing::TestSuite& suite = *tests.GetTestSuite(i);
            // Must equal the name of the fixture class. If the two differed, nothing would start
            // and the tests would follow null pointers.
            if (std::string_view(suite.name()) != "PreviewRun")
                continue;
            for (int j = 0; j < suite.total_test_count(); ++j) {
                // should_run() reflects the filter given to gtest; one selected test is enough to
                // start all five programs, and the return keeps them from starting twice.
                if (suite.GetTestInfo(j)->should_run()) {
                    Pemblit::testsupport::ensureOffscreenApplication();
                    PreviewRun::start();
                    return;
                }
            }
        }
    }
    void TearDown() override { PreviewRun::stop(); }
};

// gtest takes ownership of the environment. The variable exists so that the call runs during
// static initialisation, before the tests begin.
[[maybe_unused]] ::testing::Environment* const previewPrograms = ::testing::AddGlobalTestEnvironment(new PreviewPrograms);

} // namespace

// In-process scenes run while the programs above are busy rendering.
TEST_F(PreviewRun, AgentSetupWithoutProjectsDrawsTheNoProjectState)
{
    Pemblit::previewtests::PreviewKitRig rig;
    Pemblit::AppModel& model = *rig.model;
    // The active id goes with the projects, or it would name one that is no longer there.
    PreviewRenderer::stateStep(model, [](Pemblit::PetState& s) {
        s.projects.clear();
        s.activeProjectId.reset();
    });
    const bool connected = model.state().connected;
    PreviewRenderer::renderAgentSetup(model, PreviewRenderer::canvas, rig.folder());

    std::set<std::string> names;
    for (const QString& name : QDir(rig.folder()).entryList(QDir::Files))
        names.insert(name.toStdString());
    EXPECT_EQ(names, setupFiles());
    EXPECT_EQ(QImage(rig.file("setup-codex-error.png")).size(), QSize(2080, 1520));
    EXPECT_TRUE(model.state().projects.empty());
    EXPECT_TRUE(model.agents().empty());
    EXPECT_EQ(model.state().connected, connected);
}

TEST_F(PreviewRun, CardExitWithoutAnEditingTaskWritesNothing)
{
    Pemblit::previewtests::PreviewKitRig rig;
    std::vector<Pemblit::PetTask> edits;
    for (const Pemblit::PetTask& task : rig.model->state().tasks)
        if (task.status != "editing")
            edits.push_back(task);
    // Without this an empty list could explain the empty folder, and the test would show nothing.
    ASSERT_FALSE(edits.empty());
    PreviewRenderer::renderCardExit(*rig.model, edits, PreviewRenderer::canvas, rig.folder());
    EXPECT_TRUE(QDir(rig.folder()).entryList(QDir::Files).isEmpty());
}

TEST_F(PreviewRun, FullRunWritesEveryImageAtItsSize)
{
    ASSERT_TRUE(full->finish()) << full->errors();
    EXPECT_EQ(full->status(), 0) << full->errors();
    expectNames(*full, fullRunFiles());
    EXPECT_TRUE(full->dataFolderEmpty()) << "a preview run reads and writes no settings";

    for (const auto& [name, size] : fixedSizeFiles()) {
        // expectNames has reported a missing file by now; skipping it lets the sizes of the others
        // still be checked.
        if (!full->names().count(name))
            continue;
        const QImage image = full->image(name);
        ASSERT_FALSE(image.isNull()) << name << " is no valid PNG";
        EXPECT_EQ(image.size(), size) << name;
    }
    // Pet panels: 228 or 320 points wide, at least the 64-point pill high, plus 14 points around.
    for (const std::string& name : petFiles()) {
        if (!full->names().count(name))
            continue;
        const QImage image = full->image(name);
        ASSERT_FALSE(image.isNull()) << name << " is no valid PNG";
        // In pixels the widths are 512 or 696 and the least height is 184. An odd height would not
        // fit two pixels per point.
        EXPECT_TRUE(image.width() == 2 * (228 + 28) || image.width() == 2 * (320 + 28)) << name << " " << image.width();
        EXPECT_GE(image.height(), 2 * (64 + 28)) << name;
        EXPECT_EQ(image.height() % 2, 0) << name;
    }
}

TEST_F(PreviewRun, ImagesShowTheFixedColours)
{
    ASSERT_TRUE(full->finish());
    // The idle pet: no cards, no transcript, so the narrow pill alone; its margin is clear.
    const QImage idle = full->image("pet-idle.png");
    ASSERT_FALSE(idle.isNull());
    EXPECT_EQ(idle.size(), QSize(512, 184));
    // The margin is 28 pixels wide, so a point 4 pixels from the edge lies within it.
    EXPECT_EQ(idle.pixelColor(4, 4).alpha(), 0) << "no glow or backdrop around the pet";
    EXPECT_EQ(idle.pixelColor(idle.width() / 2, idle.height() - 4).alpha(), 0);

    // The workspace: window background #EDF1F6 beside a sidebar on the surface #F6F8FB.
    for (const char* name : {"workspace-listening.png", "workspace-offline.png", "review-workspace-two.png"}) {
        const QImage workspace = full->image(name);
        ASSERT_FALSE(workspace.isNull()) << name;
        // Measured from the far edges, so it fits both canvas heights: at 2080 by 1520 these are
        // (2060, 1500) and (20, 1400).
        const QPoint content(workspace.width() - 20, workspace.height() - 20), sidebar(20, workspace.height() - 120);
        EXPECT_TRUE(near(workspace.pixelColor(content), QColor(0xED, 0xF1, 0xF6)))
            << name << " " << describe(workspace.pixelColor(content));
        EXPECT_TRUE(near(workspace.pixelColor(sidebar), QColor(0xF6, 0xF8, 0xFB)))
            << name << " " << describe(workspace.pixelColor(sidebar));
    }

    // The panels of the every-state scene hold cards, so they are wide.
    EXPECT_EQ(full->image("pet-every-open-state.png").width(), 2 * (320 + 28));

    // Settings stand on the clover theme's window background (dimmed by the sheet's backdrop,
    // so only the hue's order is fixed: blue over red).
    const QImage settings = full->image("settings.png");
    ASSERT_FALSE(settings.isNull());
    const QColor corner = settings.pixelColor(2, 2);
    EXPECT_EQ(corner.alpha(), 255);
    EXPECT_GT(corner.blue(), corner.red()) << describe(corner);

    // The add-project menu stands on the surface colour (clover #F6F8FB).
    const QImage menu = full->image("add-menu.png");
    ASSERT_FALSE(menu.isNull());
    EXPECT_TRUE(near(menu.pixelColor(menu.width() - 2, menu.height() - 2), QColor(0xF6, 0xF8, 0xFB)))
        << describe(menu.pixelColor(menu.width() - 2, menu.height() - 2));

    // The Dock icon grid stands on white.
    const QImage dock = full->image("dock-icons.png");
    // A missing picture is reported by the name check of the full run, so it is passed over here.
    if (!dock.isNull()) {
        EXPECT_TRUE(near(dock.pixelColor(2, 2), Qt::white)) << describe(dock.pixelColor(2, 2));
    }
}

TEST_F(PreviewRun, SetupRunWritesOnlyTheSetupImages)
{
    ASSERT_TRUE(setup->finish()) << setup->errors();
    EXPECT_EQ(setup->status(), 0) << setup->errors();
    // Six workspace and six pet images. The count guards the prefix filter: an empty expectation
    // would otherwise match an empty folder.
    EXPECT_EQ(setupFiles().size(), 12u);
    expectNames(*setup, setupFiles());
    EXPECT_EQ(setup->image("setup-codex-ready.png").size(), QSize(2080, 1520));
}

TEST_F(PreviewRun, SuggestionsRunWritesOnlyItsFourImages)
{
    ASSERT_TRUE(suggestions->finish()) << suggestions->errors();
    EXPECT_EQ(suggestions->status(), 0) << suggestions->errors();
    expectNames(*suggestions, {"add-empty.png", "add-empty-suggestions.png", "add-menu.png", "add-sidebar.png"});
    // Drawn in the dark square theme: window background #1C1C1E, menu on surface #242427.
    const QImage empty = suggestions->image("add-empty.png");
    ASSERT_EQ(empty.size(), QSize(2080, 1520));
    EXPECT_TRUE(near(empty.pixelColor(2060, 1500), QColor(0x1C, 0x1C, 0x1E))) << describe(empty.pixelColor(2060, 1500));
    const QImage menu = suggestions->image("add-menu.png");
    ASSERT_EQ(menu.size(), QSize(600, 636));
    EXPECT_TRUE(near(menu.pixelColor(598, 634), QColor(0x24, 0x24, 0x27))) << describe(menu.pixelColor(598, 634));
}

// The set-up scene alternates a workspace and a pet image: the second worker gets the pets only,
// each in the state of its own step, and starts no workers of its own.
TEST_F(PreviewRun, WorkerWritesOnlyTheImagesDealtToIt)
{
    ASSERT_TRUE(worker->finish()) << worker->errors();
    EXPECT_EQ(worker->status(), 0) << worker->errors();
    std::set<std::string> pets;
    for (const std::string& name : setupFiles())
        if (name.rfind("setup-pet-", 0) == 0)
            pets.insert(name);
    ASSERT_EQ(pets.size(), 6u);
    expectNames(*worker, pets);
    // The whole run's files are compared below, so that run must have ended too.
    ASSERT_TRUE(setup->finish());
    for (const std::string& name : pets) {
        QFile ours(worker->output().filePath(QString::fromStdString(name)));
        QFile whole(setup->output().filePath(QString::fromStdString(name)));
        ASSERT_TRUE(ours.open(QIODevice::ReadOnly) && whole.open(QIODevice::ReadOnly)) << name;
        // Compared byte by byte, so the drawing has to come out identical in both processes; a pet
        // drawn in the state of another step would differ.
        EXPECT_EQ(ours.readAll(), whole.readAll()) << name << " differs from the whole run's";
    }
}

TEST_F(PreviewRun, UnwritableFolderIsReportedWithStatusOne)
{
    // The program has to end by itself here: finish() is true for an exit with code 1.
    ASSERT_TRUE(blocked->finish()) << blocked->errors();
    EXPECT_EQ(blocked->status(), 1);
    EXPECT_NE(blocked->errors().find("file/inside"), std::string::npos) << blocked->errors();
    EXPECT_NE(blocked->errors().find("add-menu.png"), std::string::npos) << blocked->errors();
}

#endif
