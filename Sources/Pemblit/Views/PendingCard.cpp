/*
 * Draws a held-back task with its countdown and passes send, cancel and hover on to the model.
 * `setTask` replaces the shown task, asks for its pictures again and starts or stops the frame
 * timer. Each paint goes through `paintEvent`, which takes the card's body from the paint cache,
 * calls `paintCard` only when the cache key changed, and then draws the moving bar on top. The
 * height functions repeat the vertical steps of `paintCard`, so the two have to change together.
 */
#include "Pemblit/Views/PendingCard.h"

#include "Pemblit/Core/AppModel.h"
#include "Pemblit/Theme/Palette.h"
#include "Pemblit/Views/CircleButton.h"
#include "Pemblit/Views/GhostButtonStyle.h"
#include "Pemblit/Views/ImageCache.h"
#include "Pemblit/Views/PrimaryButtonStyle.h"
#include "Pemblit/Views/StyledButton.h"
#include "Pemblit/Views/Symbol.h"
#include "Pemblit/Views/ViewPaint.h"

#include "PemblitCore/JS/JSON.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QHelpEvent>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace Pemblit {

std::optional<double> PendingCard::frozenNow;

namespace {

QFont titleFont() { return ViewPaint::font(13, QFont::Medium); }
// Used for both measuring and painting the request; different fonts would wrap it at different
// places.
QFont requestFont(bool compact) { return ViewPaint::font(compact ? 12 : 13); }
QFont smallFont(QFont::Weight w = QFont::Normal) { return ViewPaint::font(10, w); }

} // namespace

PendingCard::PendingCard(AppModel& model, PetTask task, bool compact, QWidget* parent)
    : QWidget(parent), m_model(&model), m_task(std::move(task)), m_compact(compact)
{
    setAttribute(Qt::WA_Hover);
    // Just one pair of buttons is created and the other two pointers stay null, so code that
    // touches the buttons branches on `m_compact` first.
    if (m_compact) {
        m_cancelCircle = new CircleButton(QStringLiteral("xmark"), 28, 11, false, this);
        m_cancelCircle->setLabel(QStringLiteral("Cancel edit"));
        m_sendCircle = new CircleButton(QStringLiteral("checkmark"), 28, 11, true, this);
        m_sendCircle->setLabel(QStringLiteral("Send edit"));
    } else {
        m_cancel = new StyledButton(
            QStringLiteral("Cancel"), [](bool p, bool e) { return GhostButtonStyle{Palette::text(), false}.look(p, e); },
            this, QStringLiteral("xmark"));
        m_send = new StyledButton(
            QStringLiteral("Send"), [](bool p, bool e) { return PrimaryButtonStyle{}.look(p, e); }, this,
            QStringLiteral("checkmark"));
    }
    // Both handlers read `m_task.id` at the time of the click, so after `setTask` they act on the
    // new task. The guarded pointer turns them into no-ops once the model is gone.
    auto cancel = [this] {
        if (m_model)
            m_model->cancelPending(m_task.id);
    };
    auto send = [this] {
        if (m_model)
            m_model->approvePending(m_task.id);
    };
    // The cast gives both branches of the conditional a common pointer type; the two button
    // classes do not convert to each other.
    connect(m_compact ? static_cast<QAbstractButton*>(m_cancelCircle) : m_cancel, &QAbstractButton::clicked, this,
            cancel);
    connect(m_compact ? static_cast<QAbstractButton*>(m_sendCircle) : m_send, &QAbstractButton::clicked, this, send);

    // The label changes every quarter second; the bar wants every frame while it runs.
    m_tick = new QTimer(this);
    m_tick->setTimerType(Qt::PreciseTimer);
    m_tick->setInterval(16);
    connect(m_tick, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    updateTick();
    // Any finished picture triggers a repaint, whichever path it has. If it is not one of this
    // card's, the cache key stays the same and the kept body is copied again.
    connect(&ImageCache::shared(), &ImageCache::loaded, this, qOverload<>(&QWidget::update));
    askForPictures();
    ViewPaint::followTheme(this);
    setAccessibleName(titleText());
    placeButtons();
}

// Withdraws the hover only while the model still holds this task in this form, so a hover that
// another card has since reported is left alone.
PendingCard::~PendingCard()
{
    // A card that vanishes under the pointer must not leave its task paused.
    if (m_hovering && m_model && m_model->pendingHover() == PendingHover{m_task.id, m_compact})
        m_model->hoverPending(PendingHover{m_task.id, m_compact}, false);
}

// Follows the same order as `countdown`: a paused task stands still only when `sendsIn` gives its
// remaining time. Paused with just `sendsAt`, it is still computed from the clock and needs
// frames.
void PendingCard::updateTick()
{
    // Only a running countdown moves; a paused or unscheduled card needs no frames.
    const bool running = m_task.sendsAt.has_value() && !(m_task.paused.value_or(false) && m_task.sendsIn);
    // Starting an active timer would restart its interval, so frequent task updates could keep
    // pushing the next frame back.
    if (running && !m_tick->isActive())
        m_tick->start();
    else if (!running)
        m_tick->stop();
}

// Thumbnails and the screenshot count are painted, not child widgets, so their help texts are
// looked up here by position in `m_tips`.
bool PendingCard::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto help = static_cast<QHelpEvent*>(event);
        for (const auto& [area, text] : m_tips)
            if (area.contains(help->pos())) {
                QToolTip::showText(help->globalPos(), ViewPaint::plainToolTip(text), this);
                return true;
            }
        // Between the areas an earlier tip is taken down, and ignoring the event lets Qt offer it
        // to the parent widget.
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

void PendingCard::setTask(PetTask task)
{
    // An equal task stops here, so repeated updates neither read missing pictures again nor cause
    // a new layout.
    if (task == m_task)
        return;
    m_task = std::move(task);
    askForPictures();
    updateTick();
    setAccessibleName(titleText());
    // The number of request lines and the presence of marks can change the preferred height, so
    // the layout has to ask again.
    updateGeometry();
    update();
}

void PendingCard::askForPictures()
{
    if (!m_task.review)
        return;
    for (const auto& mark : m_task.review->marks)
        if (mark.imagePath)
            ImageCache::shared().ask(QString::fromStdString(*mark.imagePath));
}

// `frozenNow` wins even over the moment passed in. A paused task uses its stored `sendsIn`, which
// does not depend on the clock; otherwise the remainder is `sendsAt` minus now. With `sendsAt`
// 10000, now 8500 and the default delay, that is 1500 ms left of 3000.
std::optional<Countdown> PendingCard::countdown(double nowMs) const
{
    const double now = frozenNow.value_or(nowMs);
    const double length = m_model ? m_model->state().reviewDelay.value_or(defaultDelay) : defaultDelay;
    if (m_task.paused.value_or(false) && m_task.sendsIn)
        return Countdown(*m_task.sendsIn, length, true);
    if (!m_task.sendsAt)
        return std::nullopt;
    return Countdown(*m_task.sendsAt - now, length, false);
}

std::optional<Countdown> PendingCard::countdownNow() const { return countdown(m_model ? m_model->now() : 0); }

QString PendingCard::countdownText() const
{
    const std::optional<Countdown> c = countdownNow();
    if (!c)
        return {};
    if (c->paused)
        return QStringLiteral("Paused");
    return QStringLiteral("Sends in %1 s").arg(c->seconds);
}

// A fraction of 0.5 on a card 560 wide gives a bar of 280; without a countdown the width is 0.
double PendingCard::barWidth() const
{
    const std::optional<Countdown> c = countdownNow();
    return c ? width() * c->fraction : 0;
}

QString PendingCard::screenshotHelp() const
{
    const int64_t n = m_task.review ? m_task.review->screenshots : 0;
    // Only exactly one drops the plural, so a task without a review reads "0 screenshots".
    const bool one = m_task.review && m_task.review->screenshots == 1;
    return QStringLiteral("%1 screenshot%2").arg(n).arg(one ? "" : "s");
}

QString PendingCard::titleText() const { return QString::fromStdString(m_task.displayTitle()); }

// An absent or empty `source` falls back to the title, so the quotes do not stand around nothing
// when there is a title.
QString PendingCard::requestText() const
{
    const std::string& body = m_task.source && !m_task.source->empty() ? *m_task.source : m_task.title;
    return QStringLiteral("\u201C") + QString::fromStdString(body) + QStringLiteral("\u201D");
}

// The compact value equals the diameter of the round buttons; the full card follows the text
// button's own height.
double PendingCard::headerHeight() const { return m_compact ? 28 : (m_send ? m_send->sizeHint().height() : 32); }

// Compact reserves two lines even for a short request, which keeps its height steady. The full
// card takes one to three, and its font, width and line limit must match the wrapping in
// `paintCard`.
double PendingCard::requestHeight(double width) const
{
    const QFontMetricsF m(requestFont(m_compact));
    if (m_compact)
        return 2 * m.lineSpacing();
    // At least one line is counted, so an empty wrapping result still leaves a row.
    const int lines = std::max<qsizetype>(1, ViewPaint::wrapped(requestText(), requestFont(false), width, 3).size());
    return lines * m.lineSpacing();
}

// Adds the rows in painting order: header, request, marks, footer. A compact card with marks has
// no footer row, because the count and countdown stand beside its thumbnails.
int PendingCard::heightForWidth(int width) const
{
    const double inner = width - 2 * inset();
    double h = inset() + headerHeight() + rowSpacing() + requestHeight(inner - indent());
    const bool marks = m_task.review && !m_task.review->marks.empty();
    const double small = QFontMetricsF(smallFont()).lineSpacing();
    if (marks)
        h += rowSpacing() + (m_compact ? 38 + 3 + small : 84 + 5 + 2 * small);
    if (!(m_compact && marks))
        h += rowSpacing() + small;
    // Rounded up so a fractional line height does not cut into the bottom inset.
    return int(std::ceil(h + inset()));
}

QSize PendingCard::sizeHint() const
{
    // Compact cards do not offer height for width, so the hint itself has to make room for the
    // marks.
    if (m_compact)
        return {320, int(m_task.review && !m_task.review->marks.empty() ? 150 : 110)};
    return {560, heightForWidth(560)};
}

void PendingCard::resizeEvent(QResizeEvent*) { placeButtons(); }

// Places the buttons from the right edge inwards, send outermost. A compact card 320 wide has its
// right limit at 308, so send starts at 280 and cancel at 242.
void PendingCard::placeButtons()
{
    const double right = width() - inset();
    const double top = inset();
    if (m_compact) {
        m_sendCircle->move(int(right - 28), int(top));
        m_cancelCircle->move(int(right - 28 - 10 - 28), int(top));
    } else {
        const QSize s = m_send->sizeHint(), c = m_cancel->sizeHint();
        m_send->setGeometry(int(right - s.width()), int(top), s.width(), s.height());
        m_cancel->setGeometry(int(right - s.width() - 10 - c.width()), int(top), c.width(), c.height());
    }
}

// Reports each change once: a repeated enter or leave does not reach the model.
void PendingCard::setHovering(bool hovering)
{
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    if (m_model)
        m_model->hoverPending(PendingHover{m_task.id, m_compact}, hovering);
}

void PendingCard::enterEvent(QEnterEvent*) { setHovering(true); }
void PendingCard::leaveEvent(QEvent*) { setHovering(false); }

void PendingCard::paintThumbnail(QPainter& p, const QRectF& rect, const std::optional<std::string>& imagePath)
{
    // The clip set below replaces the caller's, which `paintCard` has set to the card's shape; the
    // matching restore brings it back.
    p.save();
    const QPainterPath shape = ViewPaint::continuous(rect, 5);
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::background());
    p.drawPath(shape);
    std::optional<QImage> image;
    // The first request starts decoding and the pencil stands in meanwhile. The repaint after
    // `loaded` comes back here with the picture.
    if (imagePath)
        image = ImageCache::shared().image(QString::fromStdString(*imagePath));
    if (image) {
        p.setClipPath(shape);
        // Fill the frame and crop the overflow, keeping the picture's proportions.
        const QSizeF fill = QSizeF(image->size()).scaled(rect.size(), Qt::KeepAspectRatioByExpanding);
        // Centred, so both sides lose the same amount. A 1200 by 600 picture in a 62 by 38 frame
        // scales to 76 by 38, and 7 is cut off at the left and at the right.
        const QRectF target(rect.center().x() - fill.width() / 2, rect.center().y() - fill.height() / 2, fill.width(),
                            fill.height());
        p.drawImage(target, *image);
        p.setClipping(false);
    } else {
        Symbol::paint(p, QStringLiteral("pencil"), rect, 12, Palette::tertiary());
    }
    ViewPaint::strokeInside(p, rect, 5, ViewPaint::hairline());
    p.restore();
}

void PendingCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // All but the bar changes at most once a second: that part is kept as a picture.
    QString key = QString::fromStdString(pemblit::JSON::stringifyUTF8(m_task.toJSON())) + '|' + countdownText() +
                  (m_compact ? "|c" : "|f");
    // The picture states belong in the key: when one goes from loading to ready, neither the task
    // nor the label need change, and the kept body would go on showing the pencil.
    if (m_task.review)
        for (const auto& mark : m_task.review->marks)
            if (mark.imagePath)
                key += QString::number(int(ImageCache::shared().status(QString::fromStdString(*mark.imagePath))));
    // Size, pixel ratio and theme are not in this key because the cache compares them itself.
    m_cache.draw(painter, *this, key, [this](QPainter& p) { paintCard(p); });
    if (showsCountdown()) {
        const QRectF card(rect());
        // The bar follows the card's rounded bottom: the bottom strip of the shape, cut at its width.
        if (m_stripSize != size()) {
            // Intersecting paths is too much work for every frame, so the strip is rebuilt only
            // when the size differs from the last one used.
            QPainterPath strip;
            strip.addRect(QRectF(0, card.height() - 3, card.width(), 3));
            m_strip = ViewPaint::continuous(card, 12).intersected(strip);
            m_stripSize = size();
        }
        painter.save();
        // The strip always spans the full width; this clip alone shortens it, so the rounded left
        // corner stays as the bar shrinks.
        painter.setClipRect(QRectF(0, card.height() - 3, barWidth(), 3));
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::accent());
        painter.drawPath(m_strip);
        painter.restore();
    }
    // The border goes over the bar, once.
    ViewPaint::strokeInside(painter, QRectF(rect()), 12, ViewPaint::outline());
}

// Runs only when the cache needs a new picture, so whatever it draws must depend on the key built
// in `paintEvent` or on what the cache compares. `y` moves down row by row, in step with
// `heightForWidth`.
void PendingCard::paintCard(QPainter& p)
{
    // The help areas are rebuilt together with the picture; repaints served from the cache keep
    // both, so they continue to match.
    m_tips.clear();
    const QRectF card(rect());
    const QPainterPath shape = ViewPaint::continuous(card, 12);
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::surface());
    p.drawPath(shape);
    p.setClipPath(shape);

    const double in = inset();
    const double inner = card.width() - 2 * in;
    double y = in;
    // Header: pause symbol, title, then the buttons (children) at the right.
    const double header = headerHeight();
    Symbol::paint(p, QStringLiteral("pause.circle"), QRectF(in, y + (header - 19) / 2, 19, 19), 15,
                  Palette::secondary());
    const double buttons = m_compact ? 28 + 10 + 28 : m_send->width() + 10 + m_cancel->width();
    p.setFont(titleFont());
    p.setPen(Palette::text());
    const double titleLeft = in + 19 + 10;
    // The title gets what the symbol, buttons and gaps leave: 195 on a compact card 320 wide. The
    // lower bound keeps the width from going negative on a very narrow card.
    ViewPaint::elided(p, QRectF(titleLeft, y, std::max(0.0, inner - 19 - 10 - buttons - 6), header),
                      titleText(), Qt::AlignLeft | Qt::AlignVCenter);
    y += header + rowSpacing();

    // The request.
    const QFont rf = requestFont(m_compact);
    p.setFont(rf);
    p.setPen(Palette::secondary());
    const double rw = inner - indent();
    const QStringList lines = ViewPaint::wrapped(requestText(), rf, rw, m_compact ? 2 : 3);
    const double lh = QFontMetricsF(rf).lineSpacing();
    for (int i = 0; i < lines.size(); ++i)
        p.drawText(QRectF(in + indent(), y + i * lh, rw, lh), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   lines[i]);
    // Advances by the reserved height, not the lines drawn, so a one-line compact request still
    // leaves the marks where the height was planned.
    y += requestHeight(rw) + rowSpacing();

    const QFontMetricsF small(smallFont());
    auto screenshotCount = [&](const QRectF& area, Qt::Alignment align) {
        const int64_t n = m_task.review ? m_task.review->screenshots : 0;
        QFont f = smallFont();
        f.setStyleHint(QFont::Monospace);
        p.setFont(f);
        p.setPen(Palette::tertiary());
        const QString text = QString::number(n);
        const double w = 12 + 3 + QFontMetricsF(f).horizontalAdvance(text);
        // Right alignment only shifts the starting point; symbol and number are then laid out from
        // the left, and the help area covers just their width.
        const double x = align & Qt::AlignRight ? area.right() - w : area.left();
        m_tips.push_back({QRectF(x, area.top(), w, area.height()), screenshotHelp()});
        Symbol::paint(p, QStringLiteral("photo"), QRectF(x, area.center().y() - 6, 12, 12), 11, Palette::tertiary());
        p.drawText(QRectF(x + 15, area.top(), w - 15, area.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
    };
    auto countdownLabel = [&](const QRectF& area) {
        p.setFont(smallFont(QFont::Medium));
        p.setPen(Palette::secondary());
        p.drawText(area, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, countdownText());
    };

    const bool marks = m_task.review && !m_task.review->marks.empty();
    if (marks) {
        const auto& list = m_task.review->marks;
        if (m_compact) {
            double x = in;
            // Five marks give three thumbnails and "+2" after them.
            const size_t shown = std::min<size_t>(3, list.size());
            for (size_t i = 0; i < shown; ++i) {
                paintThumbnail(p, QRectF(x, y, 62, 38), list[i].imagePath);
                // The caption has room only for number and shape, so the heading goes into the
                // help text, which covers thumbnail and caption.
                m_tips.push_back({QRectF(x, y, 62, 38 + 3 + small.lineSpacing()), QString::fromStdString(list[i].heading)});
                p.setFont(smallFont());
                p.setPen(Palette::tertiary());
                ViewPaint::elided(p, QRectF(x, y + 38 + 3, 62, small.lineSpacing()),
                                  QString::number(list[i].number) + " " + QString::fromStdString(list[i].shape),
                                  Qt::AlignLeft | Qt::AlignVCenter);
                x += 62 + 6;
            }
            const double bottom = y + 38 + 3 + small.lineSpacing();
            if (list.size() > 3) {
                p.setFont(smallFont(QFont::Medium));
                p.setPen(Palette::tertiary());
                p.drawText(QRectF(x, bottom - 2 - small.lineSpacing(), 40, small.lineSpacing()),
                           Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("+%1").arg(list.size() - 3));
            }
            // Countdown and screenshot count stand at the right of the marks, bottom-aligned.
            const QRectF column(in, bottom - 2 * small.lineSpacing() - 4, inner, 2 * small.lineSpacing() + 4);
            if (showsCountdown())
                countdownLabel(QRectF(column.left(), column.top(), column.width(), small.lineSpacing()));
            screenshotCount(QRectF(column.left(), column.bottom() - small.lineSpacing(), column.width(),
                                   small.lineSpacing()),
                            Qt::AlignRight);
        } else {
            // The indent of 29 is the header symbol's 19 plus its gap of 10, which lines the marks
            // up with the title.
            double x = in + indent();
            for (const auto& mark : list) {
                paintThumbnail(p, QRectF(x, y, 150, 84), mark.imagePath);
                p.setFont(smallFont());
                p.setPen(Palette::secondary());
                const QStringList heading = ViewPaint::wrapped(QString::fromStdString(mark.heading), smallFont(), 150, 2);
                for (int i = 0; i < heading.size(); ++i)
                    p.drawText(QRectF(x, y + 84 + 5 + i * small.lineSpacing(), 150, small.lineSpacing()),
                               Qt::AlignLeft | Qt::AlignVCenter, heading[i]);
                x += 150 + 10;
            }
            // Two heading lines are counted even when a heading needs one, as in `heightForWidth`.
            y += 84 + 5 + 2 * small.lineSpacing() + rowSpacing();
        }
    }
    if (!(m_compact && marks)) {
        // Count and countdown share this one row, the first at its left end and the second at its
        // right.
        const QRectF footer(in + indent(), y, inner - indent(), small.lineSpacing());
        screenshotCount(footer, Qt::AlignLeft);
        if (showsCountdown())
            countdownLabel(footer);
    }

    p.setClipping(false);
}

} // namespace Pemblit
