/*
 * Builds a model whose outside effects end up in the rig's own members, and gives the tests
 * helpers to show, draw and probe widgets. A test makes the rig first, since its constructor sets
 * up the application that widgets need, then changes the state and builds views on the model.
 * Views are shown before they are drawn, and pixels are read from the image that comes back.
 */
#include "WorkspaceRig.h"

#include "AppSupport/OffscreenApplicationEnvironment.h"
#include "AppSupport/WidgetRender.h"
#include "Pemblit/Theme/Palette.h"

#include <gtest/gtest.h>

#include <QWidget>

namespace Pemblit::workspacetests {


void ensureApplication() { testsupport::ensureOffscreenApplication(); }

WorkspaceRig::WorkspaceRig(bool demo)
{
    ensureApplication();
    // Every rig starts on clover's theme, whatever an earlier test chose.
    Palette::store().setTheme(Theme::clover());
    AppModel::Options options = testsupport::quietOptions(demo, now, sent);
    // Drops the work it is given, so nothing the model delays through it runs during a test.
    options.scheduler = [](double, std::function<void()>) {};
    // This callback and the next capture the rig itself, so the rig has to stay where it is while
    // the model lives. The model is its last member and is destroyed first.
    options.runInTerminal = [this](const std::string& command) {
        terminalCommands.push_back(command);
        return true;
    };
    options.chooseFolder = [this] {
        ++folderChoices;
        return chosenFolder;
    };
    model = testsupport::quietModel(folder.path(), permissions, std::move(options), demo);
}

WorkspaceRig::~WorkspaceRig() = default;

std::vector<std::string> WorkspaceRig::sentTypes() const { return testsupport::typesOf(sent); }

void WorkspaceRig::state(const std::function<void(PetState&)>& change) { testsupport::changeState(*model, change); }

SavedSettings WorkspaceRig::saved() const { return LocalSettings(folder.path()).load(); }

ModelOption modelOption(const std::string& agent, const std::string& id, const std::string& name,
                        std::vector<std::string> efforts, std::optional<std::string> defaultEffort,
                        std::optional<std::string> fast)
{
    ModelOption m;
    m.agent = agent;
    m.id = id;
    m.name = name;
    m.description = name + " model";
    m.efforts = std::move(efforts);
    m.defaultEffort = std::move(defaultEffort);
    m.fast = std::move(fast);
    return m;
}

void showAt(QWidget& widget, QSize size)
{
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.resize(size);
    widget.show();
    // Handles the events already posted, layout among them, before a test reads geometry or
    // pixels.
    QCoreApplication::processEvents();
}

QImage render(QWidget& widget, const QString& name)
{
    return testsupport::renderAt2x(widget, QWidget::DrawWindowBackground | QWidget::DrawChildren,
                                   QStringLiteral(PEMBLIT_BINARY_DIR "/workspace-renders"), name);
}

QColor pixel(const QImage& image, double x, double y) { return testsupport::pixelAt2x(image, x, y); }

} // namespace Pemblit::workspacetests

namespace {

// Initialised before main, so the environment is registered by the time the tests run. GoogleTest
// takes ownership and deletes it.
const auto* const applicationEnvironment =
    ::testing::AddGlobalTestEnvironment(new Pemblit::testsupport::OffscreenApplicationEnvironment);

} // namespace
