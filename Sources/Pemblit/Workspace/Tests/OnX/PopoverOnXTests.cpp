// The popover on a plain X server (no compositor): cut to its outline, so what lies behind shows
// around the arrow and the rounded corners instead of black.
#include "Pemblit/Theme/Palette.h"
#include "Pemblit/Workspace/AddProjectMenu.h"
#include "Pemblit/Workspace/Popover.h"

#include "../WorkspaceRig.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

using namespace Pemblit;
using namespace Pemblit::workspacetests;

namespace {

// Compares red, green and blue separately and ignores alpha. The tolerance is inclusive: with 12,
// a red of 220 accepts 208 to 232.
bool near(const QColor& a, const QColor& b, int tolerance = 12)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

TEST(PopoverOnX, withoutACompositorTheOutlineIsCutOutOfTheWindow)
{
    // Needs the real xcb platform, since the outline is judged from pixels read back from the
    // screen.
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "no X server";
    WorkspaceRig rig;
    rig.model->setSuggestions({"/srv/shop"});
    // A red window behind, so that black (an uncut translucent window) cannot pass for it.
    QWidget behind(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    behind.setAutoFillBackground(true);
    QPalette red = behind.palette();
    red.setColor(QPalette::Window, QColor(220, 0, 0));
    behind.setPalette(red);
    behind.setGeometry(0, 0, 640, 400);
    behind.show();
    // The anchor is a child of the red window, which therefore deletes it; its place at 300, 40
    // leaves red visible around the popover's arrow.
    auto* anchor = new QWidget(&behind);
    anchor->setGeometry(300, 40, 20, 20);
    anchor->show();
    auto* popover = new Popover(new AddProjectMenu(*rig.model, [] {}), anchor);
    popover->open();

    const QPointF tip = popover->arrowTip();
    // Seven pixels straight below the tip lies within the arrow. The next point is only three
    // below it but a whole arrow width to the side, where the arrow has already ended.
    const QPoint inArrow = popover->mapToGlobal(QPoint(int(tip.x()), int(tip.y() + 7)));
    const QPoint besideArrow = popover->mapToGlobal(QPoint(int(tip.x() + Popover::arrowWidth), int(tip.y() + 3)));
    const QRectF body = popover->body();
    // One pixel inside the corner of the body's rectangle, which the rounding leaves outside the
    // outline.
    const QPoint corner = popover->mapToGlobal(body.topLeft().toPoint() + QPoint(1, 1));
    const QPoint middle = popover->mapToGlobal(body.center().toPoint());
    QImage screen;
    QElapsedTimer clock;
    clock.start();
    // Until the server has mapped and drawn both windows.
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Window id 0 grabs the whole screen, so both windows are in the picture and the global
        // points above serve directly as pixel positions.
        screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    } while (clock.elapsed() < 10000 && !(near(screen.pixelColor(middle), Palette::surface()) &&
                                          near(screen.pixelColor(besideArrow), QColor(220, 0, 0))));
    // The loop also ends after ten seconds without a match, so the two colours it waited for are
    // checked again here to report which one is wrong.
    EXPECT_TRUE(near(screen.pixelColor(middle), Palette::surface())) << "the popover was not drawn";
    EXPECT_TRUE(near(screen.pixelColor(inArrow), Palette::surface())) << "the arrow is part of the window";
    EXPECT_TRUE(near(screen.pixelColor(besideArrow), QColor(220, 0, 0))) << "beside the arrow lies the window behind";
    EXPECT_TRUE(near(screen.pixelColor(corner), QColor(220, 0, 0))) << "the rounded corner is cut";
    // Two pixels above the tip the red window must still show, so the popover's window paints
    // nothing beyond its outline.
    EXPECT_TRUE(near(screen.pixelColor(popover->mapToGlobal(QPoint(int(tip.x()), int(tip.y()) - 2))), QColor(220, 0, 0)))
        << "nothing above the tip";
    popover->close();
}
