#include "Pemblit/App/DeferredIcon.h"
#include "Pemblit/App/DeferredIconStyle.h"

#include "AppSupport/TestApplication.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyleFactory>

#include <gtest/gtest.h>

#include <memory>

using namespace Pemblit;

namespace {

QImage picture(const QIcon& icon, QSize size, qreal ratio)
{
    return icon.pixmap(size, ratio).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage painted(const QIcon& icon, QSize size, qreal ratio)
{
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    icon.paint(&painter, QRect(QPoint(), size));
    return image;
}

} // namespace

// Nothing is made until the icon is drawn or measured; then it is made once and draws as the icon
// it stands for, at every ratio; a changed copy leaves the original as it was.
TEST(DeferredIcon, IsMadeOnFirstUseAndDrawsAsTheIconItStandsFor)
{
    lastingApplication("PemblitAppShellTests");
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("fusion")));
    const QIcon real = fusion->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    ASSERT_FALSE(real.isNull());
    auto made = std::make_shared<int>(0);
    const QIcon deferred = DeferredIcon::of([made, real] {
        ++*made;
        return real;
    });
    EXPECT_EQ(*made, 0);
    for (qreal ratio : {1.0, 2.0, 1.5}) {
        EXPECT_EQ(deferred.actualSize(QSize(16, 16)), real.actualSize(QSize(16, 16))) << ratio;
        EXPECT_EQ(picture(deferred, QSize(16, 16), ratio), picture(real, QSize(16, 16), ratio)) << ratio;
        EXPECT_EQ(painted(deferred, QSize(16, 16), ratio), painted(real, QSize(16, 16), ratio)) << ratio;
    }
    EXPECT_EQ(deferred.availableSizes(), real.availableSizes());
    EXPECT_EQ(*made, 1);

    QIcon changed = deferred;
    QPixmap red(16, 16);
    red.fill(Qt::red);
    changed.addPixmap(red, QIcon::Disabled);
    EXPECT_EQ(changed.pixmap(QSize(16, 16), QIcon::Disabled).toImage().pixelColor(8, 8), QColor(Qt::red));
    EXPECT_EQ(deferred.pixmap(QSize(16, 16), QIcon::Disabled).toImage(), real.pixmap(QSize(16, 16), QIcon::Disabled).toImage());
    EXPECT_EQ(*made, 1);
}

// The overflow buttons' icons wait, the others are made at once: all draw as the style's own.
TEST(DeferredIconStyle, DrawsTheStylesOwnIcons)
{
    lastingApplication("PemblitAppShellTests");
    DeferredIconStyle style(QStringLiteral("fusion"));
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("fusion")));
    for (QStyle::StandardPixmap icon : {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton,
                                        QStyle::SP_DialogOkButton, QStyle::SP_LineEditClearButton}) {
        const QIcon ours = style.standardIcon(icon);
        const QIcon theirs = fusion->standardIcon(icon);
        EXPECT_EQ(picture(ours, QSize(16, 16), 2), picture(theirs, QSize(16, 16), 2)) << icon;
    }
}
