#include "Pemblit/App/AppDelegate.h"

#include "Pemblit/App/AppAppearance.h"
#include "Pemblit/App/FirstPaint.h"
#include "Pemblit/App/OpaqueRegion.h"
#include "Pemblit/App/PointerMotionWatch.h"
#include "Pemblit/App/WorkspaceWindow.h"
#include "Pemblit/App/X11Window.h"
#include "Pemblit/RecordingShortcut/RecordingShortcut.h"
#include "Pemblit/ScreenCapture/PetPanel.h"
#include "Pemblit/Theme/Palette.h"
#include "Pemblit/Updates/Updates.h"
#include "Moppetry/BotAvatarPointer.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QChildEvent>
#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <cstdio>

namespace Pemblit {

namespace {

// Drags the frameless pet by its background and, without a tray, offers the tray's menu.
class PetPanelHandler : public QObject {
public:
    PetPanelHandler(QWidget* panel, std::function<QMenu*()> menu) : QObject(panel), m_menu(std::move(menu)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* panel = qobject_cast<QWidget*>(watched);
        if (!panel)
            return false;
        if (event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton && panel->windowHandle()) {
                panel->windowHandle()->startSystemMove();
                return true;
            }
        }
        if (event->type() == QEvent::ContextMenu && m_menu) {
            if (QMenu* menu = m_menu()) {
                menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
                return true;
            }
        }
        return false;
    }

private:
    std::function<QMenu*()> m_menu;
};

// Tells the delegate when a part of the pet's content moves, resizes, shows or hides, so the
// panel's input shape follows the parts.
class PetPartsWatcher : public QObject {
public:
    PetPartsWatcher(QWidget* content, std::function<void()> changed) : QObject(content), m_changed(std::move(changed))
    {
        content->installEventFilter(this);
        for (QObject* child : content->children())
            child->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ChildAdded:
            static_cast<QChildEvent*>(event)->child()->installEventFilter(this);
            m_changed();
            break;
        case QEvent::ChildRemoved:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            m_changed();
            break;
        default:
            break;
        }
        return false;
    }

private:
    std::function<void()> m_changed;
};

// The tray's picture until the pet icons draw the pet.
QIcon defaultIcon()
{
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::accent());
    painter.drawEllipse(QRectF(6, 6, 52, 52));
    painter.setBrush(Palette::onAccent());
    painter.drawEllipse(QRectF(20, 24, 8, 12));
    painter.drawEllipse(QRectF(36, 24, 8, 12));
    return QIcon(pixmap);
}

bool hasDemoFlag(const AppModel::Options& options)
{
    const QStringList arguments = options.arguments ? *options.arguments : QCoreApplication::arguments();
    return arguments.contains(QStringLiteral("--demo"));
}

} // namespace

AppDelegate::AppDelegate(AppViews views, AppModel::Options options) : m_views(AppViews::withDefaults(std::move(views)))
{
    m_demo = hasDemoFlag(options);
    // The service key is never part of the program: the environment, else the settings.
    m_model = std::make_unique<AppModel>(AppModel::serviceKey(), LocalSettings(LocalSettings::defaultDirectory()),
                                         nullptr, nullptr, std::move(options));
}

AppDelegate::~AppDelegate()
{
    applicationWillTerminate();
    if (m_pointerWatch)
        Moppetry::BotAvatarPointer::shared().watchMotion(nullptr);
    delete m_statusItem;
    delete m_statusMenu;
    delete m_pet;
    delete m_window;
}

void AppDelegate::activateWindow(QWidget* window)
{
    if (!window)
        return;
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    if (window->windowHandle() && window->windowHandle()->isExposed()) {
        window->activateWindow();
        return;
    }
    // Not on screen yet: the toolkit would send the activation only once the window maps, which
    // can be after the person has gone on to another window, and it would then pull ours over
    // theirs. Activate once it shows, unless another window became active meanwhile.
    const std::optional<unsigned long> before = X11Window::activeWindow();
    QPointer<QWidget> guard(window);
    auto* poll = new QTimer(window);
    poll->setInterval(20);
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    connect(poll, &QTimer::timeout, window, [guard, poll, before, started] {
        if (!guard)
            return;
        const bool exposed = guard->windowHandle() && guard->windowHandle()->isExposed();
        if (!exposed && started->elapsed() < 5000)
            return;
        poll->stop();
        poll->deleteLater();
        if (exposed && X11Window::activeWindow() == before)
            guard->activateWindow();
    });
    poll->start();
}

bool AppDelegate::applicationDidFinishLaunching(Launch launch)
{
    if (m_demo) {
        if (const std::optional<QString> folder = m_views.renderFolder()) {
            if (!m_views.render) {
                std::fprintf(stderr, "Pemblit: this build cannot render previews.\n");
                return false;
            }
            m_views.render(*m_model, *folder);
            return false;
        }
    }
    if (!m_demo) {
        AppModel* model = m_model.get();
        m_updates = std::make_unique<Updates>(Updates::defaultFeed(), [model] { return model->busy(); });
    }

    // The desktop's reduce-motion setting reaches every avatar, orb and glow, now and as it changes.
    m_motionApplier = std::make_unique<ReduceMotionApplier>();

    m_window = new WorkspaceWindow;
    buildMenu();
    m_window->setWorkspace(m_views.workspace(*m_model, m_window));
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        m_window->move(available.center() - QPoint(m_window->width() / 2, m_window->height() / 2));
    }

    QPointer<AppDelegate> self(this);
    m_model->showWindow = [self] {
        if (self)
            activateWindow(self->m_window);
    };

    // The settings choose the theme and what the workspace shows first; the helper can wait.
    m_model->start(launch == Launch::paintFirst ? AppModel::Start::windowFirst : AppModel::Start::whole);
    followTheme();
    QApplication::setWindowIcon(defaultIcon());

    m_holdTimer = new QTimer(this);
    m_holdTimer->setTimerType(Qt::PreciseTimer);
    m_holdTimer->setInterval(holdPollMilliseconds);
    connect(m_holdTimer, &QTimer::timeout, this, &AppDelegate::checkHoldShortcut);
    // The first tick opens the keyboard; where it has events they take over from the ticks.
    m_holdTimer->start();

    if (launch == Launch::whole) {
        finishLaunching();
        activateWindow(m_window);
        return true;
    }
    // Nothing else is in the window's first frame: the rest follows it, or a moment later where the
    // window is not painted (covered, or not mapped yet).
    activateWindow(m_window);
    auto finish = [self] {
        if (self && !self->m_launched && !self->m_terminated)
            self->finishLaunching();
    };
    FirstPaint::watch(m_window, finish);
    m_model->after(paintWaitSeconds, finish);
    return true;
}

void AppDelegate::finishLaunching()
{
    m_launched = true;
    m_model->finishStart();
    m_motion = std::make_unique<DesktopMotion>();
    connect(m_motion.get(), &DesktopMotion::changed, m_motionApplier.get(), &ReduceMotionApplier::setReduce);
    createPetPanel();

    // Change notices arrive after the change, on the main loop; repeats are dropped.
    // Not on the microphone level, which changes neither the panel's size nor whether it shows.
    for (void (AppModel::*signal)() : AppModel::signalsButLevel())
        connect(m_model.get(), signal, this, [this] {
            updatePetSize();
            updatePetVisibility(false);
        }, Qt::QueuedConnection);
    Moppetry::BotAvatarPointer::shared().followsMouse = true;
    updatePetVisibility(true);
    connect(m_model.get(), &AppModel::penOnChanged, this, [this] { placeAbovePen(); }, Qt::QueuedConnection);
    QTimer::singleShot(0, this, [this] { placeAbovePen(); });

    connect(m_window, &WorkspaceWindow::closing, this, [this] { endWorkspaceHover(); });
    connect(m_window, &WorkspaceWindow::minimised, this, [this] { endWorkspaceHover(); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationHidden) {
            if (const auto hover = m_model->pendingHover())
                m_model->hoverPending(*hover, false);
        }
        if (state == Qt::ApplicationActive)
            m_model->becameActive();
        placeAbovePen();
    });

    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_statusMenu = makeStatusMenu(nullptr);
        m_statusItem = new QSystemTrayIcon(defaultIcon());
        m_statusItem->setToolTip(QStringLiteral("Pemblit"));
        m_statusItem->setContextMenu(m_statusMenu);
        connect(m_statusItem, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger)
                openFromMenu();
        });
        m_statusItem->show();
    }
    if (m_views.petIcons)
        m_petIcons = m_views.petIcons(*m_model, m_statusItem, m_demo);

    m_permissionTimer = new QTimer(this);
    m_permissionTimer->setInterval(permissionMilliseconds);
    connect(m_permissionTimer, &QTimer::timeout, this, [this] {
        m_model->refreshPermissions();
        // A compositor that came or went changes what the pet panel's window must be cut to.
        if (m_pet && m_pet->isVisible() && m_petBoundingShaped &&
            X11Window::translucencyShows() != !m_petBoundingRegion)
            schedulePetInputShape();
    });
    m_permissionTimer->start();
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            m_model->refreshPermissions();
    });
}

void AppDelegate::applicationWillTerminate()
{
    if (m_terminated)
        return;
    m_terminated = true;
    if (m_holdTimer)
        m_holdTimer->stop();
    if (m_keyEvents) {
        m_keyEvents->setEnabled(false);
        disconnect(QAbstractEventDispatcher::instance(), nullptr, this, nullptr);
    }
    if (m_permissionTimer)
        m_permissionTimer->stop();
    m_model->close();
}

void AppDelegate::reopen() { activateWindow(m_window); }

void AppDelegate::openFromMenu() { activateWindow(m_window); }

bool AppDelegate::settingsEnabled() const { return m_model->gate().isOpen; }

void AppDelegate::openSettingsFromMenu()
{
    if (!settingsEnabled())
        return;
    m_model->setSelectedTaskID(std::nullopt);
    m_model->setSettingsOpen(true);
    if (m_model->showWindow)
        m_model->showWindow();
}

void AppDelegate::showAbout()
{
    QMessageBox::about(m_window, QStringLiteral("About Pemblit"),
                       QStringLiteral("<b>Pemblit</b><p>Point at your app, mark it in red and say what should change.</p>"));
}

void AppDelegate::buildMenu()
{
    QMenuBar* bar = m_window->menuBar();
    bar->clear();
    QMenu* app = bar->addMenu(QStringLiteral("Pemblit"));
    app->addAction(QStringLiteral("About Pemblit"), this, [this] { showAbout(); });
    if (m_updates && m_updates->controller()) {
        UpdateController* controller = m_updates->controller();
        app->addAction(QStringLiteral("Check for Updates…"), this, [controller] { controller->checkForUpdates(); });
    }
    app->addSeparator();
    QAction* settings = app->addAction(QStringLiteral("Settings…"), this, [this] { openSettingsFromMenu(); });
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    settings->setEnabled(settingsEnabled());
    connect(m_model.get(), &AppModel::gateChanged, settings, [this, settings] { settings->setEnabled(settingsEnabled()); });
    app->addSeparator();
    QAction* quit = app->addAction(QStringLiteral("Quit Pemblit"), qApp, &QCoreApplication::quit);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    // The editing commands go to whichever text field has the focus.
    QMenu* edit = bar->addMenu(QStringLiteral("Edit"));
    const struct {
        const char* title;
        const char* slot;
        QKeySequence key;
    } commands[] = {
        {"Undo", "undo", QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {"Cut", "cut", QKeySequence(Qt::CTRL | Qt::Key_X)},
        {"Copy", "copy", QKeySequence(Qt::CTRL | Qt::Key_C)},
        {"Paste", "paste", QKeySequence(Qt::CTRL | Qt::Key_V)},
        {"Select All", "selectAll", QKeySequence(Qt::CTRL | Qt::Key_A)},
    };
    for (const auto& command : commands) {
        const QByteArray slot = command.slot;
        QAction* action = edit->addAction(QString::fromLatin1(command.title), this, [slot] {
            if (QWidget* focus = QApplication::focusWidget())
                QMetaObject::invokeMethod(focus, slot.constData());
        });
        action->setShortcut(command.key);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
}

QMenu* AppDelegate::makeStatusMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->addAction(QStringLiteral("Open Pemblit"), this, [this] { openFromMenu(); });
    QAction* settings = menu->addAction(QStringLiteral("Settings…"), this, [this] { openSettingsFromMenu(); });
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    settings->setEnabled(settingsEnabled());
    connect(m_model.get(), &AppModel::gateChanged, settings, [this, settings] { settings->setEnabled(settingsEnabled()); });
    if (m_updates && m_updates->controller()) {
        UpdateController* controller = m_updates->controller();
        menu->addAction(QStringLiteral("Check for Updates…"), this, [controller] { controller->checkForUpdates(); });
    }
    menu->addSeparator();
    QAction* quit = menu->addAction(QStringLiteral("Quit Pemblit"), qApp, &QCoreApplication::quit);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    return menu;
}

void AppDelegate::followTheme()
{
    auto apply = [this] {
        const Theme& theme = Palette::store().theme();
        if (m_window)
            m_window->setBackground(Palette::background());
        AppAppearance::apply(theme);
    };
    apply();
    connect(&Palette::store(), &ThemeStore::themeChanged, this, apply, Qt::QueuedConnection);
}

QSize AppDelegate::wantedPetSize()
{
    const int lines = m_model->listeningState() == ListeningState::off ? 0 : transcriptLinesWhileVoice;
    return PetPanelSizer::padded(m_views.petPanelSize(*m_model, lines));
}

void AppDelegate::createPetPanel()
{
    std::optional<QRect> visible;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        visible = screen->availableGeometry();
    const QSize content = m_views.petPanelSize(
        *m_model, m_model->listeningState() == ListeningState::off ? 0 : transcriptLinesWhileVoice);
    const QRect frame = PetPanelSizer::initialFrame(content, visible);

    m_pet = new PetPanel(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                      Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint);
    m_pet->setObjectName(QStringLiteral("PemblitPet"));
    m_pet->setWindowTitle(QStringLiteral("Pemblit Pet"));
    m_pet->setAttribute(Qt::WA_ShowWithoutActivating);
    m_pet->setAttribute(Qt::WA_TranslucentBackground);
    m_pet->setAttribute(Qt::WA_DeleteOnClose, false);
    m_pet->setGeometry(frame);
    // The content fills the panel and keeps the padding as its own clear margin, so the shadows
    // of its cards and pill fall into the padding instead of stopping at the content's edge.
    auto* layout = new QVBoxLayout(m_pet);
    layout->setContentsMargins(0, 0, 0, 0);
    // The content never sizes the panel; only the delegate does.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    m_petContent = m_views.petOverlay(*m_model, m_pet);
    m_petContent->setContentsMargins(PetPanelSizer::padding, PetPanelSizer::padding, PetPanelSizer::padding,
                                     PetPanelSizer::padding);
    layout->addWidget(m_petContent);
    new PetPartsWatcher(m_petContent, [this] { schedulePetInputShape(); });
    m_pet->installEventFilter(new PetPanelHandler(m_pet, [this]() -> QMenu* {
        if (m_statusItem)
            return nullptr;
        if (!m_statusMenu)
            m_statusMenu = makeStatusMenu(nullptr);
        return m_statusMenu;
    }));
    m_pet->winId();

    QPointer<PetPanel> pet = m_pet;
    PetPanelSizer::Panel panel;
    panel.frame = [pet] { return pet ? pet->geometry() : QRect(); };
    panel.setFrame = [pet](const QRect& rect) {
        if (!pet)
            return;
        pet->setGeometry(rect);
        // The content follows at once, so view and panel never show different sizes.
        if (pet->layout())
            pet->layout()->activate();
    };
    panel.visibleFrame = [pet]() -> std::optional<QRect> {
        QScreen* screen = pet && pet->screen() ? pet->screen() : QGuiApplication::primaryScreen();
        if (!screen)
            return std::nullopt;
        return screen->availableGeometry();
    };
    m_sizer = std::make_unique<PetPanelSizer>(panel);
    m_lastWantedSize = frame.size();
}

QRegion AppDelegate::petInputRegion() const
{
    if (!m_pet || !m_petContent)
        return {};
    QRegion region;
    for (QObject* child : m_petContent->children()) {
        auto* part = qobject_cast<QWidget*>(child);
        if (part && !part->isWindow() && part->isVisibleTo(m_petContent))
            region += part->geometry().translated(m_petContent->pos());
    }
    if (region.isEmpty())
        region = m_petContent->contentsRect().translated(m_petContent->pos());
    return region & m_pet->rect();
}

void AppDelegate::schedulePetInputShape()
{
    // Parts move in bursts (a layout pass, each frame of a glide): one update per turn of the loop.
    if (m_petShapePending)
        return;
    m_petShapePending = true;
    QPointer<AppDelegate> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        self->m_petShapePending = false;
        self->updatePetInputShape();
    });
}

QRegion AppDelegate::petVisibleRegion() const
{
    if (!m_pet || !m_petContent)
        return {};
    const qreal ratio = m_pet->devicePixelRatioF();
    QImage image(m_pet->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    m_petContent->render(&image, m_petContent->pos(), QRegion(), QWidget::DrawChildren);
    return OpaqueRegion::of(image);
}

void AppDelegate::updatePetInputShape()
{
    if (!m_pet)
        return;
    const QRegion region = petInputRegion();
    if (m_petInputRegion != region && X11Window::setInputShape(m_pet, region))
        m_petInputRegion = region;
    // Without a compositor that blends, the clear padding and the shadows would show black: the
    // window shows only its parts' opaque pixels then.
    std::optional<QRegion> bounding;
    if (!X11Window::translucencyShows())
        bounding = petVisibleRegion();
    if ((!m_petBoundingShaped || m_petBoundingRegion != bounding) && X11Window::setBoundingShape(m_pet, bounding)) {
        m_petBoundingRegion = bounding;
        m_petBoundingShaped = true;
    }
}

void AppDelegate::updatePetSize()
{
    if (!m_pet || !m_sizer)
        return;
    const QSize wanted = wantedPetSize();
    if (m_lastWantedSize == wanted)
        return;
    m_lastWantedSize = wanted;
    m_sizer->size(wanted);
}

void AppDelegate::updatePetVisibility(bool force)
{
    if (!m_pet)
        return;
    const bool visible = m_model->petVisibility().showsPanel();
    if (!force && m_lastVisible == visible)
        return;
    m_lastVisible = visible;
    if (visible) {
        X11Window::makeSticky(m_pet);
        m_pet->show();
        m_pet->raise();
        // A newly mapped window starts with X's full input shape.
        m_petInputRegion.reset();
        m_petBoundingShaped = false;
        updatePetInputShape();
    } else {
        m_pet->hide();
    }
}

void AppDelegate::placeAbovePen()
{
    // X has no window levels: stacking order keeps the pet, and the active window, above the ink.
    if (!m_model->penOn())
        return;
    if (m_window && m_window->isVisible() && QGuiApplication::applicationState() == Qt::ApplicationActive)
        m_window->raise();
    if (m_pet && m_pet->isVisible())
        m_pet->raise();
}

void AppDelegate::endWorkspaceHover()
{
    const auto hover = m_model->pendingHover();
    if (hover && !hover->onPet)
        m_model->hoverPending(*hover, false);
}

void AppDelegate::followInputEvents()
{
    if (!m_pointerWatch) {
        // The avatars read the pointer only once it has moved.
        m_pointerWatch = PointerMotionWatch::open(
            [] { Moppetry::BotAvatarPointer::shared().moved(); });
        if (PointerMotionWatch* watch = m_pointerWatch.get())
            Moppetry::BotAvatarPointer::shared().watchMotion([watch] { watch->arm(); });
    }
    const int keys = RecordingShortcut::eventSource();
    if (keys < 0)
        return;
    // The server says when a key or button changes: nothing polls.
    m_keyEvents = new QSocketNotifier(qintptr(keys), QSocketNotifier::Read, this);
    connect(m_keyEvents, &QSocketNotifier::activated, this, &AppDelegate::followKeyEvents);
    // Events read in along with a reply wait in the connection's queue, where the descriptor no
    // longer shows them; they are taken from the queue alone, without a read each time the
    // loop goes to sleep.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this, [this] {
        while (RecordingShortcut::takeEvents(false))
            checkHoldShortcut();
    });
}

void AppDelegate::checkHoldShortcut()
{
    if (!m_keyEvents && !m_triedKeyEvents) {
        m_triedKeyEvents = true;
        followInputEvents();
    }
    if (m_model->penOn() && RecordingShortcut::isKeyDown(escapeKey))
        m_model->setPen(false);
    RecordingShortcut::poll();
    bool held = !RecordingShortcut::paused() && RecordingShortcut::isHeld();
    bool demoHeld = false;
    if (!held) {
        if (const std::optional<double> until = m_model->demoPenUntil())
            held = demoHeld = m_model->now() < *until;
    }
    // The demo pen lets go on the clock, not on a key: the poll runs while it holds.
    if (m_keyEvents && m_holdTimer && !m_terminated && m_holdTimer->isActive() != demoHeld) {
        if (demoHeld)
            m_holdTimer->start();
        else
            m_holdTimer->stop();
    }
    if (held != m_shortcutHeld) {
        m_shortcutHeld = held;
        m_model->setPushToTalk(held);
    }
}

bool AppDelegate::polls() const
{
    return m_holdTimer && m_holdTimer->isActive();
}

void AppDelegate::followKeyEvents()
{
    while (RecordingShortcut::takeEvents())
        checkHoldShortcut();
}

} // namespace Pemblit
