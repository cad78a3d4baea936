#pragma once

#include <QProxyStyle>

namespace Pemblit {

// The application's style, with the icon of the menu bar's overflow button made when it is first
// drawn or measured (DeferredIcon): the button is made with every menu bar and seldom shows, and its
// icon file loads every image format plug-in, which the window's first frame need not wait for.
class DeferredIconStyle : public QProxyStyle {
public:
    // Over a new instance of the style named `key` (QStyle::name()).
    explicit DeferredIconStyle(const QString& key) : QProxyStyle(key) {}

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

} // namespace Pemblit
