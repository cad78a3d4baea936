/*
 * Spreads one reduce-motion flag over the application's widgets by two routes. A change walks the
 * widgets that exist at that moment, while a filter on the application catches later ones when
 * they are polished.
 */
#include "Pemblit/App/ReduceMotionApplier.h"

#include "Glimmet/VoiceGlow.h"
#include "Moppetry/BotAvatar.h"
#include "Vocarn/View/VoiceCanvas.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace Pemblit {

ReduceMotionApplier::ReduceMotionApplier(QObject* parent) : QObject(parent)
{
    if (qApp)
        qApp->installEventFilter(this);
}

ReduceMotionApplier::~ReduceMotionApplier()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void ReduceMotionApplier::setReduce(bool reduce)
{
    // A repeated value skips the walk over every widget.
    if (reduce == m_reduce)
        return;
    // Stored before the walk, so a widget polished during it already gets the new value.
    m_reduce = reduce;
    for (QWidget* w : QApplication::allWidgets())
        apply(w, reduce);
}

void ReduceMotionApplier::apply(QWidget* widget, bool reduce)
{
    // Widgets of other types pass through untouched, so callers need not sort them.
    if (auto* avatar = qobject_cast<Moppetry::BotAvatar*>(widget)) {
        if (avatar->reduceMotion() != reduce)
            avatar->setReduceMotion(reduce);
    } else if (auto* glow = qobject_cast<Glimmet::VoiceGlow*>(widget)) {
        if (glow->reducedMotion() != reduce)
            glow->setReducedMotion(reduce);
    } else if (auto* orb = qobject_cast<Vocarn::VoiceCanvas*>(widget)) {
        orb->setReduceMotion(reduce);
    }
}

bool ReduceMotionApplier::eventFilter(QObject* watched, QEvent* event)
{
    // Every widget is polished once before it is first shown.
    if (event->type() == QEvent::Polish && watched->isWidgetType())
        apply(static_cast<QWidget*>(watched), m_reduce);
    // False lets the polish event go on to its widget.
    return false;
}

} // namespace Pemblit
