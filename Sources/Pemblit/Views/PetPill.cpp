/*
 * Turns the model's state into a 64-high row of pet, status and buttons, with the live transcript
 * beneath. refresh() is where changes come in: it copies the model's state into the child widgets
 * and members, has layoutRow() place the row, and asks for a repaint if the transcript changed.
 * Clicks go the other way, to the model's window callback or to PetOverlay::talk(). The glow pulls
 * its level and motion through callbacks instead of being told. No model signal is connected to
 * refresh() here, so the owner has to call it after a change.
 */
#include "Pemblit/Views/PetPill.h"

#include "Pemblit/Core/AppModel.h"
#include "Pemblit/Theme/Palette.h"
#include "Pemblit/Views/CircleButton.h"
#include "Pemblit/Views/PenButton.h"
#include "Pemblit/Views/PetOverlay.h"
#include "Pemblit/Views/TextButton.h"
#include "Pemblit/Views/ViewPaint.h"

#include <QContextMenuEvent>
#include <QGraphicsOpacityEffect>
#include <QMenu>
#include <QPainter>
#include <QTextOption>

#if PEMBLIT_VIEWS_GLOW
#include "Glimmet/VoiceGlow.h"
#include "Glimmet/VoiceGlowOverlay.h"
#endif
#if PEMBLIT_VIEWS_PRESENCE
#include "Pemblit/Presence/GlowBeam.h"
#include "Pemblit/Presence/Presence.h"
#endif

namespace Pemblit {

namespace {

constexpr double presenceSize = 36;

// Does nothing when the model is gone or has no showWindow callback, so callers can pass m_model
// unchecked.
void openWindow(AppModel* model)
{
    if (model && model->showWindow)
        model->showWindow();
}

} // namespace

// The model is held through a QPointer, which turns null if the model is destroyed first. The
// callbacks set up here can run after that, so they test it on each call.
PetPill::PetPill(AppModel& model, bool showsGlow, QWidget* parent) : QWidget(parent), m_model(&model), m_showsGlow(showsGlow)
{
#if PEMBLIT_VIEWS_PRESENCE
    // The presence's settings, not the library's defaults: no idle jumps, which kept this pet
    // awake between moments.
    m_presence = new Presence(model, presenceSize, true, this);
#endif
    m_status = new TextButton(QString(), ViewPaint::font(12, QFont::Medium), Palette::secondary(), this);
    m_status->setElideMode(Qt::ElideMiddle);
    m_status->setMinimumScale(0.85);
    m_status->setToolTip(QStringLiteral("Open Pemblit"));
    m_status->setAccessibleName(QStringLiteral("Open Pemblit"));
    connect(m_status, &QAbstractButton::clicked, this, [this] { openWindow(m_model); });
    m_pen = new PenButton(model, 40, this);
    m_talk = new CircleButton(QStringLiteral("record.circle"), 40, 18, true, this);
    connect(m_talk, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            PetOverlay::talk(*m_model);
    });
#if PEMBLIT_VIEWS_PRESENCE && PEMBLIT_VIEWS_GLOW
    // The beam gets no parent, so the destructor deletes it. Without the glow it stays null.
    m_beam = new GlowBeam;
    Glimmet::VoiceGlow::Settings glow;
    glow.type = Glimmet::VoiceGlowType::pill;
    glow.level = 0;
    // The glow asks for the level itself, so a new level needs no refresh(). It gets 0 while
    // listening is off or once the model is gone.
    glow.levelProvider = [this] {
        return m_model && m_model->listeningState() != ListeningState::off ? m_model->level() : 0.0;
    };
    glow.motion = [this] { return m_beam->motion(m_model && m_model->state().editsRunning()); };
    glow.active = false;
    glow.colorVariant = Glimmet::VoiceGlowColorVariant::colorful;
    glow.theme = ViewPaint::dark() ? Glimmet::VoiceGlowTheme::dark : Glimmet::VoiceGlowTheme::light;
    glow.cornerRadius = 32;
    auto voiceGlow = new Glimmet::VoiceGlow(glow, nullptr, this);
    // layoutRow() raises the glow over the whole pill; without this attribute it would take the
    // clicks meant for the buttons beneath.
    voiceGlow->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_glow = voiceGlow;
#endif
    ViewPaint::followTheme(this);
    // Comes last because refresh() uses the status and both buttons without null checks.
    refresh();
}

PetPill::~PetPill() { delete m_beam; }

QString PetPill::statusText() const
{
    if (!m_model)
        return {};
    return QString::fromStdString(PetOverlay::status(*m_model, m_model->state().editsRunning()));
}

void PetPill::refresh()
{
    // With the model gone the pill keeps what it last showed.
    if (!m_model)
        return;
    AppModel& model = *m_model;
    const bool editing = model.state().editsRunning();
    // Two listening states are in play: this one, which PetOverlay derives with the editing state,
    // drives the status and the glow, while `live` below asks the model directly and drives the
    // talk button.
    const ListeningState listening = PetOverlay::listening(model, editing);
    const bool talk = PetOverlay::showsTalkButton(model, editing);
    const bool handsFree = PetOverlay::handsFree(model);
    m_active = editing || listening != ListeningState::off;
    m_connecting = listening == ListeningState::connecting;

    const QString status = statusText();
    m_status->setText(status);
    m_status->setAccessibleDescription(status);
    m_status->setTextFont(ViewPaint::font(12, m_active ? QFont::DemiBold : QFont::Medium));
    m_status->setColor(ViewPaint::alpha(m_active ? Palette::text() : Palette::secondary(), m_connecting ? 0.45 : 1));

    // Visibility has to be settled before layoutRow() runs, since that gives room only to buttons
    // that are not hidden.
    m_pen->setVisible(handsFree);
    m_talk->setVisible(talk);
    const bool live = model.listeningState() != ListeningState::off;
    m_talk->setSymbol(live ? QStringLiteral("stop.fill") : QStringLiteral("record.circle"), live ? 16 : 18);
    QString help, label;
    // A closed gate wins over the listening state, so the help offers to open Pemblit even while
    // the model is live.
    if (!model.gate().isOpen) {
        help = label = QStringLiteral("Open Pemblit");
    } else if (live) {
        help = label = QStringLiteral("Stop listening");
    } else {
        help = QStringLiteral("Keep listening, or hold ") + QString::fromStdString(model.talkShortcut().glyphs()) +
               QStringLiteral(" to talk");
        label = QStringLiteral("Start listening");
    }
    m_talk->setToolTip(ViewPaint::plainToolTip(help));
    m_talk->setAccessibleName(label);
    const int buttons = (handsFree ? 1 : 0) + (talk ? 1 : 0);
    // Depends on how many buttons share the row, and must be set before layoutRow() reads it.
    m_statusWidth = PetOverlay::statusWidth(buttons);

    // Kept for the comparison at the end, which spares the pill a repaint when the transcript
    // stayed the same.
    const QString shownTranscript = m_transcript;
    const int shownLines = m_lines;
    const std::optional<std::string> transcript = model.petTranscript();
    // An empty transcript counts as none. The laid-out text is what gets painted; assistive tools
    // get the whole transcript.
    if (transcript && !transcript->empty()) {
        const PetOverlay::Transcript layout = PetOverlay::transcript(*transcript);
        m_transcript = QString::fromStdString(layout.text);
        m_lines = layout.lines;
        setAccessibleDescription(QStringLiteral("Live transcription: ") + QString::fromStdString(*transcript));
    } else {
        m_transcript.clear();
        m_lines = 0;
        setAccessibleDescription(QString());
    }
#if PEMBLIT_VIEWS_PRESENCE && PEMBLIT_VIEWS_GLOW
    if (auto glow = qobject_cast<Glimmet::VoiceGlow*>(m_glow)) {
        m_glowActive = m_showsGlow && (listening != ListeningState::off || editing);
        // Each setting redraws the glow: only what changed is set.
        if (glow->settings().active != m_glowActive)
            glow->setActive(m_glowActive);
        const auto theme = ViewPaint::dark() ? Glimmet::VoiceGlowTheme::dark : Glimmet::VoiceGlowTheme::light;
        if (glow->settings().theme != theme)
            glow->setTheme(theme);
        if (auto overlay = glow->findChild<Glimmet::VoiceGlowOverlay*>()) {
            // An effect only while it dims: at full opacity the glow draws straight, which is
            // cheaper and also what grabs and renders of the panel show.
            if (m_connecting) {
                auto effect = qobject_cast<QGraphicsOpacityEffect*>(overlay->graphicsEffect());
                if (!effect) {
                    effect = new QGraphicsOpacityEffect(overlay);
                    overlay->setGraphicsEffect(effect);
                }
                effect->setOpacity(0.45);
            } else if (overlay->graphicsEffect()) {
                // Passing null also deletes the old effect, so the next connecting phase creates a
                // new one.
                overlay->setGraphicsEffect(nullptr);
            }
        }
    }
#endif
    layoutRow();
    // The pill paints only its outline and the transcript; its parts repaint themselves.
    if (m_transcript != shownTranscript || m_lines != shownLines)
        update();
}

void PetPill::resizeEvent(QResizeEvent*) { layoutRow(); }

void PetPill::layoutRow()
{
    // isVisibleTo() ignores whether the pill itself is on screen, so a layout made before the
    // first show already counts the right buttons.
    const bool trailing = (m_pen && m_pen->isVisibleTo(this)) || (m_talk && m_talk->isVisibleTo(this));
    const double left = 14;
    const double rowHeight = 64;
    double x = left;
#if PEMBLIT_VIEWS_PRESENCE
    if (m_presence)
        m_presence->moveSquareTo(QPoint(int(x), int((rowHeight - presenceSize) / 2)));
#endif
    // 14 + 36 + 12 puts the status at x 62, which is also the transcript's left edge in
    // paintPill(); change both together. The pet's space is kept even in builds without it.
    x += presenceSize + 12;
    const QSize s = m_status->sizeHint();
    m_status->setGeometry(int(x), int((rowHeight - s.height()) / 2), int(m_statusWidth), s.height());
    // With a status width of 100 the first button lands at 62 + 100 + 6 = 168 and a second one at
    // 214. A hidden pen leaves no gap, as the talk button then takes the first place.
    x += m_statusWidth + (trailing ? 6 : 0);
    for (QWidget* b : {static_cast<QWidget*>(m_pen), static_cast<QWidget*>(m_talk)}) {
        if (!b->isVisibleTo(this))
            continue;
        b->move(int(x), int((rowHeight - 40) / 2));
        x += 40 + 6;
    }
    if (m_glow)
        m_glow->setGeometry(rect());
    if (m_glow)
        m_glow->raise();
}

void PetPill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Outline and transcript change only with the transcript.
    m_cache.draw(painter, *this, m_transcript, [this](QPainter& p) { paintPill(p); });
}

void PetPill::paintPill(QPainter& p)
{
    const QRectF r(rect());
    // The fill and shadow are drawn by the panel behind the pill; here the outline and the text.
    ViewPaint::strokeInside(p, r, 32, ViewPaint::outline());
    if (m_lines > 0 && !m_transcript.isEmpty()) {
        p.setFont(PetOverlay::transcriptFont());
        p.setPen(Palette::text());
        const double lh = PetOverlay::transcriptLineHeight();
        QTextOption option(Qt::AlignLeft | Qt::AlignTop);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        // Three lines at most: the rest is cut by the frame.
        p.save();
        // The text starts at y 56, just below the buttons, which end at 12 + 40 = 52. The clip is
        // set between save() and restore() so that it does not affect later drawing with this
        // painter.
        p.setClipRect(QRectF(62, 56, 152, lh * PetOverlay::maxTranscriptLines));
        p.drawText(QRectF(62, 56, 152, lh * PetOverlay::maxTranscriptLines), m_transcript, option);
        p.restore();
    }
}

void PetPill::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* open = menu.addAction(QStringLiteral("Open Pemblit"));
    // exec() returns null when the menu is dismissed, which never equals the action. It runs its
    // own event loop, so m_model is read only afterwards.
    if (menu.exec(event->globalPos()) == open)
        openWindow(m_model);
}

} // namespace Pemblit
