/*
 * Follows a voice request through the model, from the shortcut or a hands-free start to the
 * helper's last word on its marks. A request exists as soon as listening is asked for, but
 * "listen" goes out only after the microphone step, which runs from the event loop. Tests that
 * call runPosted therefore see "listen", and those that skip it see at most a "stop". The helper's
 * side is played by received JSON lines that carry the request's id, and the model's side is read
 * from the messages the rig collects.
 */
#include "CoreTestSupport.h"

#include "Pemblit/Audio/Microphone.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace Pemblit;
using namespace Pemblit::testing;

namespace {

// The second pass lets work run that was queued while the first was handled, so the microphone
// step has answered when this returns.
void runPosted()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// Gives an empty string when the id is missing or is not text, so a bad message fails the
// comparison instead of crashing the test.
std::string idOf(const pemblit::JSObject& message)
{
    pemblit::JSValue id = message["id"];
    return id.isString() ? id.stringValue()->utf8() : "";
}

} // namespace

// The two refusals come in order: with no state received there is no key, and with a key but no
// active project the project is missing. Either way the window is shown, no request stays open and
// nothing is sent.
TEST(AppModelListening, NeedsKeyAndProject)
{
    ModelRig rig;
    int shown = 0;
    rig.model->showWindow = [&] { ++shown; };
    rig.model->setPushToTalk(true);
    EXPECT_EQ(rig.model->localError(), AppModel::noKeyText);
    std::string line = stateLine();
    // The 23 characters include the trailing comma, so the line stays valid JSON without the
    // member.
    line.replace(line.find(R"("activeProjectId":"p1",)"), 23, "");
    rig.receive(line);
    rig.model->setPushToTalk(true);
    runPosted();
    EXPECT_EQ(rig.model->localError(), AppModel::noProjectText);
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(rig.sent.empty());
    EXPECT_FALSE(rig.model->voiceRequest());
}

TEST(AppModelListening, PushToTalkRoad)
{
    ModelRig rig;
    rig.receive(stateLine());
    rig.model->setPushToTalk(true);
    ASSERT_TRUE(rig.model->voiceRequest());
    EXPECT_EQ(rig.model->listeningState(), ListeningState::connecting);
    EXPECT_TRUE(rig.sent.empty()) << "listen waits for the microphone";
    runPosted();
    ASSERT_EQ(rig.sentTypes(), std::vector<std::string>{"listen"});
    std::string id = idOf(rig.sent[0]);
    // 32 hexadecimal digits and 4 hyphens make 36, a UUID without braces; the next check wants it
    // in upper case.
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(QString::fromStdString(id), QString::fromStdString(id).toUpper());
    EXPECT_TRUE(rig.audio->running);

    // An answer that carries another request's id must not turn this one live.
    rig.receive(R"({"type":"audioStart","id":"someone-else"})");
    EXPECT_FALSE(rig.model->listening());
    rig.receive(R"({"type":"audioStart","id":")" + id + "\"}");
    EXPECT_EQ(rig.model->listeningState(), ListeningState::live);

    // Moves the clock so that the time in "stop" can be told from the time the request began.
    rig.time.now += 1234;
    rig.model->setPushToTalk(false);
    ASSERT_EQ(rig.sentTypes(), (std::vector<std::string>{"listen", "stop"}));
    EXPECT_EQ(rig.sent[1]["at"].numberValue(), rig.time.now);
    EXPECT_EQ(rig.sent[1]["marks"].numberValue(), 0);
    // The request is no longer listening, but its id is held until the helper reports its marks
    // settled.
    EXPECT_EQ(rig.model->finishingTalk(), QString::fromStdString(id));
    EXPECT_FALSE(rig.audio->running);
    rig.receive(R"({"type":"marksSettled","id":")" + id + "\"}");
    EXPECT_FALSE(rig.model->finishingTalk());
}

// Covers a release at two moments: before "listen" was sent, and after it but before the helper's
// answer. In the second, the model finds the key already up when "audioStart" arrives, and stops
// instead of going live.
TEST(AppModelListening, ReleasedBeforeTheHelperAnswers)
{
    ModelRig rig;
    rig.receive(stateLine());
    rig.model->setPushToTalk(true);
    rig.model->setPushToTalk(false); // released while the microphone step waits
    runPosted();
    EXPECT_EQ(rig.sentTypes(), std::vector<std::string>{"stop"}) << "a stop with no listen before it";

    rig.sent.clear();
    rig.model->setPushToTalk(true);
    runPosted();
    std::string id = idOf(rig.sent.at(0));
    rig.shortcutHeld = false; // the poll has not reported the release yet
    rig.receive(R"({"type":"audioStart","id":")" + id + "\"}");
    EXPECT_EQ(rig.sentTypes(), (std::vector<std::string>{"listen", "stop"}));
    EXPECT_FALSE(rig.model->listening());
}

// A failed microphone step ends the request before "listen" is sent, so there is nothing to stop
// at the helper either.
TEST(AppModelListening, NoMicrophone)
{
    ModelRig rig;
    rig.audio->missing = true;
    rig.receive(stateLine());
    rig.model->startListening(false);
    runPosted();
    EXPECT_TRUE(rig.sent.empty());
    EXPECT_EQ(rig.model->localError(), Microphone::deniedText());
    EXPECT_FALSE(rig.model->voiceRequest());
    EXPECT_EQ(rig.model->listeningState(), ListeningState::off);
}

TEST(AppModelListening, FreePenOnlyInHandsFreeListening)
{
    ModelRig rig;
    rig.receive(stateLine());
    // Without hands-free listening the call is refused, and a refused toggle is not counted as an
    // event.
    rig.model->setPen(true);
    EXPECT_FALSE(rig.model->penOn());
    EXPECT_EQ(rig.sink->count("pen_toggled"), 0);
    rig.model->startListening(false);
    rig.model->setPen(true);
    EXPECT_TRUE(rig.model->penOn());
    EXPECT_EQ(rig.sink->count("pen_toggled"), 1);
    // Only a request opened by the shortcut ends with the shortcut.
    rig.model->setPushToTalk(false);
    EXPECT_TRUE(rig.model->voiceRequest()) << "releasing the shortcut leaves a hands-free request open";
    rig.model->stopListening();
    EXPECT_FALSE(rig.model->penOn()) << "the pen goes off with listening";
    rig.model->stopListening();
    // The event loop never ran here, so "listen" did not go out; the one "stop" belongs to the
    // first call, as the second found no open request.
    EXPECT_EQ(rig.sentTypes(), std::vector<std::string>{"stop"}) << "a stop without a request sends nothing";
}

// A helper that exits takes the connection and the open request with it, and is reported as one
// error, not one for each thing it ended.
TEST(AppModelListening, HelperStops)
{
    ModelRig rig;
    rig.receive(stateLine());
    rig.model->startListening(false);
    rig.model->helperExited();
    EXPECT_EQ(rig.model->localError(), AppModel::stoppedText);
    EXPECT_TRUE(rig.model->helperStopped());
    EXPECT_FALSE(rig.model->state().connected);
    EXPECT_FALSE(rig.model->voiceRequest());
    auto errors = rig.sink->errors();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), "helper/helper_exited"), 1);
}

// What the helper says became of a request's marks decides how its ink settles on screen.
TEST(AppModelListening, HelperVerdictsSettleTheRequestsInk)
{
    using Kind = InkRequest::Kind;
    // One row is a helper's verdict, in one or two steps, and the kind of ink it must leave. The
    // same "committed":false means dropped when it comes first, but cancelled when the marks were
    // already pending. The last row has no release: there the helper ends the capture itself.
    struct Case {
        const char* name;
        std::vector<std::string> events; // "%" stands for the request id
        bool released;                   // the shortcut let go before the events
        Kind kind;
    };
    const Case cases[] = {
        {"settled and committed", {R"({"type":"marksSettled","id":"%","committed":true})"}, true, Kind::committed},
        {"settled, not committed", {R"({"type":"marksSettled","id":"%","committed":false})"}, true, Kind::dropped},
        {"settled without the flag", {R"({"type":"marksSettled","id":"%"})"}, true, Kind::dropped},
        {"pending", {R"({"type":"marksPending","id":"%"})"}, true, Kind::pending},
        {"pending, then committed",
         {R"({"type":"marksPending","id":"%"})", R"({"type":"marksSettled","id":"%","committed":true})"}, true,
         Kind::committed},
        {"pending, then cancelled",
         {R"({"type":"marksPending","id":"%"})", R"({"type":"marksSettled","id":"%","committed":false})"}, true,
         Kind::canceled},
        {"capture ended by the helper", {R"({"type":"audioStop","id":"%"})"}, false, Kind::dropped},
    };
    for (const Case& c : cases) {
        ModelRig rig;
        rig.receive(stateLine());
        rig.model->setPushToTalk(true);
        runPosted();
        const std::string id = idOf(rig.sent.at(0));
        rig.receive(R"({"type":"audioStart","id":")" + id + "\"}");
        const QString key = QString::fromStdString(id);
        InkBook& book = rig.model->ink().book;
        ASSERT_TRUE(book.requests.contains(key)) << c.name;
        book.begin(QPointF(10, 10), 1, QRectF(0, 0, 100, 100), rig.time.now); // one mark, so the request stays
        book.extend(QPointF(40, 30));
        book.end(rig.time.now);
        if (c.released)
            rig.model->setPushToTalk(false);
        // The clock moves on after the release and again after each event. With two events at T
        // and T+100 the request must keep T, which tells the first verdict's time from both the
        // release and the later verdict.
        const double firstAt = rig.time.now += 100;
        for (std::string line : c.events) {
            line.replace(line.find('%'), 1, id);
            rig.receive(line);
            rig.time.now += 100;
        }
        // Checked before the lookup, because value() gives a default request for an unknown key
        // and the comparisons would then judge the wrong thing.
        ASSERT_TRUE(book.requests.contains(key)) << c.name;
        const InkRequest request = book.requests.value(key);
        EXPECT_EQ(request.kind, c.kind) << c.name;
        EXPECT_EQ(request.time, firstAt) << c.name << ": the ink fades from the first verdict on";
    }
}
