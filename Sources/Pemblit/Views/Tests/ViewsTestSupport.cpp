#include "ViewsTestSupport.h"

#include "Pemblit/Audio/AudioCapture.h"
#include "Pemblit/Audio/AudioInput.h"
#include "Pemblit/ScreenCapture/ScreenCapture.h"
#include "Pemblit/ScreenCapture/ScreenSource.h"
#include "Pemblit/Theme/AppFont.h"

#include "PemblitCore/JS/JSON.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QWidget>

namespace Pemblit::viewtests {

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
    static char name[] = "PemblitViewsTests";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc, argv);
    AppFont::install();
}

ViewRig::ViewRig(bool demo, QStringList extraArguments)
{
    ensureApplication();
    AppModel::Options options;
    QStringList arguments{"Pemblit"};
    if (demo)
        arguments << "--demo";
    arguments << extraArguments;
    options.arguments = arguments;
    options.clock = [this] { return now; };
    options.scheduler = [this](double seconds, std::function<void()> action) {
        scheduled.emplace(now + std::max(0.0, seconds) * 1000, std::move(action));
    };
    options.audio = std::make_unique<AudioCapture>(std::make_unique<SilentInput>(), [this] { return now; });
    options.screen = std::make_unique<ScreenCapture>(std::make_shared<NoScreen>());
    options.shortcutHeld = [] { return false; };
    options.microphoneAuthorised = [] { return true; };
    options.helperPath = "/nonexistent/PemblitHelper";
    options.writer = [this](const std::string& line) {
        sent.push_back(*pemblit::JSON::parse(std::string_view(line)).objectValue());
    };
    options.runInTerminal = [](const std::string&) { return true; };
    model = std::make_unique<AppModel>("", LocalSettings(folder.path()), nullptr, permissions, std::move(options));
    if (demo)
        model->start();
    else
        model->refreshPermissions();
}

ViewRig::~ViewRig() = default;

void ViewRig::advance(double seconds)
{
    const double end = now + seconds * 1000;
    while (!scheduled.empty() && scheduled.begin()->first <= end) {
        auto first = scheduled.begin();
        now = std::max(now, first->first);
        std::function<void()> action = std::move(first->second);
        scheduled.erase(first);
        action();
    }
    now = end;
}

std::vector<std::string> ViewRig::sentTypes() const
{
    std::vector<std::string> out;
    for (const pemblit::JSObject& m : sent)
        out.push_back(m["type"].stringValue()->utf8());
    return out;
}

std::vector<std::string> ViewRig::sentIds(const std::string& type) const
{
    std::vector<std::string> out;
    for (const pemblit::JSObject& m : sent)
        if (m["type"].stringValue()->utf8() == type)
            out.push_back(m["id"].stringValue()->utf8());
    return out;
}

void ViewRig::state(const std::function<void(PetState&)>& change)
{
    PetState s = model->state();
    change(s);
    model->setState(std::move(s));
}

PetTask task(const std::string& id, const std::string& status, std::optional<double> createdAt)
{
    PetTask t;
    t.id = id;
    t.title = "Task " + id;
    t.status = status;
    t.createdAt = createdAt;
    return t;
}

QString rendersFolder()
{
    const QString folder = QStringLiteral(PEMBLIT_BINARY_DIR "/view-renders");
    QDir().mkpath(folder);
    return folder;
}

QImage render(QWidget& widget, const QString& name)
{
    widget.ensurePolished();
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
        widget.render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    image.save(rendersFolder() + "/" + name + ".png");
    return image;
}

QColor pixel(const QImage& image, double x, double y) { return image.pixelColor(int(x * 2), int(y * 2)); }

bool near(const QColor& a, const QColor& b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace Pemblit::viewtests

namespace {

// Every test of this binary draws or measures text: the application comes first.
class ApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override { Pemblit::viewtests::ensureApplication(); }
};

const auto* const applicationEnvironment = ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

} // namespace
