/*
 * Makes a pane ignore input and vanish from assistive tools while it stays drawn. setInert()
 * switches the widget's own attributes and records a flag; the accessible wrapper, which Qt gets
 * from the factory, reads that flag on each query and so keeps no state to synchronise.
 */
#include "Pemblit/Workspace/InertPane.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>

namespace Pemblit {

namespace {

// What assistive tools see of the pane: nothing while it is inert.
class InertPaneAccessible : public QAccessibleWidget {
public:
    explicit InertPaneAccessible(InertPane* pane) : QAccessibleWidget(pane, QAccessible::Pane), m_pane(pane) {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (inert())
            s.invisible = true;
        return s;
    }
    int childCount() const override { return inert() ? 0 : QAccessibleWidget::childCount(); }
    QAccessibleInterface* child(int index) const override { return inert() ? nullptr : QAccessibleWidget::child(index); }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return inert() ? -1 : QAccessibleWidget::indexOfChild(child);
    }

private:
    bool inert() const { return m_pane && m_pane->isInert(); }
    QPointer<InertPane> m_pane;
};

QAccessibleInterface* inertPaneFactory(const QString&, QObject* object)
{
    // Null for any other object lets Qt go on to its other factories.
    if (auto pane = qobject_cast<InertPane*>(object))
        return new InertPaneAccessible(pane);
    return nullptr;
}

} // namespace

InertPane::InertPane(QWidget* parent) : QWidget(parent)
{
    // The static initialiser runs once per process, so further panes do not install the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(inertPaneFactory);
        return true;
    }();
    (void)installed;
}

void InertPane::setInert(bool inert)
{
    setEnabled(!inert);
    setAttribute(Qt::WA_TransparentForMouseEvents, inert);
    if (inert == m_inert)
        return;
    // Set before the events go out, because a listener may query the wrapper while handling them.
    m_inert = inert;
    // The event names the states that flipped, not their new values, so invisible is set in both
    // directions.
    QAccessible::State changed;
    changed.invisible = true;
    QAccessibleStateChangeEvent stateEvent(this, changed);
    QAccessible::updateAccessibility(&stateEvent);
    QAccessibleEvent reorder(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reorder);
}

} // namespace Pemblit
