#pragma once

#include "Pemblit/Core/AppModel.h"
#include "AppSupport/QuietModel.h"
#include "Support/TemporaryFolder.h"

#include <QImage>
#include <QString>

#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace Pemblit::workspacetests {

// The offscreen widget application with the shipped font; made once.
void ensureApplication();

using testsupport::SwitchablePermissions;

// A model on fake time whose helper is a recorder of lines; settings in a fresh folder.
struct WorkspaceRig {
    explicit WorkspaceRig(bool demo = false);
    ~WorkspaceRig();

    double now = 1'700'000'000'000.0;
    std::vector<pemblit::JSObject> sent;
    std::vector<std::string> sentTypes() const;
    std::vector<std::string> terminalCommands;
    int folderChoices = 0;
    std::optional<QString> chosenFolder;

    void state(const std::function<void(PetState&)>& change);
    // The settings file as saved.
    SavedSettings saved() const;

    pemblit::testsupport::TemporaryFolder folder{"pemblit-workspace"};
    std::shared_ptr<SwitchablePermissions> permissions = std::make_shared<SwitchablePermissions>();
    std::unique_ptr<AppModel> model;
};

ModelOption modelOption(const std::string& agent, const std::string& id, const std::string& name,
                        std::vector<std::string> efforts = {}, std::optional<std::string> defaultEffort = std::nullopt,
                        std::optional<std::string> fast = std::nullopt);

// Draws the widget at device pixel ratio 2 and writes it under the build's "workspace-renders"
// folder as `name`.png.
QImage render(QWidget& widget, const QString& name);
// Sizes, shows offscreen and lays out a widget.
void showAt(QWidget& widget, QSize size);
QColor pixel(const QImage& image, double x, double y);

} // namespace Pemblit::workspacetests
