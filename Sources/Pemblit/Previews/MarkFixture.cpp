#include "Pemblit/Previews/MarkFixture.h"

#include "Pemblit/Views/ViewPaint.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QUuid>

#include <cmath>
#include <numbers>

namespace Pemblit::PreviewRenderer {

namespace {

QFont eyebrowFont() { return ViewPaint::font(13, QFont::DemiBold); }

QColor black(double opacity) { return QColor::fromRgbF(0, 0, 0, float(opacity)); }

// 25 points from a to b, both ends included.
std::vector<QPointF> line(QPointF a, QPointF b)
{
    std::vector<QPointF> points;
    for (int k = 0; k <= 24; ++k)
        points.push_back(a + (b - a) * (k / 24.0));
    return points;
}

// One line of text whose top edge is at `top`; gives the top of the next line.
double textLine(QPainter& p, const QString& text, const QFont& font, const QColor& color, double left, double top)
{
    const QFontMetricsF metrics(font);
    p.setFont(font);
    p.setPen(color);
    p.drawText(QPointF(left, top + metrics.ascent()), text);
    return top + metrics.height();
}

// Text wrapped at word boundaries to `width`, from `top`; gives the top of what follows.
double textBlock(QPainter& p, const QString& text, const QFont& font, const QColor& color, double left, double top,
                 double width)
{
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    const QRectF box = QFontMetricsF(font).boundingRect(QRectF(left, top, width, 1000), flags, text);
    p.setFont(font);
    p.setPen(color);
    p.drawText(QRectF(left, top, width, box.height()), flags, text);
    return top + box.height();
}

} // namespace

const std::vector<QString>& MarkFixture::cardTitles()
{
    static const std::vector<QString> titles{QStringLiteral("A home for loose ends."),
                                             QStringLiteral("One thing at a time."),
                                             QStringLiteral("See how far you've come.")};
    return titles;
}

MarkFixture::MarkFixture(QWidget* parent) : QWidget(parent) { setFixedSize(pageSize.toSize()); }

double MarkFixture::eyebrowWidth(const QString& text) { return QFontMetricsF(eyebrowFont()).horizontalAdvance(text); }

void MarkFixture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.fillRect(QRectF(QPointF(0, 0), pageSize), QColor::fromRgbF(0.97f, 0.95f, 0.91f, 1));

    // Eyebrow: 400 wide, centred on (260, 48), text from its leading edge.
    {
        const QFontMetricsF m(eyebrowFont());
        textLine(p, QString::fromUtf8(eyebrow), eyebrowFont(), black(0.7), 260 - 200, 48 - m.height() / 2);
    }
    // Headline at its own size, centred on (380, 110).
    {
        const QFont font = ViewPaint::font(34, QFont::Bold);
        const QFontMetricsF m(font);
        const QString text = QString::fromUtf8(headline);
        textLine(p, text, font, Qt::black, 380 - m.horizontalAdvance(text) / 2, 110 - m.height() / 2);
    }
    // Button: a green capsule of 200 × 48 centred on (220, 228).
    {
        const QRectF capsule(220 - 100, 228 - 24, 200, 48);
        ViewPaint::fillContinuous(p, capsule, 24, QColor::fromRgbF(0.16f, 0.45f, 0.30f, 1));
        const QFont font = ViewPaint::font(17, QFont::DemiBold);
        const QFontMetricsF m(font);
        const QString text = QString::fromUtf8(button);
        textLine(p, text, font, Qt::white, capsule.center().x() - m.horizontalAdvance(text) / 2,
                 capsule.center().y() - m.height() / 2);
    }
    // Cards of 220 × 120 centred on (135 + 245 i, 380): number, title, line, 16 points in.
    for (size_t i = 0; i < cardTitles().size(); ++i) {
        const QRectF card(135 + 245.0 * double(i) - 110, 380 - 60, 220, 120);
        ViewPaint::fillContinuous(p, card, 10, Qt::white);
        // Content wider than the card wraps, as in a fixed frame; what runs past its foot is cut.
        p.save();
        p.setClipPath(ViewPaint::continuous(card, 10));
        const double left = card.left() + 16, width = card.width() - 32;
        double top = card.top() + 16;
        top = textBlock(p, QStringLiteral("0%1").arg(i + 1), ViewPaint::font(11, QFont::DemiBold), black(0.5), left, top,
                        width) + 8;
        top = textBlock(p, cardTitles()[i], ViewPaint::font(16, QFont::DemiBold), Qt::black, left, top, width) + 8;
        textBlock(p, QString::fromUtf8(cardLine), ViewPaint::font(13), black(0.6), left, top, width);
        p.restore();
    }
}

QImage MarkFixture::screen()
{
    MarkFixture page;
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.ensurePolished();
    QImage image((pageSize * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter p(&image);
    if (!p.isActive())
        return {};
    page.render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    p.end();
    return image;
}

std::vector<std::vector<QPointF>> MarkFixture::strokePoints(int number)
{
    constexpr double pi = std::numbers::pi;
    switch (number) {
    case 1: { // a loop around the button, a little more than one turn
        std::vector<QPointF> points;
        for (int i = 0; i <= 52; ++i) {
            const double theta = i / 46.0 * 2 * pi - 2.4;
            points.emplace_back(220 + (126 + 0.3 * i) * std::cos(theta), 228 + (44 + 0.15 * i) * std::sin(theta));
        }
        return {points};
    }
    case 2: { // a slightly wavy line under the third card's title
        std::vector<QPointF> points;
        for (int k = 0; k <= 25; ++k) {
            const double t = k * 0.04;
            points.emplace_back(517 + 200 * t, 373 + 2 * std::sin(8 * t));
        }
        return {points};
    }
    case 3: // through "LITTLE" of the eyebrow, one point past each side
        return {line({60 + eyebrowWidth(QStringLiteral("A ")) - 1, 48},
                     {60 + eyebrowWidth(QStringLiteral("A LITTLE")) + 1, 48})};
    case 4: // a cross over the middle card's last line
        return {line({284, 384}, {410, 402}), line({284, 402}, {410, 384})};
    case 5: // an arrow from the first card to the button
        return {line({110, 345}, {190, 262}),
                {{174.73269887555193, 266.7863886569549}, {190, 262}, {185.77864917491866, 277.43308774068186}}};
    default:
        return {};
    }
}

std::vector<InkStroke> MarkFixture::strokes(int number)
{
    std::vector<InkStroke> out;
    for (std::vector<QPointF>& points : strokePoints(number)) {
        InkStroke s;
        s.id = QUuid::createUuid();
        s.request = QStringLiteral("demo");
        s.number = number;
        s.displayID = 0;
        s.display = display();
        s.points = std::move(points);
        s.startedAt = 0;
        s.endedAt = 1;
        s.capturedAt = 1;
        s.released = false;
        out.push_back(std::move(s));
    }
    return out;
}

} // namespace Pemblit::PreviewRenderer
