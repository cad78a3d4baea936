/*
 * Checks the chord rules in three layers, without a display or real keys. Short strings become key
 * samples that are fed straight to a tracker, then a fake keyboard stands behind the static
 * poller, and finally the recorder is driven by direct calls. The tracker and the recorder are
 * made afresh for each case, while the poller's keyboard, shortcut and pause state are shared by
 * the whole program, so the order of steps in its test matters.
 */
#include "Pemblit/RecordingShortcut/ChordTracker.h"
#include "Pemblit/RecordingShortcut/RecordingShortcut.h"
#include "Pemblit/RecordingShortcut/ShortcutRecorder.h"

#include <gtest/gtest.h>

#include <string>

using namespace Pemblit;
using M = TalkShortcut::Modifiers;

namespace {

constexpr int opt = ChordTracker::optionFlag;
constexpr int cmd = ChordTracker::commandFlag;
constexpr int shift = ChordTracker::shiftFlag;
constexpr int caps = ChordTracker::capsLockFlag;

// One poll, as letters for what is down: o option, c command, s shift, L caps lock, k the chord's
// key, x another key, b a mouse button; "!" when the chord should count as held afterwards.
struct Scenario {
    const char* name;
    TalkShortcut shortcut;
    // Fed in order to one tracker, so each poll's expected result depends on those before it.
    std::vector<std::string> polls;
};

// Letters may come in any order, and an empty string is a full release. The "!" matches no case
// and leaves the sample alone, so "oc!" gives the option and command flags only.
KeySample sampleOf(const std::string& poll)
{
    KeySample s;
    for (char c : poll) {
        switch (c) {
        case 'o': s.flags |= opt; break;
        case 'c': s.flags |= cmd; break;
        case 's': s.flags |= shift; break;
        case 'L': s.flags |= caps; break;
        case 'k': s.keyDown = true; break;
        case 'x': s.otherKeyDown = true; break;
        case 'b': s.leftButton = true; break;
        }
    }
    return s;
}

const TalkShortcut optionCommand = TalkShortcut::defaultShortcut();
// 49 is the Mac key code of the space bar.
const TalkShortcut optionCommandSpace{M(M::option | M::command), 49};

} // namespace

TEST(ChordTracker, CountsOnlyACleanPress)
{
    // Spoiling outlasts its cause: in "c", "cs", "c", "co" the last poll is exactly the chord, yet
    // shift was seen on the way, so it stays off until the empty poll. Caps lock is left out of
    // that test for release: "L" between two "Loc!" polls is enough to let the chord count again.
    const Scenario scenarios[] = {
        {"option then command", optionCommand, {"o", "oc!", "oc!", ""}},
        {"an extra modifier on the way spoils until all are released", optionCommand,
         {"c", "cs", "c", "co", "o", "", "o", "oc!"}},
        {"typing a letter spoils", optionCommand, {"oc!", "ocx", "oc", "", "oc!"}},
        {"a broken chord stays off until everything is released", optionCommand, {"oc!", "o", "oc", "", "oc!"}},
        {"modifiers then the key", optionCommandSpace, {"oc", "ock!", "oc", "ock"}},
        {"the key first spoils", optionCommandSpace, {"k", "ok", "ock", "", "oc", "ock!"}},
        {"a click before the chord is complete spoils", optionCommand, {"ob", "oc", "ocb", "", "oc!"}},
        {"clicking and dragging while held keeps it", optionCommand, {"oc!", "ocb!", "ocb!", "oc!"}},
        {"caps lock makes no difference", optionCommand, {"L", "Lo", "Loc!", "L", "Loc!"}},
        {"shift alone as the chord", {M(M::shift), std::nullopt}, {"s!", "so", "s", "", "s!"}},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        ChordTracker tracker(s.shortcut);
        for (const std::string& poll : s.polls) {
            tracker.update(sampleOf(poll));
            EXPECT_EQ(tracker.isHeld(), poll.ends_with('!')) << "after \"" << poll << "\"";
        }
    }
}

namespace {

class FakeKeyboard : public KeyboardState {
public:
    KeySample next;
    // The key passed to the latest sample call, which shows which chord the poller is asking
    // about.
    std::optional<uint16_t> askedKey;
    int samples = 0;
    KeySample sample(std::optional<uint16_t> key) override
    {
        askedKey = key;
        ++samples;
        return next;
    }
    // Answers for Escape (53) alone, and borrows the "other key" bit of the next sample as its
    // state.
    bool isKeyDown(uint16_t code) override { return code == 53 && next.otherKeyDown; }
};

} // namespace

TEST(RecordingShortcut, PollsTheKeyboardForTheChordInForce)
{
    // Shared ownership lets the test go on changing the sample after the poller has the keyboard.
    auto keyboard = std::make_shared<FakeKeyboard>();
    RecordingShortcut::setKeyboard(keyboard);
    RecordingShortcut::setShortcut(optionCommandSpace);

    // All keys arriving in a single poll count as a clean press; only a key seen before its
    // modifiers spoils.
    keyboard->next = sampleOf("ock");
    RecordingShortcut::poll();
    EXPECT_EQ(keyboard->askedKey, std::optional<uint16_t>(49));
    EXPECT_TRUE(RecordingShortcut::isHeld());

    // A new shortcut starts from a full release.
    RecordingShortcut::setShortcut(optionCommand);
    // The old chord's held state goes at once, before any poll.
    EXPECT_FALSE(RecordingShortcut::isHeld());
    keyboard->next = sampleOf("oc");
    RecordingShortcut::poll();
    EXPECT_TRUE(RecordingShortcut::isHeld());

    // While a shortcut is recorded the keys are not even read.
    RecordingShortcut::setPaused(true);
    int before = keyboard->samples;
    RecordingShortcut::poll();
    EXPECT_EQ(keyboard->samples, before);
    EXPECT_FALSE(RecordingShortcut::isHeld());
    RecordingShortcut::setPaused(false);
    // Resuming does not bring back the held state from before the pause; it takes a new poll.
    EXPECT_FALSE(RecordingShortcut::isHeld());
    RecordingShortcut::poll();
    EXPECT_TRUE(RecordingShortcut::isHeld());

    keyboard->next.otherKeyDown = true;
    EXPECT_TRUE(RecordingShortcut::isKeyDown(53));
    // The poller's keyboard is static and would otherwise keep the fake beyond this test.
    RecordingShortcut::setKeyboard(nullptr);
}

TEST(ShortcutRecorder, RecordsTheGesture)
{
    using Out = std::optional<ShortcutRecorder::Outcome>;
    {
        SCOPED_TRACE("modifiers alone: every one held during the gesture");
        ShortcutRecorder r;
        EXPECT_FALSE(r.modifiersChanged(M(M::control)));
        EXPECT_FALSE(r.modifiersChanged(M(M::control | M::shift)));
        EXPECT_FALSE(r.modifiersChanged(M(M::control)));
        // Shows what is down now, while the outcome below still includes the shift released
        // earlier.
        EXPECT_EQ(r.recordingModifiers(), M(M::control));
        Out out = r.modifiersChanged(M());
        ASSERT_TRUE(out);
        EXPECT_FALSE(out->canceled);
        EXPECT_EQ(out->shortcut, (TalkShortcut{M(M::control | M::shift), std::nullopt}));
    }
    {
        SCOPED_TRACE("with a key: the modifiers held at that moment");
        ShortcutRecorder r;
        r.modifiersChanged(M(M::shift));
        r.modifiersChanged(M(M::shift | M::option));
        r.modifiersChanged(M(M::option));
        // Shift was released before the key came, so only option is recorded, unlike a gesture of
        // modifiers alone.
        Out out = r.keyDown(49, false);
        ASSERT_TRUE(out);
        EXPECT_EQ(out->shortcut, (TalkShortcut{M(M::option), 49}));
    }
    {
        SCOPED_TRACE("repeats are ignored; a plain key is a shortcut");
        ShortcutRecorder r;
        EXPECT_FALSE(r.keyDown(96, true));
        Out out = r.keyDown(96, false);
        ASSERT_TRUE(out);
        EXPECT_EQ(out->shortcut, (TalkShortcut{M(), 96}));
    }
    {
        SCOPED_TRACE("Escape alone cancels; with a modifier it is the key");
        ShortcutRecorder r;
        Out out = r.keyDown(53, false);
        ASSERT_TRUE(out);
        EXPECT_TRUE(out->canceled);
        // The same recorder is used on after the cancel, which must leave nothing behind that
        // affects the next gesture.
        r.modifiersChanged(M(M::command));
        out = r.keyDown(53, false);
        ASSERT_TRUE(out);
        EXPECT_FALSE(out->canceled);
        EXPECT_EQ(out->shortcut, (TalkShortcut{M(M::command), 53}));
    }
    {
        SCOPED_TRACE("releasing nothing is no gesture");
        ShortcutRecorder r;
        EXPECT_FALSE(r.modifiersChanged(M()));
    }
}
