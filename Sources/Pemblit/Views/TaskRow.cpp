#include "Pemblit/Views/TaskRow.h"

#include "Pemblit/Theme/Palette.h"
#include "Pemblit/Views/Symbol.h"
#include "Pemblit/Views/ViewPaint.h"

#include "PemblitCore/JS/JSON.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QHelpEvent>
#include <QTimer>
#include <QToolTip>

#if PEMBLIT_VIEWS_PRESENCE
#include "Pemblit/Presence/WorkingMark.h"
#endif

#include <cmath>

namespace Pemblit {

namespace {

QFont titleFont() { return ViewPaint::font(13, QFont::Medium); }
QFont badgeFont(bool bold) { return ViewPaint::font(10, bold ? QFont::DemiBold : QFont::Normal); }

// The side of the square the working mark stands for, inside the mark's 19-point frame.
constexpr int markSide = 15;

// The ring that marks work in progress, when the presence library is in the build; otherwise a
// dotted accent circle. The ring and its glow overflow the square: the mark is their canvas.
QWidget* makeWorkingMark(QWidget* parent)
{
#if PEMBLIT_VIEWS_PRESENCE
    return new WorkingMark(markSide, parent);
#else
    (void)parent;
    return nullptr;
#endif
}

} // namespace

TaskRow::TaskRow(PetTask task, std::optional<std::string> title, bool compact, std::function<void()> open,
                 QWidget* parent)
    : QAbstractButton(parent), m_task(std::move(task)), m_title(std::move(title)), m_compact(compact)
{
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [open = std::move(open)] {
        if (open)
            open();
    });
    ViewPaint::followTheme(this);
    setTask(m_task, m_title);
}

void TaskRow::setTask(PetTask task, std::optional<std::string> title)
{
    // Lists hand every row its task on each change: an unchanged row stays as drawn.
    if (m_set && task == m_task && title == m_title)
        return;
    m_set = true;
    m_task = std::move(task);
    m_title = std::move(title);
    setAccessibleName(rowTitle());
    setAccessibleDescription(QString::fromStdString(m_task.statusTitle()));
    if (activelyEditing() && !m_working)
        m_working = makeWorkingMark(this);
    if (m_working)
        m_working->setVisible(activelyEditing());
    placeMark();
    m_key.reset();
    updateGeometry();
    update();
}

QString TaskRow::rowTitle() const
{
    if (m_title)
        return QString::fromStdString(*m_title);
    return QString::fromStdString(m_task.displayTitle());
}

bool TaskRow::badgeBold() const { return (m_task.isOpen() && !m_task.appliedAt) || m_task.status == "failed"; }

QColor TaskRow::markColor() const
{
    if (m_task.status == "queued" || m_task.status == "interrupted")
        return Palette::tertiary();
    return ViewPaint::tint(m_task.statusTint());
}

QColor TaskRow::outlineColor() const
{
    return activelyEditing() || m_compact ? ViewPaint::outline() : ViewPaint::hairline();
}

QString TaskRow::referenceHelp() const
{
    if (m_compact || !m_task.references || *m_task.references < 1)
        return {};
    const int64_t n = *m_task.references;
    return QStringLiteral("%1 visual reference%2").arg(n).arg(n == 1 ? "" : "s");
}

int TaskRow::heightForWidth(int) const
{
    const double line = QFontMetricsF(titleFont()).lineSpacing();
    return int(std::ceil(2 * padding() + std::max(19.0, line)));
}

QSize TaskRow::sizeHint() const
{
    if (m_compact)
        return {320, 54};
    return {560, heightForWidth(560)};
}

void TaskRow::placeMark()
{
#if PEMBLIT_VIEWS_PRESENCE
    if (m_working)
        static_cast<WorkingMark*>(m_working)->moveSquareTo(QPoint(int(padding()) + 2, (height() - markSide) / 2));
#endif
}

void TaskRow::paintEvent(QPaintEvent*)
{
    placeMark();
    // The row repaints every frame under its working mark: the key is made once a change, at the
    // first paint after it (rows of a long list that are never shown never make one).
    if (!m_key)
        m_key = QString::fromStdString(pemblit::JSON::stringifyUTF8(m_task.toJSON())) + '|' + rowTitle() +
                (m_compact ? "|c" : "|l") + (m_working ? "|w" : "");
    QPainter painter(this);
    m_cache.draw(painter, *this, *m_key, [this](QPainter& p) { paintRow(p); });
}

bool TaskRow::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto help = static_cast<QHelpEvent*>(event);
        if (!referenceHelp().isEmpty() && m_referenceArea.contains(help->pos()))
            QToolTip::showText(help->globalPos(), referenceHelp(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QAbstractButton::event(event);
}

void TaskRow::paintRow(QPainter& p)
{
    m_referenceArea = QRectF();
    const QRectF r(rect());
    ViewPaint::fillContinuous(p, r, 12, Palette::surface());
    ViewPaint::strokeInside(p, r, 12, outlineColor());

    const QRectF content = r.adjusted(padding(), padding(), -padding(), -padding());
    const double cy = content.center().y();
    // Status mark.
    const QRectF mark(content.left(), cy - 9.5, 19, 19);
    if (activelyEditing()) {
        if (!m_working)
            Symbol::paint(p, QStringLiteral("circle.dotted"), mark, 15, Palette::accent());
    } else {
        Symbol::paint(p, QString::fromStdString(m_task.statusIcon()), mark, 15, markColor());
    }

    // Badge at the right, never cut.
    const bool bold = badgeBold();
    const QColor tint = ViewPaint::tint(m_task.statusTint());
    const QString badge = QString::fromStdString(m_task.statusTitle());
    QFontMetricsF bm(badgeFont(bold));
    const QSizeF badgeSize(std::ceil(bm.horizontalAdvance(badge)) + 16, std::ceil(bm.height()) + 6);
    const QRectF badgeRect(content.right() - badgeSize.width(), cy - badgeSize.height() / 2, badgeSize.width(),
                           badgeSize.height());
    ViewPaint::strokeInside(p, badgeRect, 6, ViewPaint::alpha(tint, 0.35));
    p.setFont(badgeFont(bold));
    p.setPen(tint);
    p.drawText(badgeRect, Qt::AlignCenter | Qt::TextSingleLine, badge);

    // Title group: the title and, in the list, the reference count.
    double left = mark.right() + 12;
    double right = badgeRect.left() - 5 - 12;
    const QString help = referenceHelp();
    double clipWidth = 0;
    QString count;
    if (!help.isEmpty()) {
        count = QString::number(*m_task.references);
        QFont f = ViewPaint::font(10);
        clipWidth = 12 + 2 + QFontMetricsF(f).horizontalAdvance(count);
    }
    const double titleWidth = std::max(0.0, right - left - (clipWidth > 0 ? clipWidth + 8 : 0));
    const QStringList lines = ViewPaint::wrapped(rowTitle(), titleFont(), titleWidth, m_compact ? 2 : 1);
    const double lh = QFontMetricsF(titleFont()).lineSpacing();
    p.setFont(titleFont());
    p.setPen(Palette::text());
    double widest = 0;
    const double top = cy - lines.size() * lh / 2;
    for (int i = 0; i < lines.size(); ++i) {
        p.drawText(QRectF(left, top + i * lh, titleWidth, lh), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   lines[i]);
        widest = std::max(widest, QFontMetricsF(titleFont()).horizontalAdvance(lines[i]));
    }
    if (clipWidth > 0) {
        const double x = left + std::min(widest, titleWidth) + 8;
        m_referenceArea = QRectF(x, cy - 8, clipWidth, 16);
        Symbol::paint(p, QStringLiteral("paperclip"), QRectF(x, cy - 6, 12, 12), 11, Palette::tertiary());
        p.setFont(ViewPaint::font(10));
        p.setPen(Palette::tertiary());
        p.drawText(QRectF(x + 14, cy - 8, clipWidth - 14 + 1, 16), Qt::AlignLeft | Qt::AlignVCenter, count);
    }
}

} // namespace Pemblit
