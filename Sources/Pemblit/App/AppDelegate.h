#pragma once

#include "Pemblit/App/AppViews.h"
#include "Pemblit/App/DesktopMotion.h"
#include "Pemblit/App/PetPanelSizer.h"
#include "Pemblit/App/ReduceMotionApplier.h"
#include "Pemblit/App/WorkspaceWindow.h"
#include "Pemblit/Audio/AudioCapture.h"
#include "Pemblit/Core/AppModel.h"
#include "Pemblit/Core/PetVisibility.h"
#include "Pemblit/ScreenCapture/PetPanel.h"
#include "Pemblit/ScreenCapture/ScreenCapture.h"

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QRegion>
#include <QSystemTrayIcon>

#include <memory>
#include <optional>

class QSocketNotifier;
class QTimer;

namespace Pemblit {

class PointerMotionWatch;
class Updates;

// Everything the person sees outside the views themselves: the workspace window, the floating
// pet panel, the menus and the tray item, the push-to-talk keys and the permission refresh.
// It holds no state of the edit workflow; that is the model's. Main thread.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    static constexpr int holdPollMilliseconds = 33;    // 1/30 s
    static constexpr int permissionMilliseconds = 1000;
    static constexpr int transcriptLinesWhileVoice = 3;
    static constexpr uint16_t escapeKey = 53;

    // How long the rest of the launch waits for the window's first paint at most.
    static constexpr double paintWaitSeconds = 0.5;

    explicit AppDelegate(AppViews views = {}, AppModel::Options options = {});
    ~AppDelegate() override;

    // Everything at once, or the window first: with `paintFirst` the helper, the pet panel, the tray
    // item, the icons, the desktop's settings and a first start's write of the settings file follow
    // the window's first paint.
    enum class Launch { whole, paintFirst };
    // The launch sequence. False when the process should end at once (after a preview run).
    bool applicationDidFinishLaunching(Launch launch = Launch::whole);
    // Whether the whole launch is done.
    bool launched() const { return m_launched; }
    // Quit: stops the timers and closes the model.
    void applicationWillTerminate();
    // A second launch or a reopen: the window comes back to the front.
    void reopen();

    void openFromMenu();
    void openSettingsFromMenu();
    bool settingsEnabled() const;
    // One push-to-talk poll.
    void checkHoldShortcut();
    // Polls once for each batch of key events that has arrived (where the keyboard has events).
    void followKeyEvents();
    // Whether the keyboard's events stand in for the 30 Hz poll.
    bool followsKeyEvents() const { return m_keyEvents != nullptr; }
    bool polls() const;

    AppModel& model() { return *m_model; }
    WorkspaceWindow* window() const { return m_window; }
    PetPanel* pet() const { return m_pet; }
    Updates* updates() const { return m_updates.get(); }
    QSystemTrayIcon* statusItem() const { return m_statusItem; }
    QMenu* statusMenu() const { return m_statusMenu; }

    // The pet content's wanted size, padding included.
    QSize wantedPetSize();
    // Where the pet panel takes pointer input, in its own coordinates: the content's parts (its
    // child widgets), or the whole content without them; never the padding.
    QRegion petInputRegion() const;
    // What the pet panel shows of its content, in device pixels: its mostly opaque pixels.
    QRegion petVisibleRegion() const;
    PetPanelSizer* petSizer() const { return m_sizer.get(); }

private:
    void finishLaunching();
    void followInputEvents();
    void buildMenu();
    QMenu* makeStatusMenu(QWidget* parent);
    void followTheme();
    void createPetPanel();
    void placeAbovePen();
    void updatePetVisibility(bool force);
    void updatePetSize();
    void schedulePetInputShape();
    void updatePetInputShape();
    void endWorkspaceHover();
    void showAbout();
    static void activateWindow(QWidget* window);

    AppViews m_views;
    std::unique_ptr<AppModel> m_model;
    bool m_demo = false;
    QPointer<WorkspaceWindow> m_window;
    QPointer<PetPanel> m_pet;
    QPointer<QSystemTrayIcon> m_statusItem;
    QPointer<QMenu> m_statusMenu;
    QPointer<QObject> m_petIcons;
    std::unique_ptr<PetPanelSizer> m_sizer;
    QPointer<QWidget> m_petContent;
    std::optional<QRegion> m_petInputRegion;
    // The bounding shape set last (none: the whole window), once set since the last show.
    std::optional<QRegion> m_petBoundingRegion;
    bool m_petBoundingShaped = false;
    bool m_petShapePending = false;
    std::optional<QSize> m_lastWantedSize;
    std::optional<bool> m_lastVisible;
    QTimer* m_holdTimer = nullptr;
    QSocketNotifier* m_keyEvents = nullptr;
    bool m_triedKeyEvents = false;
    std::unique_ptr<PointerMotionWatch> m_pointerWatch;
    QTimer* m_permissionTimer = nullptr;
    bool m_shortcutHeld = false;
    bool m_terminated = false;
    bool m_launched = false;
    std::unique_ptr<Updates> m_updates;
    std::unique_ptr<ReduceMotionApplier> m_motionApplier;
    std::unique_ptr<DesktopMotion> m_motion;
};

} // namespace Pemblit
