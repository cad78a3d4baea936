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
    m_worker.setMaxThreadCount(1);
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
    const int handled = ++m_handled;
    if (m_menuBar)
        m_menuBar->setIcon(QIcon(QPixmap::fromImage(trayImage(pet))));
    // The big icon and its PNG are drawn on a worker, so the windows paint first; the default pet
    // writes no dock file, so its PNG is not made at all.
    const bool encodes = m_dockTile && pet != Moppetry::BotAvatarType::clover;
    QPointer<PetIcons> self(this);
    m_worker.start([drawing = PetIcon::imageDrawing(Theme::of(pet)), encodes, self, pet, handled] {
        const std::optional<QImage> icon = drawing();
        std::optional<QByteArray> png;
        if (icon && encodes) {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            if (icon->save(&buffer, "PNG"))
                png = bytes;
        }
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, pet, handled, icon, png] {
            if (self)
                self->finish(handled, pet, icon, png);
        }, Qt::QueuedConnection);
    });
}

void PetIcons::finish(int handled, Moppetry::BotAvatarType pet, const std::optional<QImage>& icon,
                      const std::optional<QByteArray>& png)
{
    m_finished = handled;
    if (m_appIcon)
        m_appIcon(icon);
    if (m_dockTile) {
        try {
            m_dockTile->save(pet == Moppetry::BotAvatarType::clover ? std::nullopt : png);
        } catch (const std::exception&) {
            // The dock keeps its previous image.
        }
    }
}

} // namespace Pemblit
