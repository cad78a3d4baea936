#include "Pemblit/App/DesktopMotion.h"
#include "Pemblit/App/ReduceMotionApplier.h"

#include "AppSupport/EventLoopWait.h"
#include "AppSupport/SessionBus.h"
#include "AppSupport/TestApplication.h"

#include "Glimmet/VoiceGlow.h"
#include "Moppetry/BotAvatar.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace Pemblit;
using pemblit::testsupport::SessionBus;
using pemblit::testsupport::pumpUntil;

namespace {

QVariant wrapped(const QVariant& v) { return QVariant::fromValue(QDBusVariant(v)); }

// The desktop's settings portal as a desktop publishes it: values wrapped twice, as older portals do.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    explicit FakePortal(QDBusConnection bus) : m_bus(std::move(bus)) {}
    std::map<std::pair<QString, QString>, QVariant> values;

    void change(const QString& group, const QString& key, const QVariant& value)
    {
        values[{group, key}] = value;
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                         QStringLiteral("org.freedesktop.portal.Settings"),
                                                         QStringLiteral("SettingChanged"));
        signal << group << key << wrapped(value);
        m_bus.send(signal);
    }

public slots:
    QDBusVariant Read(const QString& group, const QString& key, const QDBusMessage& message)
    {
        auto it = values.find({group, key});
        if (it == values.end()) {
            message.setDelayedReply(true);
            m_bus.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                                QStringLiteral("Requested setting not found")));
            return {};
        }
        return QDBusVariant(wrapped(it->second));
    }

private:
    QDBusConnection m_bus;
};

} // namespace

TEST(DesktopMotion, ReadsEachDesktopsSetting)
{
    struct Case {
        const char* group;
        const char* key;
        QVariant value;
        std::optional<bool> reduces;
    };
    const std::vector<Case> cases = {
        {"org.gnome.desktop.interface", "enable-animations", false, true},
        {"org.gnome.desktop.interface", "enable-animations", true, false},
        {"org.gnome.desktop.interface", "enable-animations", wrapped(wrapped(false)), true},
        {"org.gnome.desktop.interface", "enable-animations", QStringLiteral("no"), std::nullopt},
        {"org.kde.kdeglobals.KDE", "AnimationDurationFactor", 0.0, true},
        {"org.kde.kdeglobals.KDE", "AnimationDurationFactor", 0.5, false},
        {"org.freedesktop.appearance", "reduced-motion", 1u, true},
        {"org.freedesktop.appearance", "reduced-motion", 0u, false},
        {"org.gnome.desktop.interface", "color-scheme", QStringLiteral("prefer-dark"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.group) + " " + c.key + " " + c.value.toString().toStdString());
        EXPECT_EQ(DesktopMotion::reduces(QString::fromLatin1(c.group), QString::fromLatin1(c.key), c.value),
                  c.reduces);
    }
}

// At start and on every change, the desktop's setting reaches the avatars and glows, those made later too.
TEST(DesktopMotion, FollowsThePortalIntoTheAvatarsAndGlows)
{
    if (!qApp)
        testApplication();
    SessionBus bus;
    if (!bus.running())
        GTEST_SKIP() << bus.error();
    const QString address = QString::fromStdString(bus.address());
    QDBusConnection desktop = QDBusConnection::connectToBus(address, QStringLiteral("fake-desktop"));
    ASSERT_TRUE(desktop.isConnected());
    FakePortal portal(desktop);
    portal.values[{"org.gnome.desktop.interface", "enable-animations"}] = false;
    ASSERT_TRUE(desktop.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(desktop.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

    Moppetry::BotAvatar avatar;
    Glimmet::VoiceGlow glow(Glimmet::VoiceGlow::Settings{});
    ReduceMotionApplier applier;
    {
        QDBusConnection app = QDBusConnection::connectToBus(address, QStringLiteral("app"));
        DesktopMotion motion(app);
        QObject::connect(&motion, &DesktopMotion::changed, &applier, &ReduceMotionApplier::setReduce);
        ASSERT_TRUE(pumpUntil([&] { return motion.reduce(); }));
        EXPECT_TRUE(avatar.reduceMotion());
        EXPECT_TRUE(glow.reducedMotion());
        Moppetry::BotAvatar later;
        later.ensurePolished();
        EXPECT_TRUE(later.reduceMotion());

        portal.change(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"), true);
        ASSERT_TRUE(pumpUntil([&] { return !motion.reduce(); }));
        EXPECT_FALSE(avatar.reduceMotion());
        EXPECT_FALSE(glow.reducedMotion());
        // KDE's "instant" animations reduce motion as well.
        portal.change(QStringLiteral("org.kde.kdeglobals.KDE"), QStringLiteral("AnimationDurationFactor"), 0.0);
        EXPECT_TRUE(pumpUntil([&] { return avatar.reduceMotion(); }));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("app"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-desktop"));
}

#include "DesktopMotionTests.moc"
