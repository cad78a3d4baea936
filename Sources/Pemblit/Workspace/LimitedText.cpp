/*
 * Wraps text to a limited number of lines and paints them. The size hints, shownLines() and
 * paintEvent() all go through layout() with the same settings, so the height asked for fits the
 * lines drawn. Nothing is cached: each call wraps the text again.
 */
#include "Pemblit/Workspace/LimitedText.h"

#include "Pemblit/Views/ViewPaint.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace Pemblit {

LimitedText::Layout LimitedText::layout(const QString& text, const QFont& font, double width, int maxLines,
                                        double spacing)
{
    Layout out;
    const QFontMetricsF metrics(font);
    out.lineHeight = metrics.lineSpacing();
    if (text.isEmpty() || width <= 0 || maxLines <= 0)
        return out;
    out.lines = ViewPaint::wrapped(text, font, width, maxLines);
    const auto n = double(out.lines.size());
    // Spacing counts between lines only: three lines of 15 with spacing 4 take 3 * 15 + 2 * 4 =
    // 53.
    out.height = n * out.lineHeight + std::max(0.0, n - 1) * spacing;
    return out;
}

LimitedText::LimitedText(int maxLines, double spacing, QWidget* parent)
    : QWidget(parent), m_maxLines(maxLines), m_spacing(spacing)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void LimitedText::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void LimitedText::setTextFont(const QFont& font)
{
    if (font == m_font)
        return;
    m_font = font;
    updateGeometry();
    update();
}

void LimitedText::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    // Colour does not affect wrapping, so no updateGeometry() is needed here.
    update();
}

int LimitedText::heightForWidth(int width) const
{
    // Rounded up so that a fractional height, say 52.3, gets 53 and the last line keeps its bottom
    // edge.
    return int(std::ceil(layout(m_text, m_font, width, m_maxLines, m_spacing).height));
}

QSize LimitedText::sizeHint() const
{
    // Until the widget has a width, 300 serves as the width to wrap at.
    const int w = width() > 0 ? width() : 300;
    return {w, heightForWidth(w)};
}

void LimitedText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(m_font);
    p.setPen(m_color);
    const Layout shown = layout(m_text, m_font, width(), m_maxLines, m_spacing);
    const double ascent = QFontMetricsF(m_font).ascent();
    double y = 0;
    for (const QString& line : shown.lines) {
        // This drawText() takes the baseline, so the ascent is added to the line's top.
        p.drawText(QPointF(0, y + ascent), line);
        y += shown.lineHeight + m_spacing;
    }
}

} // namespace Pemblit
