#pragma once

#include <QSize>
#include <QString>

#include <functional>
#include <optional>

class QObject;
class QWidget;
class QSystemTrayIcon;

namespace Pemblit {

class AppModel;

// The views the delegate hosts. The application's views come with their own libraries; until
// they are installed the delegate shows plain placeholders of the right size.
struct AppViews {
    // The workspace window's content.
    std::function<QWidget*(AppModel& model, QWidget* parent)> workspace;
    // The floating pet's content (drawn with its glow).
    std::function<QWidget*(AppModel& model, QWidget* parent)> petOverlay;
    // The pet content's size for the model's cards and state, without padding.
    std::function<QSize(AppModel& model, int transcriptLines)> petPanelSize;
    // Keeps the window, tray and desktop-entry icons in step with the pet; the returned object
    // lives as long as the delegate.
    std::function<QObject*(AppModel& model, QSystemTrayIcon* tray, bool demo)> petIcons;
    // The folder after "--render", and the renderer that writes the previews and ends the process.
    std::function<std::optional<QString>()> renderFolder;
    std::function<void(AppModel& model, const QString& folder)> render;

    // Placeholders for whatever is not installed.
    static AppViews withDefaults(AppViews views);
};

} // namespace Pemblit
