#pragma once

#include "Pemblit/State/StatusTint.h"

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QRectF>
#include <QStringList>

class QPainter;
class QAbstractScrollArea;
class QLabel;
class QLayout;
class QWidget;

namespace Pemblit {

// Drawing helpers every view shares: fonts of the shipped family at point sizes (a point is a
// device-independent pixel here), continuous corners, the theme's hairlines and the card shadow.
class ViewPaint {
public:
    ViewPaint() = delete;

    static QFont font(double points, QFont::Weight weight = QFont::Normal);
    static QFont mono(double points, QFont::Weight weight = QFont::Normal);
    static QColor alpha(QColor color, double opacity);

    static bool dark();
    // Dividers and the edges of cards, boxes and rows: text at 0.07 dark / 0.09 light.
    static QColor hairline();
    // Outlines of off buttons, capsules and the floating panel's cards: 0.13 dark / 0.17 light.
    static QColor outline();
    static QColor tint(StatusTint tint);

    // A rounded rectangle whose corners ease into the sides.
    static QPainterPath continuous(const QRectF& rect, double radius);
    static QPainterPath capsule(const QRectF& rect);
    // The continuous rectangle filled with `color`, without an edge; the painter keeps that pen and brush.
    static void fillContinuous(QPainter& painter, const QRectF& rect, double radius, const QColor& color);
    // A card of the window: the surface colour in continuous corners, with a hairline edge.
    static void card(QPainter& painter, const QRectF& rect, double radius);
    // A 1-point line drawn inside the shape's edge.
    static void strokeInside(QPainter& painter, const QRectF& rect, double radius, const QColor& color);
    // The shape filled with `fill` (none when transparent) over a soft shadow of black at `opacity`, blurred by `radius`, moved down by `dy`.
    static void shadowed(QPainter& painter, const QPainterPath& shape, const QColor& fill, double opacity = 0.3,
                         double radius = 6, double dy = 3);
    // `text` wrapped at `width` to at most `maxLines` lines, the last one elided when more follows.
    static QStringList wrapped(const QString& text, const QFont& font, double width, int maxLines);
    // Text elided to one line in `rect`.
    static void elided(QPainter& painter, const QRectF& rect, const QString& text, int flags,
                       Qt::TextElideMode mode = Qt::ElideRight);
    // Lets what lies behind a scroll area show through it.
    static void clearScrollBackground(QAbstractScrollArea* area);
    // Slim rounded scroll bars without arrow buttons, over the content's edge, in every theme.
    static void thinScrollBars(QAbstractScrollArea* area);
    // Text colours of the theme in force for plain child widgets (labels, check boxes).
    static void applyTextPalette(QWidget* widget);
    // The colour a label or a widget painting in its foreground colour draws its text in.
    static void setTextColor(QWidget* widget, const QColor& color);
    // Repaints `widget` whenever the theme changes.
    static void followTheme(QWidget* widget);
    // A label that shows `text` as written, never as markup, in `font`; in `color` when given.
    static QLabel* label(const QString& text, const QFont& font, QWidget* parent, bool wrap = false,
                         const QColor& color = QColor());
    // Takes `widget` (if any) out of sight and out of `layout` at once and deletes it on a later
    // turn: its own control may be what is being handled.
    static void retire(QWidget* widget, QLayout* layout = nullptr);
    // A tooltip that shows `text` as written. Qt takes a tip that looks like markup for rich
    // text and would load the pictures it names; such a tip is escaped.
    static QString plainToolTip(const QString& text);
};

} // namespace Pemblit
