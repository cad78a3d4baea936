/*
 * Builds a clickable header above an optional content widget and shows or hides that content. A
 * click on the header calls setExpanded, which updates the flag, the content, the accessible
 * description and the chevron, then emits expandedChanged. The header has no state of its own: it
 * reads the group's flag by reference each time it paints.
 */
#include "Pemblit/Views/DisclosureGroup.h"

#include "Pemblit/Views/Symbol.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace Pemblit {

namespace {

// The header: chevron and label across the full width; a click anywhere on it toggles.
class DisclosureHeader : public QAbstractButton {
public:
    DisclosureHeader(QWidget* label, const bool& expanded, QWidget* parent)
        : QAbstractButton(parent), m_expanded(expanded)
    {
        auto row = new QHBoxLayout(this);
        // The left margin of 14 leaves room for the painted chevron, 8 wide, and a gap of 6.
        row->setContentsMargins(14, 0, 0, 0);
        row->setSpacing(6);
        // The label would otherwise receive the mouse events over its area before the header
        // button.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(label, 1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF frame(0, (height() - 8) / 2.0, 8, 8);
        // Turns the chevron about its own centre rather than the widget's corner; at 90 degrees
        // the right-pointing symbol points down.
        p.translate(frame.center());
        p.rotate(m_expanded ? 90 : 0);
        p.translate(-frame.center());
        Symbol::paint(p, QStringLiteral("chevron.right"), frame, 8, palette().color(QPalette::WindowText), true);
    }
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    const bool& m_expanded;
};

} // namespace

DisclosureGroup::DisclosureGroup(QWidget* label, QWidget* content, bool expanded, QWidget* parent)
    : QWidget(parent), m_content(content), m_expanded(expanded)
{
    auto column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto header = new DisclosureHeader(label, m_expanded, this);
    m_header = header;
    column->addWidget(header);
    if (m_content) {
        // Adding the content to the layout gives it a parent first; showing a widget that has none
        // would open it as a separate window.
        column->addWidget(m_content);
        m_content->setVisible(m_expanded);
    }
    connect(header, &QAbstractButton::clicked, this, [this] { setExpanded(!m_expanded); });
    m_header->setAccessibleDescription(accessibleValue());
}

void DisclosureGroup::setExpanded(bool expanded)
{
    // Setting the current state again emits nothing, so a listener may call back with the same
    // value without starting a loop.
    if (expanded == m_expanded)
        return;
    // The flag changes before the description and the repaint, since both read it.
    m_expanded = expanded;
    if (m_content)
        m_content->setVisible(expanded);
    m_header->setAccessibleDescription(accessibleValue());
    m_header->update();
    emit expandedChanged(expanded);
}

} // namespace Pemblit
