#pragma once

#include <QWidget>

class QVBoxLayout;

namespace Pemblit {

// A section that expands and collapses under a header row; the whole row is the toggle.
class DisclosureGroup : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of `label` and `content`.
    DisclosureGroup(QWidget* label, QWidget* content, bool expanded = false, QWidget* parent = nullptr);

    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    QString accessibleValue() const { return m_expanded ? QStringLiteral("Expanded") : QStringLiteral("Collapsed"); }
    QWidget* header() const { return m_header; }
    QWidget* content() const { return m_content; }

signals:
    void expandedChanged(bool expanded);

private:
    QWidget* m_header;
    QWidget* m_content;
    bool m_expanded = false;
};

} // namespace Pemblit
