/*
 * Hands out the two toolbar overflow icons as deferred icons and leaves every other request to the
 * base style.
 */
#include "Pemblit/App/DeferredIconStyle.h"

#include "Pemblit/App/DeferredIcon.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace Pemblit {

QIcon DeferredIconStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                                      const QWidget* widget) const
{
    const bool overflow = standardIcon == SP_ToolBarHorizontalExtensionButton ||
                          standardIcon == SP_ToolBarVerticalExtensionButton;
    // An option lives only for this call.
    if (!overflow || option)
        return QProxyStyle::standardIcon(standardIcon, option, widget);
    // The icon may outlive both the style and the widget, so the recipe holds guarded pointers. If
    // the style is gone the application's current one answers.
    QPointer<const DeferredIconStyle> self(this);
    QPointer<const QWidget> from(widget);
    return DeferredIcon::of([self, standardIcon, from] {
        // Named explicitly, because the override would return yet another deferred icon.
        return self ? self->QProxyStyle::standardIcon(standardIcon, nullptr, from.data())
                    : QApplication::style()->standardIcon(standardIcon, nullptr, from.data());
    });
}

} // namespace Pemblit
