/*
 * Drives setKey against a scripted voice client and checks when a key readies the voice connection
 * and which error text comes out when that fails. The fixture gives the client to the engine as
 * its voice and builds the engine in SetUp. Results are read in three places: the engine's own
 * state through probe, the client's prepared list and the published states. A test that counts
 * states clears events first, so that what the project's arrival raised is not counted.
 */
#include "EngineVoiceScript.h"

using namespace pemblit;
using namespace pemblit::testing;

namespace {

class EngineKey : public EngineFixture {
protected:
    EngineKey()
    {
        // One client under two names: scripted keeps the typed view the tests need, voice is the
        // fixture's. Both are set here because make() runs later, in SetUp.
        scripted = std::make_shared<ScriptedVoice>(loop);
        voice = scripted;
    }
    void SetUp() override { make(); }
    // Reads the newest published state, so one must have been published since events was last
    // cleared.
    bool publishedHasKey() const { return states().back()["hasKey"].truthy(); }
    std::shared_ptr<ScriptedVoice> scripted;
};

TEST_F(EngineKey, AKeyWithoutAProjectWaitsForOne)
{
    // A null key is kept as empty text and does not count as a key that waits for a project.
    engine->setKey(JSValue::null());
    EXPECT_TRUE(probe(*engine).key.strictEquals(JSValue("")));
    EXPECT_FALSE(probe(*engine).voiceWaitsForProject);
    EXPECT_FALSE(publishedHasKey());

    engine->setKey(JSValue("sk-test"));
    EXPECT_TRUE(probe(*engine).voiceWaitsForProject);
    EXPECT_TRUE(scripted->prepared.empty());
    EXPECT_TRUE(publishedHasKey());

    // The project's arrival readies the connection.
    addFolderProject("site");
    ASSERT_EQ(scripted->prepared.size(), 1u);
    EXPECT_EQ(scripted->prepared[0].first.utf8(), "sk-test");
    EXPECT_FALSE(probe(*engine).voiceWaitsForProject);
}

TEST_F(EngineKey, AKeyWithAProjectReadiesTheConnectionAtOnce)
{
    addFolderProject("site");
    events.clear();
    engine->setKey(JSValue("sk-test"));
    ASSERT_EQ(scripted->prepared.size(), 1u);
    EXPECT_EQ(scripted->prepared[0].second, Engine::voiceModel());
    EXPECT_FALSE(probe(*engine).voiceWaitsForProject);
    ASSERT_EQ(states().size(), 1u);
    EXPECT_TRUE(publishedHasKey());
}

TEST_F(EngineKey, AKeyThatCannotBeSentIsExplained)
{
    addFolderProject("site");
    scripted->prepareFailure = "Invalid character in header content [\"Authorization\"]";
    events.clear();
    try {
        // The line feed in the key decides the explanation, not the client's message, which is
        // replaced.
        engine->setKey(JSValue("sk-test\n"));
        ADD_FAILURE() << "setKey did not throw";
    } catch (const JSError& error) {
        EXPECT_EQ(error.message, Engine::invalidKeyCharacter());
    }
    EXPECT_TRUE(states().empty());

    // A key of ordinary characters keeps the connection's own error.
    scripted->prepareFailure = "socket hang up";
    try {
        engine->setKey(JSValue("sk-test\u00e9"));
        ADD_FAILURE() << "setKey did not throw";
    } catch (const JSError& error) {
        EXPECT_EQ(error.message.utf8(), "socket hang up");
    }
}

TEST_F(EngineKey, KeyErrorChecksTheHeaderValue)
{
    addFolderProject("site");
    scripted->prepareFailure = "original";
    struct Case {
        std::u16string key;
        bool invalid;
    };
    // Tab and U+00FF pass; the line feed, U+007F and the characters from U+0100 up do not. The
    // literals hold UTF-16 units, so the characters are checked as written here.
    const std::vector<Case> cases = {
        {u"sk-plain", false}, {u"sk-tab\t", false}, {u"sk-\u00ff", false}, {u"sk-line\n", true},
        {u"sk-\u007f", true}, {u"sk-\u0100", true}, {u"sk-\u2028", true},
    };
    for (const Case& c : cases) {
        const JSString key(std::u16string_view(c.key));
        std::string thrown = "nothing";
        try {
            engine->setKey(JSValue(key));
        } catch (const JSError& error) {
            thrown = error.message.utf8();
        }
        // prepareFailure stays set, so each setKey is expected to throw; "nothing" would show one
        // that did not.
        EXPECT_EQ(thrown, c.invalid ? Engine::invalidKeyCharacter().utf8() : "original") << key.utf8();
    }
}

} // namespace
