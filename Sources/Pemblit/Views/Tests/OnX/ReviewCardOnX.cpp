#include "../ViewsTestSupport.h"

#include "AppSupport/EventLoopWait.h"
#include "AppSupport/XTestInput.h"
#include "Pemblit/Views/CanceledToast.h"
#include "Pemblit/Views/CircleButton.h"
#include "Pemblit/Views/PendingCard.h"
#include "Pemblit/Views/TextButton.h"

#include <QApplication>
#include <QThread>
#include <QWindow>

#include <gtest/gtest.h>

using namespace Pemblit;
using namespace Pemblit::viewtests;

namespace {

// Runs the event loop until `done` holds or two seconds pass.
bool waitFor(const std::function<bool()>& done) { return pemblit::testsupport::pumpUntil(done, 2000); }

void show(QWidget& w, QPoint at)
{
    w.setWindowFlag(Qt::X11BypassWindowManagerHint);
    w.move(at);
    w.show();
    waitFor([&] { return w.isVisible() && w.windowHandle() && w.windowHandle()->isExposed(); });
    QThread::msleep(100);
    QCoreApplication::processEvents();
}

void clickAt(pemblit::testsupport::XTestInput& input, QWidget& target, QPointF local)
{
    const QPoint global = target.mapToGlobal(local.toPoint());
    input.moveTo(global.x(), global.y());
    input.sync();
    QCoreApplication::processEvents();
    input.buttonDown();
    input.sync();
    QCoreApplication::processEvents();
    input.buttonUp();
    input.sync();
}

} // namespace

TEST(ReviewCardOnX, ClickedButtonsReachTheModel)
{
    ViewRig rig;
    rig.state([&](PetState& s) {
        s.tasks = {pendingTask("r1", rig.now + 3000)};
        s.canceled = CanceledEdit{"old", rig.now + 4000};
    });
    pemblit::testsupport::XTestInput input;
    ASSERT_TRUE(input.connected());

    PendingCard card(*rig.model, rig.model->state().tasks[0], true);
    card.resize(320, 110);
    show(card, {100, 100});
    // Resting on the card pauses it; the send button then sends it.
    clickAt(input, *card.sendCircle(), {14, 14});
    EXPECT_TRUE(waitFor([&] { return rig.sentIds("approveTask") == std::vector<std::string>{"r1"}; }));
    EXPECT_EQ(rig.sentIds("pauseTask"), (std::vector<std::string>{"r1"}));
    clickAt(input, *card.cancelCircle(), {14, 14});
    EXPECT_TRUE(waitFor([&] { return rig.sentIds("cancelTask") == std::vector<std::string>{"r1"}; }));
    // Leaving the card resumes it.
    input.moveTo(20, 20);
    input.sync();
    EXPECT_TRUE(waitFor([&] { return rig.sentIds("resumeTask") == std::vector<std::string>{"r1"}; }));

    CanceledToast toast(*rig.model);
    toast.resize(toast.sizeHint());
    show(toast, {100, 300});
    clickAt(input, *toast.undoButton(), QPointF(toast.undoButton()->width() / 2.0, toast.undoButton()->height() / 2.0));
    EXPECT_TRUE(waitFor([&] { return rig.sentIds("restoreTask") == std::vector<std::string>{"old"}; }));
}
