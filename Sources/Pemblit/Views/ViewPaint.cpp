/*
 * Supplies the views with fonts, theme colours, shapes, shadows, fitted text and common widget
 * settings. Colours are read from Palette at the time of the call, so painting code that asks
 * again on each repaint follows the theme, while a colour copied into a widget's palette stays
 * until it is set again. Cards are composed from a continuous fill and a line inside its edge. The
 * one changing state kept between calls is the cache of blurred shadow masks, which a mutex
 * guards.
 */
#include "Pemblit/Views/ViewPaint.h"

#include "Pemblit/Theme/AppFont.h"
#include "Pemblit/Theme/Palette.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QAbstractScrollArea>
#include <QLabel>
#include <QLayout>
#include <QMutex>
#include <QPainter>
#include <QTextLayout>
#include <QScrollBar>
#include <QTextDocument>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Pemblit {

namespace {

// The shipped family has a book and a bold face. Medium is drawn by the book face and demibold by
// the bold one anyway; asked for by that face's own weight, such text shares the face's font engine
// and glyphs instead of setting up another engine for the same glyphs.
QFont::Weight shippedFaceWeight(QFont::Weight weight)
{
    if (weight == QFont::Medium)
        return QFont::Normal;
    if (weight == QFont::DemiBold)
        return QFont::Bold;
    return weight;
}

} // namespace

QFont ViewPaint::font(double points, QFont::Weight weight)
{
    QFont f(AppFont::family());
    // Whole pixels only: 12.5 becomes 13. A pixel size keeps text independent of the screen's
    // reported DPI.
    f.setPixelSize(int(std::lround(points)));
    f.setWeight(shippedFaceWeight(weight));
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QFont ViewPaint::mono(double points, QFont::Weight weight)
{
    QFont f(AppFont::monoFamily());
    f.setPixelSize(int(std::lround(points)));
    f.setWeight(weight);
    f.setStyleHint(QFont::Monospace);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QColor ViewPaint::alpha(QColor color, double opacity)
{
    // Multiplies the alpha the colour already has: half-transparent at opacity 0.5 gives 0.25.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

bool ViewPaint::dark() { return Palette::store().theme().dark; }

QColor ViewPaint::hairline() { return alpha(Palette::text(), dark() ? 0.07 : 0.09); }

QColor ViewPaint::outline() { return alpha(Palette::text(), dark() ? 0.13 : 0.17); }

QColor ViewPaint::tint(StatusTint tint)
{
    switch (tint) {
    case StatusTint::accent:
        return Palette::accent();
    case StatusTint::error:
        return Palette::error();
    case StatusTint::secondary:
        break;
    }
    return Palette::secondary();
}

QPainterPath ViewPaint::continuous(const QRectF& rect, double radius)
{
    QPainterPath path;
    // Half the shorter side is the largest radius that fits; zero or less gives a plain rectangle.
    const double r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    if (r <= 0) {
        path.addRect(rect);
        return path;
    }
    // Each corner spans 1.28 r along the sides and bends through two cubic pieces, so the
    // curvature grows from the straight edge instead of jumping as a circular arc does.
    const double e = std::min(r * 1.28, std::min(rect.width(), rect.height()) / 2);
    // Share of e by which each control point lies from its end of the curve towards the corner. In
    // a 100 x 40 rectangle with radius 10, e is 12.8, so the top right curve leaves the side at x
    // 87.2 with its first control point at 94.24. With radius 20, e is held at 20 instead of 25.6,
    // so neighbouring corners meet without overlapping.
    const double k = 0.55;
    const QPointF tl = rect.topLeft(), tr = rect.topRight(), br = rect.bottomRight(), bl = rect.bottomLeft();
    path.moveTo(tl.x() + e, tl.y());
    path.lineTo(tr.x() - e, tr.y());
    path.cubicTo(tr.x() - e + e * k, tr.y(), tr.x(), tr.y() + e - e * k, tr.x(), tr.y() + e);
    path.lineTo(br.x(), br.y() - e);
    path.cubicTo(br.x(), br.y() - e + e * k, br.x() - e + e * k, br.y(), br.x() - e, br.y());
    path.lineTo(bl.x() + e, bl.y());
    path.cubicTo(bl.x() + e - e * k, bl.y(), bl.x(), bl.y() - e + e * k, bl.x(), bl.y() - e);
    path.lineTo(tl.x(), tl.y() + e);
    path.cubicTo(tl.x(), tl.y() + e - e * k, tl.x() + e - e * k, tl.y(), tl.x() + e, tl.y());
    path.closeSubpath();
    return path;
}

QPainterPath ViewPaint::capsule(const QRectF& rect)
{
    QPainterPath path;
    // A 60 x 20 rectangle gets ends of radius 10; a square becomes a circle.
    const double r = std::min(rect.width(), rect.height()) / 2;
    path.addRoundedRect(rect, r, r);
    return path;
}

void ViewPaint::strokeInside(QPainter& painter, const QRectF& rect, double radius, const QColor& color)
{
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, 1));
    // A pen of width 1 covers half a unit on both sides of its path, so the inset of 0.5 puts the
    // line's outer edge exactly on the rectangle.
    const QRectF inner = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    // Decided on the outer rectangle: at height 40, radius 20 takes the capsule, while radius 12
    // takes continuous corners of 11.5, reduced by the inset to stay parallel to the edge.
    if (radius >= std::min(rect.width(), rect.height()) / 2)
        painter.drawPath(capsule(inner));
    else
        painter.drawPath(continuous(inner, std::max(0.0, radius - 0.5)));
    painter.restore();
}

namespace {

// Three box blurs of the alpha channel approximate a gaussian of the given radius. The alpha is
// taken out once, row by row, blurred in a plain buffer and put back row by row.
void blurAlpha(QImage& image, int radius)
{
    // Expects four bytes per pixel with alpha in the last one. Colour bytes are left alone, so the
    // image must be black: in a premultiplied format, zero colour stays valid whatever the alpha
    // becomes.
    if (radius <= 0)
        return;
    const int w = image.width(), h = image.height();
    std::vector<uchar> alpha(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const uchar* row = image.constScanLine(y);
        uchar* out = alpha.data() + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x)
            out[x] = row[x * 4 + 3];
    }
    // Results wait here until a row or column is done, because the sliding sum still has to
    // subtract unblurred values behind it.
    std::vector<int> line(size_t(std::max(w, h)));
    auto pass = [&](bool horizontal) {
        const int outer = horizontal ? h : w, inner = horizontal ? w : h;
        const size_t step = horizontal ? 1 : size_t(w);
        for (int o = 0; o < outer; ++o) {
            uchar* first = alpha.data() + (horizontal ? size_t(o) * size_t(w) : size_t(o));
            auto at = [&](int i) -> uchar& { return first[size_t(i) * step]; };
            // The window slides by adding the pixel that enters and subtracting the one that
            // leaves. Pixels outside count as 0 but the divisor stays 2 * radius + 1, so edges
            // fade: with radius 1, the alphas 0, 90, 0 become 30, 30, 30.
            int sum = 0;
            for (int i = -radius; i <= radius; ++i)
                sum += i >= 0 && i < inner ? at(i) : 0;
            for (int i = 0; i < inner; ++i) {
                line[size_t(i)] = sum / (2 * radius + 1);
                const int out = i - radius, in = i + radius + 1;
                sum += (in < inner ? at(in) : 0) - (out >= 0 ? at(out) : 0);
            }
            for (int i = 0; i < inner; ++i)
                at(i) = uchar(line[size_t(i)]);
        }
    };
    // Three rounds spread the alpha by at most three times the radius in each direction, which the
    // caller's margin has to hold.
    for (int k = 0; k < 3; ++k) {
        pass(true);
        pass(false);
    }
    for (int y = 0; y < h; ++y) {
        uchar* row = image.scanLine(y);
        const uchar* in = alpha.data() + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x)
            row[x * 4 + 3] = in[x];
    }
}

// What tells one mask from another, rounded to integers so that equality is exact. Position, fill
// and dy are left out because they are applied when the mask is drawn, so cards of different
// colours can share one.
struct ShadowKey {
    int w, h, radius, corner, ratio, opacity;
    bool operator==(const ShadowKey&) const = default;
};

size_t qHash(const ShadowKey& k, size_t seed = 0)
{
    // The global scope is named because this overload hides Qt's own for int. Collisions cost only
    // time, since equality decides.
    return ::qHash(k.w, seed) ^ ::qHash(k.h * 31 + k.radius * 7 + k.corner * 131 + k.ratio + k.opacity * 7919, seed);
}

} // namespace

void ViewPaint::shadowed(QPainter& painter, const QPainterPath& shape, const QColor& fill, double opacity,
                         double radius, double dy)
{
    // Pen and brush change below; restoring them leaves the caller's painter as it was.
    painter.save();
    painter.setPen(Qt::NoPen);
    const QRectF bounds = shape.boundingRect();
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The blurred mask is made once per size and reused: panels repaint every frame. Icons are
    // drawn on worker threads too.
    static QHash<ShadowKey, QImage> cache;
    // Held for the lookup and the insertion, not while blurring, so a slow mask doesn't stall
    // other threads. Two threads may then make the same mask, and the later insertion simply
    // replaces the earlier.
    static QMutex cacheLock;
    // Room for the blur on every side. The defaults at ratio 2 blur by 6 pixels and spread up to
    // 18, within a margin of 12 units or 24 pixels.
    const int margin = int(std::ceil(radius * 2));
    // The outline's points tell shapes of one size apart (a pill and a card, say).
    double outline = 0;
    // Measured from the bounds' corner, so moving a shape keeps its key; the weights by index make
    // the order of the points count.
    for (int i = 0; i < shape.elementCount(); ++i)
        outline += (shape.elementAt(i).x - bounds.left()) * (i % 7 + 1) + (shape.elementAt(i).y - bounds.top()) * (i % 5 + 3);
    const ShadowKey key{int(std::lround(bounds.width())), int(std::lround(bounds.height())), int(radius),
                        int(std::lround(outline * 16)) ^ shape.elementCount(),
                        int(std::lround(ratio * 100)),
                        int(std::lround(opacity * 1000))};
    QImage mask;
    {
        QMutexLocker hold(&cacheLock);
        mask = cache.value(key);
    }
    // A shape without area gets no mask and so no shadow.
    if (mask.isNull() && bounds.width() > 0 && bounds.height() > 0) {
        // A 100 x 40 shape with margin 12 at ratio 2 needs 248 x 128 pixels.
        const QSize pixels = ((bounds.size() + QSizeF(2 * margin, 2 * margin)) * ratio).toSize();
        mask = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        mask.fill(Qt::transparent);
        {
            // This scope ends the painter before the blur reads and writes the pixels directly.
            QPainter mp(&mask);
            mp.setRenderHint(QPainter::Antialiasing);
            mp.scale(ratio, ratio);
            // Puts the shape's top left at (margin, margin) wherever it lies; drawing the mask
            // below takes the same margin off again.
            mp.translate(margin - bounds.left(), margin - bounds.top());
            mp.setPen(Qt::NoPen);
            // The opacity is baked in, so drawing the mask is a plain blend.
            mp.setBrush(QColor(0, 0, 0, int(std::lround(255 * std::clamp(opacity, 0.0, 1.0)))));
            mp.drawPath(shape);
        }
        blurAlpha(mask, int(std::lround(radius * ratio / 2)));
        // Set only now: the painter above already scales by the ratio, and an image carrying it
        // earlier would be scaled twice.
        mask.setDevicePixelRatio(ratio);
        QMutexLocker hold(&cacheLock);
        // A size that animates adds a mask per step, so the cache is emptied once it passes 64.
        // Copies in use elsewhere stay valid, as QImage shares its data by reference count.
        if (cache.size() > 64)
            cache.clear();
        cache.insert(key, mask);
    }
    if (!mask.isNull()) {
        painter.drawImage(QPointF(bounds.left() - margin, bounds.top() - margin + dy), mask);
    }
    // With a transparent fill the shadow also shows within the shape.
    if (fill.alpha() > 0) {
        painter.setBrush(fill);
        painter.drawPath(shape);
    }
    painter.restore();
}

QStringList ViewPaint::wrapped(const QString& text, const QFont& font, double width, int maxLines)
{
    const QFontMetricsF metrics(font);
    // The loop below needs at least two lines: a limit of 0 would never match its count and so
    // never stop it early.
    if (maxLines <= 1 || width <= 0)
        return {metrics.elidedText(text, Qt::ElideRight, std::max(0.0, width))};
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width lays the line out; its length means nothing before this, and the next line
        // starts where this one ends.
        line.setLineWidth(width);
        // The last permitted line takes all the remaining text, not just what fits, so the
        // ellipsis appears exactly when something is cut. simplified() turns line breaks in that
        // rest into spaces.
        if (lines.size() == maxLines - 1) {
            lines << metrics.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

void ViewPaint::elided(QPainter& painter, const QRectF& rect, const QString& text, int flags, Qt::TextElideMode mode)
{
    // Measures in the painter's current font, so set the font before calling.
    QFontMetricsF metrics(painter.font());
    painter.drawText(rect, flags | Qt::TextSingleLine, metrics.elidedText(text, mode, rect.width()));
}

void ViewPaint::clearScrollBackground(QAbstractScrollArea* area)
{
    area->setAutoFillBackground(false);
    // The viewport is a widget of its own and would still fill behind the content.
    area->viewport()->setAutoFillBackground(false);
    area->setFrameShape(QFrame::NoFrame);
}

void ViewPaint::fillContinuous(QPainter& painter, const QRectF& rect, double radius, const QColor& color)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(continuous(rect, radius));
}

void ViewPaint::card(QPainter& painter, const QRectF& rect, double radius)
{
    fillContinuous(painter, rect, radius, Palette::surface());
    // Drawn second, since the line lies inside the area the fill covers.
    strokeInside(painter, rect, radius, hairline());
}

void ViewPaint::thinScrollBars(QAbstractScrollArea* area)
{
    // Mid grey at partial opacity reads on light and dark backgrounds alike.
    static const QString look = QStringLiteral(
        "QScrollBar { background: transparent; border: none; }"
        "QScrollBar:vertical { width: 10px; margin: 2px 1px 2px 0; }"
        "QScrollBar:horizontal { height: 10px; margin: 0 2px 1px 2px; }"
        "QScrollBar::handle { background: rgba(128, 128, 128, 115); border-radius: 3px; }"
        "QScrollBar::handle:hover, QScrollBar::handle:pressed { background: rgba(128, 128, 128, 170); }"
        "QScrollBar::handle:vertical { min-height: 28px; margin: 0 2px; }"
        "QScrollBar::handle:horizontal { min-width: 28px; margin: 2px 0; }"
        "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }"
        "QScrollBar::add-page, QScrollBar::sub-page { background: none; }");
    // Set on the bars rather than the area, so the style sheet doesn't reach the area's content.
    area->verticalScrollBar()->setStyleSheet(look);
    area->horizontalScrollBar()->setStyleSheet(look);
}

void ViewPaint::applyTextPalette(QWidget* widget)
{
    // Starts from the widget's own palette to keep its other roles. The colours are copies: call
    // this again after a theme change, as followTheme() only repaints.
    QPalette pal = widget->palette();
    pal.setColor(QPalette::WindowText, Palette::text());
    pal.setColor(QPalette::Text, Palette::text());
    pal.setColor(QPalette::ButtonText, Palette::text());
    widget->setPalette(pal);
}

void ViewPaint::setTextColor(QWidget* widget, const QColor& color)
{
    QPalette pal = widget->palette();
    pal.setColor(QPalette::WindowText, color);
    widget->setPalette(pal);
}

void ViewPaint::followTheme(QWidget* widget)
{
    // The widget is the connection's context, so the connection ends with it. A second call adds a
    // second connection.
    QObject::connect(&Palette::store(), &ThemeStore::themeChanged, widget, [widget] { widget->update(); });
}

QLabel* ViewPaint::label(const QString& text, const QFont& font, QWidget* parent, bool wrap, const QColor& color)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setWordWrap(wrap);
    // The default colour is invalid and leaves the inherited palette in place.
    if (color.isValid()) {
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, color);
        pal.setColor(QPalette::Text, color);
        label->setPalette(pal);
    }
    return label;
}

void ViewPaint::retire(QWidget* widget, QLayout* layout)
{
    if (!widget)
        return;
    if (layout)
        layout->removeWidget(widget);
    // Leaving the layout doesn't hide a widget; it would stay visible at its old place until
    // deleted. Callers should drop their pointer, as the deletion comes from the event loop.
    widget->hide();
    widget->deleteLater();
}

QString ViewPaint::plainToolTip(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    // Once escaped, the tip still goes through rich text, which would collapse spaces and line
    // breaks; the pre style keeps them.
    return QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

} // namespace Pemblit
