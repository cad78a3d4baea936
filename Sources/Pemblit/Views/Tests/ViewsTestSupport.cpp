/*
 * Gives the view tests a quiet model with a settable clock and a record of sent messages, along
 * with short ways to build tasks, publish states, render widgets and compare pixels. Most of it
 * forwards to the shared test support and fixes the choices these tests have in common.
 */
#include "ViewsTestSupport.h"

#include "AppSupport/OffscreenApplicationEnvironment.h"
#include "AppSupport/PetTaskOf.h"
#include "AppSupport/WidgetRender.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QWidget>

namespace Pemblit::viewtests {


void ensureApplication() { testsupport::ensureOffscreenApplication(); }

ViewRig::ViewRig(bool demo, QStringList extraArguments)
{
    ensureApplication();
    // The options are tied to the rig's own now and sent, which is how a test moves the model's
    // time and reads its messages later.
    AppModel::Options options = testsupport::quietOptions(demo, now, sent);
    *options.arguments << extraArguments;
    // Arguments and scheduler must be in place before the next line, which moves the options into
    // the model.
    options.scheduler = scheduler();
    model = testsupport::quietModel(folder.path(), permissions, std::move(options), demo);
}

ViewRig::~ViewRig() = default;

std::vector<std::string> ViewRig::sentTypes() const { return testsupport::typesOf(sent); }

// Keeps sending order and repeats, so a test can count requests as well as name them. The id is
// read only from messages of the wanted type.
std::vector<std::string> ViewRig::sentIds(const std::string& type) const
{
    std::vector<std::string> out;
    for (const pemblit::JSObject& m : sent)
        if (m["type"].stringValue()->utf8() == type)
            out.push_back(m["id"].stringValue()->utf8());
    return out;
}

void ViewRig::state(const std::function<void(PetState&)>& change) { testsupport::changeState(*model, change); }

PetTask task(const std::string& id, const std::string& status, std::optional<double> createdAt)
{
    return testsupport::petTask(id, "Task " + id, status, createdAt);
}

PetTask pendingTask(const std::string& id, std::optional<double> sendsAt)
{
    PetTask t = task(id, "pending", 1);
    t.sendsAt = sendsAt;
    return t;
}

QString rendersFolder()
{
    const QString folder = QStringLiteral(PEMBLIT_BINARY_DIR "/view-renders");
    // Succeeds when the folder already exists, so each render may call this.
    QDir().mkpath(folder);
    return folder;
}

QImage render(QWidget& widget, const QString& name)
{
    // A widget that was never shown may not have its style applied yet.
    widget.ensurePolished();
    return testsupport::renderAt2x(widget, QWidget::DrawChildren, rendersFolder(), name);
}

QColor pixel(const QImage& image, double x, double y) { return testsupport::pixelAt2x(image, x, y); }

// Each color channel is compared by itself and alpha is ignored: with a tolerance of 2, red 10
// matches 12 but not 13.
bool near(const QColor& a, const QColor& b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace Pemblit::viewtests

namespace {

// Initializing this constant registers the environment before main runs the tests. GoogleTest
// takes ownership of the object, so nothing here deletes it.
const auto* const applicationEnvironment =
    ::testing::AddGlobalTestEnvironment(new Pemblit::testsupport::OffscreenApplicationEnvironment);

} // namespace
