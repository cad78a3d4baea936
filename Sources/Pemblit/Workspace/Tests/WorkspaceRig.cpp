#include "WorkspaceRig.h"

#include "Pemblit/Theme/AppFont.h"
#include "Pemblit/Theme/Palette.h"

#include "PemblitCore/JS/JSON.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QWidget>

namespace Pemblit::workspacetests {


void ensureApplication() { testsupport::ensureOffscreenApplication(); }

WorkspaceRig::WorkspaceRig(bool demo)
{
    ensureApplication();
    // Every rig starts on clover's theme, whatever an earlier test chose.
    Palette::store().setTheme(Theme::clover());
    AppModel::Options options = testsupport::quietOptions(demo, now, sent);
    options.scheduler = [](double, std::function<void()>) {};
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
