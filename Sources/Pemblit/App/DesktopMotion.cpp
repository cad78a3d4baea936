/*
 * Combines three desktop settings into one answer on reducing motion. The constructor subscribes
 * to the portal's change signal and sends three asynchronous reads; replies and signals both end
 * in take(), which keeps one flag per source. changed() goes out only when the combined answer
 * flips, so reduce() is false until a reply says otherwise.
 */
#include "Pemblit/App/DesktopMotion.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace Pemblit {

namespace {

const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString interface = QStringLiteral("org.freedesktop.portal.Settings");
const QString gnome = QStringLiteral("org.gnome.desktop.interface");
const QString gnomeKey = QStringLiteral("enable-animations");
const QString kde = QStringLiteral("org.kde.kdeglobals.KDE");
const QString kdeKey = QStringLiteral("AnimationDurationFactor");
const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString appearanceKey = QStringLiteral("reduced-motion");

// Older portals wrap the value in a second variant.
QVariant unwrapped(QVariant value)
{
    // Peels as many layers as there are, so both the plain and the doubly wrapped form end as the
    // bare value.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

} // namespace

DesktopMotion::DesktopMotion(const QDBusConnection& bus, QObject* parent) : QObject(parent), m_bus(bus)
{
    if (!m_bus.isConnected())
        return;
    // Subscribed before the reads go out, so that a change made while they are under way is still
    // heard.
    m_bus.connect(service, path, interface, QStringLiteral("SettingChanged"), this,
                  SLOT(settingChanged(QString, QString, QDBusVariant)));
    read(gnome, gnomeKey);
    read(kde, kdeKey);
    read(appearance, appearanceKey);
}

bool DesktopMotion::reduce() const { return m_animationsOff || m_instant || m_reducedMotion; }

std::optional<bool> DesktopMotion::reduces(const QString& group, const QString& key, const QVariant& raw)
{
    const QVariant value = unwrapped(raw);
    bool ok = false;
    // The sense is inverted: animations enabled means no reduction. A value that is not a bool
    // falls through to no answer.
    if (group == gnome && key == gnomeKey && value.userType() == QMetaType::Bool)
        return !value.toBool();
    if (group == kde && key == kdeKey) {
        const double factor = value.toDouble(&ok);
        // A factor of 0 gives true and 0.5 gives false; a value that is not a number gives no
        // answer, so the earlier flag stands.
        return ok ? std::optional<bool>(factor <= 0) : std::nullopt;
    }
    if (group == appearance && key == appearanceKey) {
        const uint preference = value.toUInt(&ok); // 0 no preference, 1 reduce
        return ok ? std::optional<bool>(preference == 1) : std::nullopt;
    }
    return std::nullopt;
}

void DesktopMotion::read(const QString& group, const QString& key)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Read"));
    call << group << key;
    // The call does not block. The watcher is a child of this object, so a reply arriving after
    // its destruction calls nothing.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, group, key](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *w;
        // A setting the desktop does not have is an error reply: it stays off.
        if (!reply.isError())
            take(group, key, reply.value().variant());
    });
}

void DesktopMotion::settingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    take(group, key, value.variant());
}

void DesktopMotion::take(const QString& group, const QString& key, const QVariant& value)
{
    // The signal also reports unrelated settings, which stop here. Past this check the group is
    // one of the three known ones, so the last else can only be the appearance.
    const std::optional<bool> says = reduces(group, key, value);
    if (!says)
        return;
    // With GNOME's animations already off, a KDE factor going to 0 sets m_instant, but reduce()
    // was true before and nothing is emitted.
    const bool before = reduce();
    if (group == gnome)
        m_animationsOff = *says;
    else if (group == kde)
        m_instant = *says;
    else
        m_reducedMotion = *says;
    if (reduce() != before)
        emit changed(reduce());
}

} // namespace Pemblit
