/*
 * Pins the texts of the model enumerations and the two ways of looking a case up by text. One
 * helper lists the texts of an enumeration in case order for comparison with a literal list; the
 * other runs each case through both lookups and tries near misses. The remaining tests cover where
 * the exact and the canonical lookup part ways, and the hash that lets cases serve as keys in
 * unordered containers. These texts are what records and messages carry, so a renamed case shows
 * up here as a failure.
 */
#include "PemblitCore/Models/AgentName.h"
#include "PemblitCore/Models/AppMessage.h"
#include "PemblitCore/Models/ContextKind.h"
#include "PemblitCore/Models/HelperEvent.h"
#include "PemblitCore/Models/ImageRole.h"
#include "PemblitCore/Models/MarkShape.h"
#include "PemblitCore/Models/Outcome.h"
#include "PemblitCore/Models/SourceKind.h"
#include "PemblitCore/Models/TaskStatus.h"

#include <gtest/gtest.h>

#include <unordered_set>

using namespace pemblit;

namespace {

// The result follows the order of allCases, so a comparison with a list checks order as well as
// spelling.
template <TextEnum E> std::vector<std::string> textsOfAllCases()
{
    std::vector<std::string> texts;
    for (E value : allCases<E>())
        texts.emplace_back(rawValue(value).utf8());
    return texts;
}

// Every case reads back from its own text, and no variant of the text names a case.
template <TextEnum E> void expectTextsRoundTrip()
{
    // Both lookups must agree on a case's own text, and both must refuse the five variants below.
    // For noChange these are NOCHANGE, NoChange, and the text with a space before, a space after
    // or a line feed after.
    for (E value : allCases<E>()) {
        const JSString& text = rawValue(value);
        EXPECT_EQ(caseFromText<E>(text), value);
        EXPECT_EQ(caseFromEquivalentText<E>(text), value);
        std::string utf8 = text.utf8();
        std::string upper = utf8, capital = utf8;
        // The cast to unsigned char is needed because toupper is undefined for negative char
        // values.
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // This relies on a text that is not empty and starts with a lower-case letter. A case
        // starting with a capital would equal its own variant and fail the check below.
        capital[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(capital[0])));
        for (const std::string& variant : {upper, capital, " " + utf8, utf8 + " ", utf8 + "\n"}) {
            EXPECT_FALSE(caseFromText<E>(JSString(variant))) << variant;
            EXPECT_FALSE(caseFromEquivalentText<E>(JSString(variant))) << variant;
        }
    }
    // An empty text names no case in either lookup.
    EXPECT_FALSE(caseFromText<E>(JSString()));
    EXPECT_FALSE(caseFromEquivalentText<E>(JSString()));
}

TEST(Enumerations, CasesAndTextsInOrder)
{
    using Texts = std::vector<std::string>;
    // The lists are written out by hand, not derived from the enumerations, so a reordered,
    // renamed, added or removed case fails here until its list is changed too.
    EXPECT_EQ(textsOfAllCases<TaskStatus>(), (Texts{"pending", "queued", "editing", "verifying", "done",
                                                    "failed", "interrupted", "cancelled", "needsInput"}));
    EXPECT_EQ(textsOfAllCases<Outcome>(), (Texts{"applied", "noChange", "needsInput"}));
    EXPECT_EQ(textsOfAllCases<SourceKind>(), (Texts{"pushToTalk", "transcript"}));
    EXPECT_EQ(textsOfAllCases<AgentName>(), (Texts{"codex", "claude"}));
    EXPECT_EQ(textsOfAllCases<MarkShape>(),
              (Texts{"strike", "cross", "underline", "loop", "arrow", "other"}));
    EXPECT_EQ(textsOfAllCases<ImageRole>(),
              (Texts{"start", "end", "screenshot", "fullScreen", "closeUp", "withoutInk"}));
    EXPECT_EQ(textsOfAllCases<ContextKind>(), (Texts{"screen", "mark", "point", "clip", "browser"}));
    EXPECT_EQ(textsOfAllCases<HelperEvent::Kind>(),
              (Texts{"state", "audioStart", "audioStop", "marksSettled", "marksPending", "projectConnected",
                     "taskDetails", "agents", "suggestions", "projectConnectionFailed"}));
    EXPECT_EQ(textsOfAllCases<AppMessage::Kind>(),
              (Texts{"configure",     "setKey",         "addProject",      "removeProject", "clearEdits",
                     "selectProject", "taskDetails",    "deleteTask",      "approveTask",   "cancelTask",
                     "restoreTask",   "pauseTask",      "resumeTask",      "setReview",     "connect",
                     "models",        "dismissError",   "setProjectAgent", "listen",        "stop",
                     "speechStart",   "audio",          "speechEnd",       "screen",        "mark",
                     "checkAgents",   "suggestProjects"}));
    // The names in code are the texts.
    EXPECT_EQ(textOf(TaskStatus::done), "done");
    // A name with an inner capital keeps it: the text is neither lowered nor split into words.
    EXPECT_EQ(textOf(ImageRole::fullScreen), "fullScreen");
    EXPECT_EQ(textOf(AppMessage::Kind::suggestProjects), "suggestProjects");
}

TEST(Enumerations, TextsReadBackExactly)
{
    // Each enumeration needs its own line here; a new one is not picked up by itself.
    expectTextsRoundTrip<TaskStatus>();
    expectTextsRoundTrip<Outcome>();
    expectTextsRoundTrip<SourceKind>();
    expectTextsRoundTrip<AgentName>();
    expectTextsRoundTrip<MarkShape>();
    expectTextsRoundTrip<ImageRole>();
    expectTextsRoundTrip<ContextKind>();
    expectTextsRoundTrip<AppMessage::Kind>();
    expectTextsRoundTrip<HelperEvent::Kind>();
    // One text may name cases of two enumerations; each reads its own.
    EXPECT_EQ(caseFromText<TaskStatus>("needsInput"), TaskStatus::needsInput);
    // The type argument picks the enumeration, so the shared text needsInput gives a different
    // case for each.
    EXPECT_EQ(caseFromText<Outcome>("needsInput"), Outcome::needsInput);
    EXPECT_FALSE(caseFromText<Outcome>("done"));
    EXPECT_FALSE(caseFromText<ImageRole>("full-screen"));
}

TEST(Enumerations, EquivalentTextsNameTheSameCase)
{
    // KELVIN SIGN decomposes canonically to "K".
    JSString kelvin(std::u16string_view(u"set\u212Aey"));
    // The exact lookup sees U+212A as different from K and finds nothing. The canonical one treats
    // the text as setKey and finds the case.
    EXPECT_FALSE(caseFromText<AppMessage::Kind>(kelvin));
    EXPECT_EQ(caseFromEquivalentText<AppMessage::Kind>(kelvin), AppMessage::Kind::setKey);
    // A lone surrogate counts as U+FFFD, which names nothing.
    JSString lone(std::u16string_view(u"done\xDC00"));
    // The stray unit is not dropped: the text is compared as done followed by U+FFFD, which
    // differs from done.
    EXPECT_FALSE(caseFromEquivalentText<TaskStatus>(lone));
    // Compatibility forms are not canonical: full-width letters stay different.
    EXPECT_FALSE(caseFromEquivalentText<AgentName>(JSString(std::u16string_view(u"\uFF43odex"))));
    // One code unit against two: the precomposed letter equals e followed by a combining acute
    // accent.
    EXPECT_TRUE(canonicallyEquivalent(JSString(std::u16string_view(u"\u00E9")),
                                      JSString(std::u16string_view(u"e\u0301"))));
}

TEST(Enumerations, HashIsTheTextHash)
{
    // The hash of a case is that of its text, so the two can be compared directly.
    EXPECT_EQ(std::hash<TaskStatus>()(TaskStatus::done), JSString("done").hash());
    // Three entries go in, but arrow is given twice, so two remain.
    std::unordered_set<MarkShape> shapes{MarkShape::arrow, MarkShape::loop, MarkShape::arrow};
    EXPECT_EQ(shapes.size(), 2u);
}

} // namespace
