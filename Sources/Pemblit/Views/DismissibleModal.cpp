/*
 * Covers the parent with a dimmed layer and centres a card on it whose content sits in a scroll
 * area. relayout computes the card rectangle that painting, click handling and the scroll area
 * share. It runs again when the modal is resized, when the content is replaced and when the
 * content's layout asks for it; an event filter on the parent and on the content supplies two of
 * these triggers.
 */
#include "Pemblit/Views/DismissibleModal.h"

#include "Pemblit/Theme/Palette.h"
#include "Pemblit/Views/ViewPaint.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace Pemblit {

DismissibleModal::DismissibleModal(double width, std::function<void()> dismiss, QWidget* content, QWidget* parent)
    : QWidget(parent), m_width(width), m_dismiss(std::move(dismiss))
{
    m_scroll = new QScrollArea(this);
    ViewPaint::thinScrollBars(m_scroll);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setAutoFillBackground(false);
    ViewPaint::clearScrollBackground(m_scroll);
    setContent(content);
    if (parent) {
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }
    ViewPaint::applyTextPalette(this);
    connect(&Palette::store(), &ThemeStore::themeChanged, this, [this] { ViewPaint::applyTextPalette(this); });
    ViewPaint::followTheme(this);
    // Qt holds back the resize event of a hidden widget until it is shown, so this call makes
    // cardRect() right before that.
    relayout();
}

void DismissibleModal::setContent(QWidget* content)
{
    if (m_content && m_content != content)
        m_content->removeEventFilter(this);
    // takeWidget gives the old content back to the caller, so it must be deleted here. The
    // deferred delete lets it be replaced from one of its own handlers, and passing the current
    // content again keeps it.
    QWidget* old = m_scroll->takeWidget();
    if (old && old != content)
        old->deleteLater();
    m_content = content;
    if (m_content) {
        m_content->setAttribute(Qt::WA_NoSystemBackground);
        m_scroll->setWidget(m_content);
        // The scroll area makes its widget opaque; the card behind must show.
        m_content->setAutoFillBackground(false);
        m_content->installEventFilter(this);
    }
    relayout();
}

double DismissibleModal::backdropOpacity() { return ViewPaint::dark() ? 0.65 : 0.3; }
double DismissibleModal::shadowOpacity() { return ViewPaint::dark() ? 0.6 : 0.18; }

bool DismissibleModal::scrolls() const
{
    return m_content && m_card.height() < m_content->heightForWidth(int(m_width)) - 0.5;
}

void DismissibleModal::relayout()
{
    // The height is the smaller of what the content wants and what the margins leave. In a modal
    // 600 high, 560 is available: content of 300 gives a card from 150 to 450, content of 700
    // gives one of 560 that scrolls. Without content the height is 0.
    const QRectF area = QRectF(rect()).adjusted(margin, margin, -margin, -margin);
    double wanted = 0;
    if (m_content) {
        const int h = m_content->hasHeightForWidth() ? m_content->heightForWidth(int(m_width))
                                                      : m_content->sizeHint().height();
        wanted = std::max(0, h);
    }
    const double height = std::min(wanted, std::max(0.0, area.height()));
    m_card = QRectF(area.center().x() - m_width / 2, area.center().y() - height / 2, m_width, height);
    m_scroll->setGeometry(m_card.toAlignedRect());
    update();
}

void DismissibleModal::resizeEvent(QResizeEvent*) { relayout(); }

bool DismissibleModal::eventFilter(QObject* watched, QEvent* event)
{
    // Resizing the modal leads to relayout through resizeEvent; a layout request from the content
    // changes no outer size, so it calls relayout directly.
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    else if (watched == m_content && event->type() == QEvent::LayoutRequest)
        relayout();
    return QWidget::eventFilter(watched, event);
}

void DismissibleModal::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The opacity becomes an alpha from 0 to 255: 0.65 gives 166.
    p.fillRect(rect(), QColor(0, 0, 0, int(std::lround(255 * backdropOpacity()))));
    const QPainterPath shape = ViewPaint::continuous(m_card, radius);
    ViewPaint::shadowed(p, shape, Palette::surface(), shadowOpacity(), 30, 12);
    ViewPaint::strokeInside(p, m_card, radius, ViewPaint::outline());
}

void DismissibleModal::mousePressEvent(QMouseEvent* event)
{
    // Clicks on the card that its content did not take end here without dismissing.
    if (event->button() == Qt::LeftButton && !m_card.contains(event->position()) && m_dismiss)
        m_dismiss();
    // Accepted in every case, so that a press does not travel on to the parent under the modal.
    // After the dismiss call only the event is used, no member.
    event->accept();
}

} // namespace Pemblit
