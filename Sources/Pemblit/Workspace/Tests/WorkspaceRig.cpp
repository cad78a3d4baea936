#include "WorkspaceRig.h"

#include "Pemblit/Audio/AudioCapture.h"
#include "Pemblit/Audio/AudioInput.h"
#include "Pemblit/ScreenCapture/ScreenCapture.h"
#include "Pemblit/ScreenCapture/ScreenSource.h"
#include "Pemblit/Theme/AppFont.h"
#include "Pemblit/Theme/Palette.h"

#include "PemblitCore/JS/JSON.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QWidget>

namespace Pemblit::workspacetests {

namespace {

class SilentInput : public AudioInput {
public:
    void prepare() override {}
    void start(Frames) override {}
    void stop() override {}
};

class NoScreen : public ScreenSource {
public:
    bool accessGranted() override { return true; }
    std::vector<Display> displays() override { return {}; }
    std::optional<QPointF> pointer() override { return std::nullopt; }
    void grab(const Display&, QSize, const Filter&, std::function<void(Grab)> done) override
    {
        done(Grab{std::nullopt, "no display"});
    }
    QString frontmostTitle() override { return {}; }
};

} // namespace

void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "PemblitWorkspaceTests";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc, argv);
    AppFont::install();
}

WorkspaceRig::WorkspaceRig(bool demo)
{
    ensureApplication();
    // Every rig starts on clover's theme, whatever an earlier test chose.
    Palette::store().setTheme(Theme::clover());
    AppModel::Options options;
    QStringList arguments{"Pemblit"};
    if (demo)
        arguments << "--demo";
    options.arguments = arguments;
    options.clock = [this] { return now; };
    options.scheduler = [](double, std::function<void()>) {};
    options.audio = std::make_unique<AudioCapture>(std::make_unique<SilentInput>(), [this] { return now; });
    options.screen = std::make_unique<ScreenCapture>(std::make_shared<NoScreen>());
    options.shortcutHeld = [] { return false; };
    options.microphoneAuthorised = [] { return true; };
    options.helperPath = "/nonexistent/PemblitHelper";
    options.writer = [this](const std::string& line) {
        sent.push_back(*pemblit::JSON::parse(std::string_view(line)).objectValue());
    };
    options.runInTerminal = [this](const std::string& command) {
        terminalCommands.push_back(command);
        return true;
    };
    options.chooseFolder = [this] {
        ++folderChoices;
        return chosenFolder;
    };
    model = std::make_unique<AppModel>("", LocalSettings(folder.path()), nullptr, permissions, std::move(options));
    if (demo)
        model->start();
    else
        model->refreshPermissions();
}

WorkspaceRig::~WorkspaceRig() = default;

std::vector<std::string> WorkspaceRig::sentTypes() const
{
    std::vector<std::string> out;
    for (const pemblit::JSObject& m : sent)
        out.push_back(m["type"].stringValue()->utf8());
    return out;
}

void WorkspaceRig::state(const std::function<void(PetState&)>& change)
{
    PetState s = model->state();
    change(s);
    model->setState(std::move(s));
}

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
    QCoreApplication::processEvents();
}

QImage render(QWidget& widget, const QString& name)
{
    if (!widget.isVisible()) {
        widget.setAttribute(Qt::WA_DontShowOnScreen);
        widget.show();
    }
    QCoreApplication::processEvents();
    QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        widget.render(&p, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    const QString folder = QStringLiteral(PEMBLIT_BINARY_DIR "/workspace-renders");
    QDir().mkpath(folder);
    image.save(folder + "/" + name + ".png");
    return image;
}

QColor pixel(const QImage& image, double x, double y) { return image.pixelColor(int(x * 2), int(y * 2)); }

} // namespace Pemblit::workspacetests

namespace {

class ApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override { Pemblit::workspacetests::ensureApplication(); }
};

const auto* const applicationEnvironment = ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

} // namespace
