/*
 * Fills in the callbacks the caller left empty, so the delegate can call them without checking. A
 * missing view becomes a Placeholder, painted from the theme's colours and redrawn when the theme
 * changes. petIcons and render get no default and may still be empty afterwards.
 */
#include "Pemblit/App/AppViews.h"

#include "Pemblit/Theme/Palette.h"

#include <QCoreApplication>
#include <QPainter>
#include <QWidget>

namespace Pemblit {

namespace {

// Stands in for a view that is not built yet: the theme's colours, nothing else.
class Placeholder : public QWidget {
public:
    Placeholder(bool rounded, QWidget* parent) : QWidget(parent), m_rounded(rounded)
    {
        // Clicks pass through to the widget behind, so the host still gets them.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(&Palette::store(), &ThemeStore::themeChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (!m_rounded) {
            painter.fillRect(rect(), Palette::background());
            return;
        }
        // Inside the margins the host leaves clear.
        const QRectF r = QRectF(contentsRect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::surface());
        painter.drawRoundedRect(r, 18, 18);
        painter.setBrush(Palette::accent());
        // The circle is half as wide as the shorter side: contents of 180 by 72 make r 179 by 71
        // and the circle 35.5 across, 14 short of the right edge.
        const qreal d = std::min(r.width(), r.height()) * 0.5;
        painter.drawEllipse(QRectF(r.right() - d - 14, r.center().y() - d / 2, d, d));
    }

private:
    bool m_rounded;
};

} // namespace

AppViews AppViews::withDefaults(AppViews views)
{
    if (!views.workspace)
        views.workspace = [](AppModel&, QWidget* parent) -> QWidget* { return new Placeholder(false, parent); };
    if (!views.petOverlay)
        views.petOverlay = [](AppModel&, QWidget* parent) -> QWidget* { return new Placeholder(true, parent); };
    // Three transcript lines give 180 by 132, none 180 by 72.
    if (!views.petPanelSize)
        views.petPanelSize = [](AppModel&, int transcriptLines) { return QSize(180, 72 + 20 * transcriptLines); };
    if (!views.renderFolder)
        views.renderFolder = [] {
            const QStringList arguments = QCoreApplication::arguments();
            const qsizetype at = arguments.indexOf(QStringLiteral("--render"));
            // "--render" as the last argument has no folder after it and counts as absent.
            if (at < 0 || at + 1 >= arguments.size())
                return std::optional<QString>();
            return std::optional<QString>(arguments[at + 1]);
        };
    return views;
}

} // namespace Pemblit
