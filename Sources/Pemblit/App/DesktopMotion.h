#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

class QDBusVariant;

namespace Pemblit {

// The desktop's own "reduce motion" setting, read from the settings portal over D-Bus at start and
// followed as it changes: GNOME's animations switched off, KDE's animation speed at "instant", or
// the portal's own reduced-motion preference. Off when no portal answers.
class DesktopMotion : public QObject {
    Q_OBJECT
public:
    explicit DesktopMotion(const QDBusConnection& bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    bool reduce() const;
    // What one setting says about reducing motion; nothing for settings that do not speak of it.
    static std::optional<bool> reduces(const QString& group, const QString& key, const QVariant& value);

signals:
    void changed(bool reduce);

private slots:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void read(const QString& group, const QString& key);
    void take(const QString& group, const QString& key, const QVariant& value);

    QDBusConnection m_bus;
    bool m_animationsOff = false;  // GNOME
    bool m_instant = false;        // KDE
    bool m_reducedMotion = false;  // the portal's appearance
};

} // namespace Pemblit
