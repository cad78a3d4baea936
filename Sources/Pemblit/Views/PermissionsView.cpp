/*
 * Builds the permission screen once, in the constructor, and afterwards only rewrites texts,
 * visibility and the checkbox from the model in refresh(). Model changes and clicks on the action
 * button both end in refresh(), so what is on screen is derived again each time rather than
 * patched step by step. The action button has two roles, asking and opening settings, and asked()
 * decides both its label and its effect. The settings opener is one function shared by all
 * instances, while the rest of the state belongs to the model.
 */
#include "Pemblit/Views/PermissionsView.h"

#include "Pemblit/Core/AppModel.h"
#include "Pemblit/Theme/Palette.h"
#include "Pemblit/Views/GhostButtonStyle.h"
#include "Pemblit/Views/PrimaryButtonStyle.h"
#include "Pemblit/Views/StyledButton.h"
#include "Pemblit/Views/Symbol.h"
#include "Pemblit/Views/ViewPaint.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QVBoxLayout>

#include <algorithm>

#if PEMBLIT_VIEWS_AVATAR
// Complete before the avatar header, whose inline accessor needs it.
#include "Moppetry/BotAvatarStage.h"
#include "Moppetry/BotAvatar.h"
#endif

namespace Pemblit {

namespace {

// One function object for the whole process, created on first use. It is returned by reference so
// that the setter can assign through it; while it is empty, the click handler falls back to the
// desktop's settings program.
std::function<void()>& settingsOpener()
{
    static std::function<void()> opener;
    return opener;
}

// The row's state icon: a filled check when allowed, an empty circle otherwise.
class StateIcon : public QWidget {
public:
    explicit StateIcon(QWidget* parent) : QWidget(parent) { setFixedSize(16, 16); }
    // A plain field: writing it repaints nothing, so refresh() follows it with update().
    bool open = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        Symbol::paint(p, open ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"), QRectF(rect()), 16,
                      open ? Palette::accent() : Palette::tertiary());
    }
};

// The permission row's card on the surface colour.
class Card : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        ViewPaint::fillContinuous(p, QRectF(rect()), 16, Palette::surface());
        // Stroked after the fill, which would otherwise paint over the hairline.
        ViewPaint::strokeInside(p, QRectF(rect()), 16, ViewPaint::hairline());
    }
};

} // namespace

// Applies to views that already exist too, since the opener is looked up at each click. Passing an
// empty function brings the fallback command back.
void PermissionsView::setSettingsOpener(std::function<void()> opener) { settingsOpener() = std::move(opener); }

// The model is held through a QPointer, so it may be destroyed before the view; the handlers and
// refresh() test it before use.
PermissionsView::PermissionsView(AppModel& model, QWidget* parent) : QWidget(parent), m_model(&model)
{
    auto outer = new QVBoxLayout(this);
    outer->setContentsMargins(32, 32, 32, 32);
    outer->addStretch(1);
    m_column = new QWidget(this);
    m_column->setMaximumWidth(520);
    auto column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
#if PEMBLIT_VIEWS_AVATAR
    {
        Moppetry::BotAvatarSettings s;
        s.type = model.pet();
        s.size = 64;
        s.interactive = false;
        auto holder = new QWidget(m_column);
        holder->setFixedSize(64, 64);
        auto avatar = new Moppetry::BotAvatar(s, holder);
        avatar->moveSquareTo(QPoint(0, 0));
        avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_presence = holder;
        column->addWidget(holder, 0, Qt::AlignHCenter);
    }
#endif
    column->addSpacing(18);
    QFont titleFont = ViewPaint::font(22, QFont::DemiBold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.4);
    // Created empty, like the subtitle and the state text: refresh() at the end of the constructor
    // fills them in.
    m_title = ViewPaint::label(QString(), titleFont, m_column, true, Palette::text());
    m_title->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_title);
    column->addSpacing(6);
    m_subtitle = ViewPaint::label(QString(), ViewPaint::font(13), m_column, true, Palette::secondary());
    m_subtitle->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_subtitle);
    column->addSpacing(24);

    m_card = new Card(m_column);
    auto rows = new QVBoxLayout(m_card);
    rows->setContentsMargins(16, 16, 16, 16);
    rows->setSpacing(12);
    auto line = new QHBoxLayout;
    line->setSpacing(12);
    auto icon = new StateIcon(m_card);
    // The member is a plain QWidget pointer because StateIcon is local to this file. refresh()
    // casts it back without a check, so nothing but a StateIcon may be stored here.
    m_icon = icon;
    line->addWidget(icon, 0, Qt::AlignVCenter);
    auto texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(ViewPaint::label(QStringLiteral("Screen & System Audio Recording"),
                                      ViewPaint::font(13, QFont::DemiBold), m_card, true, Palette::text()));
    m_state = ViewPaint::label(QString(), ViewPaint::font(12), m_card, true, Palette::secondary());
    texts->addWidget(m_state);
    line->addLayout(texts, 1);
    m_action = new StyledButton(QStringLiteral("Allow"), [](bool p, bool e) { return PrimaryButtonStyle{}.look(p, e); },
                                m_card);
    line->addWidget(m_action, 0, Qt::AlignVCenter);
    rows->addLayout(line);
    m_reopenLine = new QWidget(m_card);
    auto reopen = new QHBoxLayout(m_reopenLine);
    // 28 is the icon's 16 plus the row spacing of 12, which lines this text up with the
    // permission's name above. The session help below uses the same indent; change them together.
    reopen->setContentsMargins(28, 0, 0, 0);
    reopen->setSpacing(12);
    reopen->addWidget(ViewPaint::label(QStringLiteral("Allowed it already? Linux applies it once Pemblit reopens."),
                                       ViewPaint::font(12), m_reopenLine, true, Palette::secondary()),
                      1);
    m_reopen = new StyledButton(QStringLiteral("Quit & Reopen"),
                                [](bool p, bool e) { return GhostButtonStyle{Palette::text(), false}.look(p, e); },
                                m_reopenLine);
    reopen->addWidget(m_reopen, 0, Qt::AlignVCenter);
    rows->addWidget(m_reopenLine);
    // Under Wayland nothing can be allowed: say what to do instead.
    m_session = ViewPaint::label(
        QStringLiteral("Screen capture and the push-to-talk keys need an X11 session. Log out, and at the login screen "
                       "pick your name, then choose an X11 session (such as “GNOME on Xorg” or “Plasma (X11)”) with "
                       "the gear or session button in a corner of the screen before you enter your password."),
        ViewPaint::font(12), m_card, true, Palette::secondary());
    m_session->setContentsMargins(28, 0, 0, 0);
    rows->addWidget(m_session);
    column->addWidget(m_card);

    m_usage = new QCheckBox(QStringLiteral("Share anonymous usage data"), m_column);
    m_usage->setFont(ViewPaint::font(12));
    m_usage->setContentsMargins(16, 16, 16, 0);
    column->addSpacing(16);
    column->addWidget(m_usage);
    // Centred between stretches, not by alignment, so that wrapped texts get the height they need.
    auto centred = new QHBoxLayout;
    // The column has a fixed width from resizeEvent(), so equal stretches on both sides share what
    // is left over.
    centred->addStretch(1);
    centred->addWidget(m_column);
    centred->addStretch(1);
    outer->addLayout(centred);
    outer->addStretch(1);

    // asked() is read before the request, so one click either asks or opens settings, not both.
    // While it is false the button reads "Allow" and requests; once it is true the button reads
    // "Open System Settings" and a click goes to the opener or the fallback program.
    connect(m_action, &QAbstractButton::clicked, this, [this] {
        if (!m_model)
            return;
        if (!asked()) {
            // There is no grant dialog to raise on X11: asking is checking again.
            m_model->requestPermission();
        } else if (settingsOpener()) {
            settingsOpener()();
        } else {
            // The desktop's own settings program; a fixed command, never built from data.
            if (!QProcess::startDetached(QStringLiteral("gnome-control-center"), {QStringLiteral("privacy")}))
                m_model->setLocalError("Couldn’t open your desktop’s privacy settings. Open them from the system menu.");
        }
        // Brings the label and the reopen line up to date in the same click, whichever branch ran.
        refresh();
    });
    connect(m_reopen, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->relaunch();
    });
    connect(m_usage, &QCheckBox::toggled, this, [this](bool on) {
        // The comparison drops a toggle that matches the model already, so only a real change is
        // written.
        if (m_model && m_model->shareUsage() != on)
            m_model->setShareUsage(on);
    });
    // Connected after all widgets exist, since refresh() uses them without null checks.
    model.onChangeButLevel(this, &PermissionsView::refresh);
    ViewPaint::followTheme(this);
    refresh();
}

// False also when the model is gone.
bool PermissionsView::asked() const { return m_model && m_model->gate().asked; }

// Three outcomes. Gate open: "Allowed", with button, reopen line and session help hidden. Gate
// closed under Wayland: only the session help shows, as neither button could achieve anything
// there. Gate closed otherwise: the button shows, and the reopen line joins it once the permission
// was asked for.
void PermissionsView::refresh()
{
    if (!m_model)
        return;
    const bool open = m_model->gate().isOpen;
    // An open gate wins: the session type matters only while capture is not allowed.
    const bool wayland = !open && m_model->needsX11Session();
    m_title->setText(wayland ? QStringLiteral("Pemblit needs an X11 session")
                             : QStringLiteral("Allow screen recording to start"));
    m_subtitle->setText(wayland ? QStringLiteral("This Wayland session doesn’t let it see the screen.")
                                : QStringLiteral("Pemblit needs it before you can add a project."));
    static_cast<StateIcon*>(m_icon)->open = open;
    m_icon->update();
    const QString state = open ? QStringLiteral("Allowed")
                               : (wayland ? QStringLiteral("Not available under Wayland") : QStringLiteral("Not allowed"));
    // The icon is only painted, so assistive technology gets the state as its name.
    m_icon->setAccessibleName(state);
    m_state->setText(state);
    m_session->setVisible(wayland);
    m_action->setVisible(!open && !wayland);
    m_action->setText(asked() ? QStringLiteral("Open System Settings") : QStringLiteral("Allow"));
    m_action->setAccessibleName(m_action->text());
    // The two labels differ in width; the layout is told to ask for the button's size again.
    m_action->updateGeometry();
    m_reopenLine->setVisible(asked() && !open && !wayland);
    m_usage->setVisible(m_model->onboarding());
    // Blocks signals until the function returns. Without it setChecked() would emit toggled and
    // the model's own value would come back as if the person had chosen it.
    QSignalBlocker block(m_usage);
    m_usage->setChecked(m_model->shareUsage());
}

// 64 is the outer layout's left and right margin of 32 each. A window 400 wide gives a column of
// 336, one 800 wide gives 520, and one narrower than 64 gives 0 rather than a negative width.
void PermissionsView::resizeEvent(QResizeEvent*)
{
    // As wide as the window allows, up to 520 points.
    m_column->setFixedWidth(std::max(0, std::min(520, width() - 64)));
}

void PermissionsView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Palette::background());
}

} // namespace Pemblit
