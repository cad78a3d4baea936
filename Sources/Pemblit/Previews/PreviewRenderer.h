#pragma once

// PreviewRenderer: the developer run "Pemblit --demo --render FOLDER". It drives the one demo
// model through fixed states, draws the application's real views off screen and writes each one
// as a PNG file into the folder, then ends the process. Each save lets the event loop run for a
// while so the views settle; to wait for several images at once the run is dealt out over a few
// worker processes (PreviewShare), each on its own main thread, one image after another.
//
// Sizes are in points; images are written at two pixels per point unless a scene fixes pixels.
// Failures (a folder that cannot be made, a view that yields no image, a file that cannot be
// written) are reported on standard error and make the run end with status 1.

#include "Pemblit/State/PetTask.h"

#include <QSizeF>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace Pemblit {

class AppModel;

namespace PreviewRenderer {

// The run's canvas and the kit sheet's size, in points.
inline constexpr QSizeF canvas { 1040, 760 };
inline constexpr QSizeF kitSize { 900, 560 };

// The path after the first "--render" (relative paths against the current folder), or none.
std::optional<QString> folder(const QStringList& arguments);

// The whole run; ends the process (status 0, or 1 when anything failed).
[[noreturn]] void run(AppModel& model, const QString& folder);

// How long each save lets the event loop run before drawing, in seconds.
inline constexpr double settleSeconds = 1.2;
// The worker processes of a run, this one included.
inline constexpr int workerCount = 6;

// Writes `view` (owned from here on) framed at `size` as `name` in `folder`. False on failure,
// which has then been reported. An image dealt to another worker is dropped here (true).
bool save(std::unique_ptr<QWidget> view, QSizeF size, const QString& name, const QString& folder);
// The same with another settling time (0: only the pending events).
bool save(std::unique_ptr<QWidget> view, QSizeF size, const QString& name, const QString& folder, double settle);
// The pet panel for the model, at its own size plus a 14-point margin, without the voice glow.
bool renderPet(AppModel& model, const QString& name, const QString& folder);
// The four permission screens and the pet with the gate closed; leaves the gate open.
void renderPermissions(AppModel& model, QSizeF size, const QString& folder);

// Reports a failure of the run (standard error) and marks the run as failed.
void fail(const QString& what);
bool failed();

// Kit and detail scenes.
void renderAppliedEdit(AppModel& model, QSizeF size, const QString& folder);
void renderPromptImages(AppModel& model, QSizeF size, const QString& folder);
void renderMenuBarIcons(int scale, const QString& folder);
// "dock-icons.png" and "dock-icon.png".
void renderDockIcons(AppModel& model, const QString& folder);
// "kits.png".
void renderKits(const QString& folder);

// The marks scene (real mark capture and text recognition over a fixed page).
void renderMarks(AppModel& model, QSizeF size, const QString& folder);

// Workspace and pet scenes.
void renderAgentSetup(AppModel& model, QSizeF size, const QString& folder);
void renderSuggestions(AppModel& model, QSizeF size, const QString& folder);
void renderPetStates(AppModel& model, const std::vector<PetTask>& edits, const QString& folder);
void renderReview(AppModel& model, const std::vector<PetTask>& edits, QSizeF size, const QString& folder);
void renderCardExit(AppModel& model, const std::vector<PetTask>& edits, QSizeF size, const QString& folder);
void renderEveryState(AppModel& model, QSizeF size, const QString& folder);

} // namespace PreviewRenderer

} // namespace Pemblit
