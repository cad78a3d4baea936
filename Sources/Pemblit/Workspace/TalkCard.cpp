/*
 * Shows a model's listening state, transcript and talk controls, and fades the status line when
 * that state changes. Changes of the model and the theme lead to refresh(), which compares the
 * wanted status with the one shown, keeps the old look and starts the fade. While it runs, the
 * frame timer repaints the status widget, which asks statusLayers() for the mix at that moment.
 * All of them take the time from the model's clock, so they agree on how far the fade has come.
 */
#include "Pemblit/Workspace/TalkCard.h"

#include "Pemblit/Core/AppModel.h"
#include "Pemblit/Presence/Presence.h"
#include "Pemblit/Theme/Palette.h"
#include "Pemblit/Views/PenButtonStyle.h"
#include "Pemblit/Views/PetOverlay.h"
#include "Pemblit/Views/PrimaryButtonStyle.h"
#include "Pemblit/Views/StyledButton.h"
#include "Pemblit/Views/ViewPaint.h"
#include "Pemblit/Workspace/FrameTimer.h"
#include "Pemblit/Workspace/LimitedText.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace Pemblit {

namespace {

// Holds no text itself: a paint asks the card for its layers, so an update() is all that a change
// of status needs. The card is its parent, so the plain pointer stays valid.
class StatusText : public QWidget {
public:
    explicit StatusText(TalkCard* card) : QWidget(card), m_card(card)
    {
        // Rounded up, so that a fractional line height does not cut the glyphs.
        setFixedHeight(int(std::ceil(QFontMetricsF(ViewPaint::font(13, QFont::DemiBold)).height())));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setFont(ViewPaint::font(13, QFont::DemiBold));
        for (const TalkCard::StatusLayer& layer : m_card->statusLayers()) {
            p.setOpacity(layer.opacity);
            p.setPen(layer.color);
            ViewPaint::elided(p, QRectF(rect()), layer.text, Qt::AlignLeft | Qt::AlignVCenter);
        }
    }

private:
    TalkCard* m_card;
};

} // namespace

TalkCard::TalkCard(AppModel& model, QWidget* parent) : QWidget(parent), m_model(&model)
{
    // Asks for a repaint before testing the fade, so that the frame on which it ends is drawn as
    // well. The result tells whether the fade still runs; without a model it is false. m_status is
    // created further down, so the timer must not be started before that.
    m_frames = new FrameTimer(this, [this] {
        m_status->update();
        return m_model && m_statusFade.running(m_model->now());
    });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 20, 20, 20);
    row->setSpacing(22);
    // The slot keeps the pet's place in the row, 16 points shorter than the pet; the pet itself
    // belongs to the card so that it can overhang the slot (and its canvas the square).
    auto* slot = new QWidget(this);
    slot->setFixedSize(72, 56);
    row->addWidget(slot, 0, Qt::AlignTop);
    auto* presence = new Presence(model, 72, true, this);
    // The slot spans 20 to 76 from the card's top, and the 72-point square placed at 12 spans 12
    // to 84. It overhangs by 8 points at both ends; a change to the margins or the slot must be
    // repeated here.
    presence->moveSquareTo(QPoint(20, 20 - 8));
    // Keeps the pet beneath its siblings where its canvas reaches over them.
    presence->lower();

    auto* column = new QVBoxLayout;
    column->setSpacing(10);
    column->setContentsMargins(0, 0, 0, 0);
    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(8);
    m_status = new StatusText(this);
    statusRow->addWidget(m_status, 1);
    statusRow->addSpacing(8);
    m_pen = new StyledButton(QStringLiteral("Pen"), [this](bool p, bool e) {
        return PenButtonStyle{m_model && m_model->penOn()}.look(p, e);
    }, this, QStringLiteral("pencil"));
    connect(m_pen, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->setPen(!m_model->penOn());
    });
    statusRow->addWidget(m_pen);
    m_talk = new StyledButton(QStringLiteral("Start"), [](bool p, bool e) { return PrimaryButtonStyle{}.look(p, e); },
                              this, QStringLiteral("record.circle"));
    connect(m_talk, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            PetOverlay::talk(*m_model);
    });
    statusRow->addWidget(m_talk);
    column->addLayout(statusRow);
    // At most three whole lines, 2 points apart.
    m_transcript = new LimitedText(3, 2, this);
    column->addWidget(m_transcript);
    column->addStretch(1);
    auto* holder = new QWidget(this);
    holder->setLayout(column);
    holder->setMinimumHeight(100);
    row->addWidget(holder, 1, Qt::AlignTop);

    model.onChangeButLevel(this, &TalkCard::refresh);
    connect(&Palette::store(), &ThemeStore::themeChanged, this, &TalkCard::refresh);
    // Nothing has been shown yet, so this first call takes the present status without a fade.
    refresh();
}

QString TalkCard::statusText() const
{
    return m_model && m_model->listeningState() != ListeningState::off ? QStringLiteral("Listening to you")
                                                                        : QStringLiteral("Ready when you are");
}

// Connecting has the same words and colour as listening and differs only in its opacity of 0.45.
// The step between the two is therefore a change of opacity alone.
TalkCard::StatusLayer TalkCard::statusTarget() const
{
    const ListeningState state = m_model ? m_model->listeningState() : ListeningState::off;
    return {statusText(), state != ListeningState::off ? Palette::text() : Palette::secondary(),
            state == ListeningState::connecting ? 0.45 : 1.0};
}

std::vector<TalkCard::StatusLayer> TalkCard::statusLayers() const
{
    if (!m_statusShown)
        return {statusTarget()};
    // Without the model there is no clock, and the fade counts as finished.
    const double k = m_model ? m_statusFade.value(m_model->now()) : 1.0;
    // A finished fade, or a first status with nothing before it, needs one layer only.
    if (k >= 1 || !m_statusBefore)
        return {*m_statusShown};
    const StatusLayer& a = *m_statusBefore;
    const StatusLayer& b = *m_statusShown;
    if (a.text == b.text) {
        // The same words: their colour and opacity move.
        const auto mix = [k](double x, double y) { return x + (y - x) * k; };
        const QColor color = QColor::fromRgbF(float(mix(a.color.redF(), b.color.redF())),
                                              float(mix(a.color.greenF(), b.color.greenF())),
                                              float(mix(a.color.blueF(), b.color.blueF())),
                                              float(mix(a.color.alphaF(), b.color.alphaF())));
        // Halfway from connecting to listening, k = 0.5 gives 0.45 + 0.55 * 0.5 = 0.725.
        return {{b.text, color, mix(a.opacity, b.opacity)}};
    }
    // Other words: the old text fades out while the new one fades in.
    return {{a.text, a.color, a.opacity * (1 - k)}, {b.text, b.color, b.opacity * k}};
}

// The last layer is the newer text, so while two texts cross this is the opacity of the one coming
// in. statusLayers() returns at least one layer on every path, which back() needs.
double TalkCard::statusOpacity() const { return statusLayers().back().opacity; }

bool TalkCard::transcriptIsPartial() const { return m_model && !m_model->state().partial.empty(); }

QString TalkCard::transcriptText() const
{
    if (!m_model)
        return {};
    const std::string& partial = m_model->state().partial;
    // While listening before any words have come, this returns the empty partial, and refresh()
    // hides the line. The hint is thus left for when listening is off and no partial remains.
    if (!partial.empty() || m_model->listeningState() != ListeningState::off)
        return QString::fromStdString(partial);
    return "Hold " + QString::fromStdString(m_model->talkShortcut().glyphs()) + " to talk";
}

void TalkCard::refresh()
{
    if (!m_model)
        return;
    const bool live = m_model->listeningState() != ListeningState::off;
    const StatusLayer target = statusTarget();
    // Colour is left out of the comparison on purpose: a theme change alters it alone and must not
    // start a fade. Every change of look between listening states shows in the text or the
    // opacity.
    const bool changed = !m_statusShown || m_statusShown->text != target.text ||
                         m_statusShown->opacity != target.opacity;
    if (changed) {
        // A card nobody sees yet takes the new look at once.
        const bool fade = m_statusShown && isVisible();
        // Steps of one change (connecting ends, then listening starts) fade from the look before the first.
        const bool sameInstant = m_statusBefore && m_statusFade.running(m_model->now()) &&
                                 m_statusFade.value(m_model->now()) == 0;
        // Off, connecting and listening within one instant: the second change finds the fade still
        // at 0 and keeps the off look as its start. Otherwise the line would fade from a
        // connecting look that was never drawn. The old look must be saved before m_statusShown is
        // overwritten.
        if (!sameInstant)
            m_statusBefore = m_statusShown;
        m_statusShown = target;
        // For a hidden card, 1 also ends a fade still under way, so statusLayers() gives the new
        // look straight away.
        m_statusFade.set(fade ? 0 : 1);
        if (fade) {
            m_statusFade.to(1, m_model->now());
            m_frames->start();
        }
    } else {
        // This branch is reached only with m_statusShown set, since an empty one counts as
        // changed.
        m_statusShown->color = target.color; // a theme change
    }
    m_status->update();
    // The pen is offered while listening, except during a push-to-talk request. Without any
    // request it counts as not push-to-talk.
    const bool pushToTalk = m_model->voiceRequest() && m_model->voiceRequest()->pushToTalk;
    m_pen->setVisible(live && !pushToTalk);
    m_pen->setToolTip(m_model->penOn() ? QStringLiteral("Stop drawing") : QStringLiteral("Draw on screen"));
    m_pen->setAccessibleDescription(m_model->penOn() ? QStringLiteral("On") : QStringLiteral("Off"));
    // The pen's style reads penOn() when it is drawn, so a change of the pen needs this repaint.
    m_pen->update();
    m_talk->setText(live ? QStringLiteral("Stop") : QStringLiteral("Start"));
    m_talk->setSymbol(live ? QStringLiteral("stop.fill") : QStringLiteral("record.circle"));
    m_talk->setAccessibleName(m_talk->text());

    const QString text = transcriptText();
    const bool partial = transcriptIsPartial();
    QFont font = ViewPaint::font(partial ? 16 : 13);
    // Live words are set larger and slightly tighter; the hint keeps normal spacing.
    font.setLetterSpacing(QFont::AbsoluteSpacing, partial ? -0.2 : 0);
    m_transcript->setTextFont(font);
    m_transcript->setColor(partial ? Palette::text() : Palette::tertiary());
    m_transcript->setText(text);
    m_transcript->setVisible(!text.isEmpty());
    update();
}

void TalkCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The avatar animates over the card: its surface is drawn once per size and theme.
    m_cache.draw(painter, *this, QString(), [this](QPainter& p) { ViewPaint::card(p, QRectF(rect()), 16); });
}

} // namespace Pemblit
