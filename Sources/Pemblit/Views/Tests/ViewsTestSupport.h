#pragma once

#include "Pemblit/Core/AppModel.h"
#include "AppSupport/FakeTime.h"
#include "AppSupport/QuietModel.h"
#include "Support/TemporaryFolder.h"

#include <QImage>
#include <QString>

#include <map>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace Pemblit::viewtests {

// The offscreen widget application with the shipped font; made once.
void ensureApplication();

using testsupport::SwitchablePermissions;

// A model on fake time whose helper is a recorder of lines; settings in a fresh folder.
struct ViewRig : testsupport::FakeTime {
    explicit ViewRig(bool demo = false, QStringList extraArguments = {});
    ~ViewRig();

    std::vector<pemblit::JSObject> sent;
    std::vector<std::string> sentTypes() const;
    // The ids of the sent messages of one type.
    std::vector<std::string> sentIds(const std::string& type) const;

    // Replaces the state (one assignment, the observer runs).
    void state(const std::function<void(PetState&)>& change);

    pemblit::testsupport::TemporaryFolder folder{"pemblit-views"};
    std::shared_ptr<SwitchablePermissions> permissions = std::make_shared<SwitchablePermissions>();
    std::unique_ptr<AppModel> model;
};

PetTask task(const std::string& id, const std::string& status, std::optional<double> createdAt = std::nullopt);
// A task held for review that sends at `sendsAt` (ms since 1970), or waits while none.
PetTask pendingTask(const std::string& id, std::optional<double> sendsAt);

// Draws the widget at device pixel ratio 2 into an image and writes it under the build's
// "view-renders" folder as `name`.png; returns the image.
QImage render(QWidget& widget, const QString& name);
QString rendersFolder();
// The colour at a point given in device-independent pixels.
QColor pixel(const QImage& image, double x, double y);
// Whether a colour is within `tolerance` (0…255 per channel) of another.
bool near(const QColor& a, const QColor& b, int tolerance = 12);

} // namespace Pemblit::viewtests
