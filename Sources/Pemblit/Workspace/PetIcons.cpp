#include "Pemblit/Workspace/PetIcons.h"

#include "Pemblit/Core/AppModel.h"
#include "Pemblit/Theme/Theme.h"
#include "Pemblit/Workspace/MenuBarIcon.h"
#include "Pemblit/Workspace/PetIcon.h"

#include <QApplication>
#include <QBuffer>
#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>

namespace Pemblit {

PetIcons::PetIcons(AppModel& model, QSystemTrayIcon* menuBar, std::optional<PemblitDockTile::DockTileIcon> dockTile,
                   AppIcon appIcon, QObject* parent)
    : QObject(parent), m_model(&model), m_menuBar(menuBar), m_dockTile(std::move(dockTile)), m_appIcon(std::move(appIcon))
{
    connect(&model, &AppModel::petChanged, this, &PetIcons::schedule);
    schedule();
}

PetIcons::AppIcon PetIcons::defaultAppIcon()
{
    return [](const std::optional<QImage>& icon) {
        QApplication::setWindowIcon(icon ? QIcon(QPixmap::fromImage(*icon)) : QIcon());
    };
}

QImage PetIcons::trayImage(Moppetry::BotAvatarType pet)
{
    // X11 trays do not tint templates: fill the glyph with the panel's text colour instead.
    return MenuBarIcon::image(pet, QApplication::palette().color(QPalette::WindowText));
}

void PetIcons::schedule()
{
    if (!m_model)
        return;
    const Moppetry::BotAvatarType pet = m_model->pet();
    QTimer::singleShot(0, this, [this, pet] { handle(pet); });
}

void PetIcons::handle(Moppetry::BotAvatarType pet)
{
    if (m_last == pet)
        return;
    m_last = pet;
    ++m_handled;
    const std::optional<QImage> icon = PetIcon::image(Theme::of(pet));
    if (m_appIcon)
        m_appIcon(icon);
    if (m_menuBar)
        m_menuBar->setIcon(QIcon(QPixmap::fromImage(trayImage(pet))));
    std::optional<QByteArray> png;
    if (icon) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (icon->save(&buffer, "PNG"))
            png = bytes;
    }
    if (m_dockTile) {
        try {
            m_dockTile->save(pet == Moppetry::BotAvatarType::clover ? std::nullopt : png);
        } catch (const std::exception&) {
            // The dock keeps its previous image.
        }
    }
}

} // namespace Pemblit
