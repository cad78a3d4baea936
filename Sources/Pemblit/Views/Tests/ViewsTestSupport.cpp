#include "ViewsTestSupport.h"

#include "Pemblit/Theme/AppFont.h"

#include "PemblitCore/JS/JSON.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QWidget>

namespace Pemblit::viewtests {


void ensureApplication() { testsupport::ensureOffscreenApplication(); }

ViewRig::ViewRig(bool demo, QStringList extraArguments)
{
    ensureApplication();
    AppModel::Options options = testsupport::quietOptions(demo, now, sent);
    *options.arguments << extraArguments;
    options.scheduler = [this](double seconds, std::function<void()> action) {
        scheduled.emplace(now + std::max(0.0, seconds) * 1000, std::move(action));
    };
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
