#pragma once

#include "Moppetry/BotAvatarType.h"
#include "PemblitDockTile/DockTileIcon.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <functional>
#include <optional>

class QSystemTrayIcon;

namespace Pemblit {

class AppModel;

// Keeps the application's window icon, the tray glyph and the dock icon file in step with the
// chosen pet. Each new pet is handled one turn of the main loop later, equal repeats not at all.
class PetIcons : public QObject {
    Q_OBJECT
public:
    using AppIcon = std::function<void(const std::optional<QImage>& icon)>;
    // `dockTile` none: nothing is written for the dock (demo mode). `appIcon` defaults to setting
    // the application's window icon (none restores the default).
    PetIcons(AppModel& model, QSystemTrayIcon* menuBar, std::optional<PemblitDockTile::DockTileIcon> dockTile,
             AppIcon appIcon = defaultAppIcon(), QObject* parent = nullptr);
    static AppIcon defaultAppIcon();
    // The tray glyph for the desktop's panel: the template filled with the panel's text colour.
    static QImage trayImage(Moppetry::BotAvatarType pet);
    int handled() const { return m_handled; }
    // Whether the last pet handled has its icons in place (they are drawn on a worker thread).
    bool settled() const { return m_finished == m_handled; }

private:
    void schedule();
    void handle(Moppetry::BotAvatarType pet);
    void finish(int handled, Moppetry::BotAvatarType pet, const std::optional<QImage>& icon,
                const std::optional<QByteArray>& png);
    QPointer<AppModel> m_model;
    QPointer<QSystemTrayIcon> m_menuBar;
    std::optional<PemblitDockTile::DockTileIcon> m_dockTile;
    AppIcon m_appIcon;
    std::optional<Moppetry::BotAvatarType> m_last;
    int m_handled = 0;
    int m_finished = 0; // the handled pet whose icon is in place
    QThreadPool m_worker; // one thread: the icons arrive in the order of the pets
};

} // namespace Pemblit
