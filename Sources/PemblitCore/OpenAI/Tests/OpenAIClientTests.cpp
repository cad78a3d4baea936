/*
 * Runs OpenAIClient::summarizeIntent against scripted answers and checks both the request it
 * builds and the title or error it settles with. The fixture shares one loop, one list of recorded
 * requests and one replaceable reply among its helpers. A test sets the reply, starts the call,
 * drains the loop and only then reads the promise or the recorded request. The last test covers
 * the overload that takes a plain fetcher and returns or throws directly, without the fixture's
 * loop.
 */
#include "PemblitCore/Clients/FetchError.h"
#include "PemblitCore/JS/JSON.h"
#include "PemblitCore/OpenAI/OpenAIClient.h"
#include "Support/LocalServer.h"

#include <gtest/gtest.h>

using namespace pemblit;
using pemblit::testing::ScopedEnv;

namespace {

std::vector<uint8_t> bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// The text goes through the JSON writer, so quotes and line breaks in a case, such as " NONE\n",
// are escaped and the body stays valid JSON.
std::string answerWith(const std::string& text)
{
    return "{\"output\":[{\"content\":[{\"type\":\"output_text\",\"text\":" +
           JSON::stringifyUTF8(JSValue(JSString(text))) + "}]}]}";
}

// A manual loop and a fetch that answers from a script and keeps the requests.
class CardTitleClient : public ::testing::Test {
protected:
    JSLoop loop{0.0};
    std::vector<FetchRequest> requests;
    std::function<FetchResponse(const FetchRequest&)> reply = [](const FetchRequest&) {
        return FetchResponse{200, bytes(answerWith("Make header red"))};
    };

    // The closure captures the fixture by pointer, so it must not outlive the test. Each call
    // stores the request before asking for a reply, so a reply that throws still leaves its
    // request on record.
    LoopFetch fetch()
    {
        return [this](const FetchRequest& request) {
            requests.push_back(request);
            JSPromise<FetchResponse> promise(loop);
            try {
                // A reply that throws becomes a rejected promise, which lets a test play a failed
                // fetch by throwing from its script.
                promise.resolve(reply(request));
            } catch (...) {
                promise.reject(std::current_exception());
            }
            return promise;
        };
    }

    // The settled title, or "error: " and the error's text.
    std::string summarize(const JSValue& speech, const std::vector<Context>& contexts = {})
    {
        JSPromise<JSString> promise =
            OpenAIClient::summarizeIntent("sk-test", JSValue("gpt-4.1-mini"), speech, contexts, loop, fetch());
        // The promise is read only once the loop has no more work. The "<pending>" result keeps a
        // promise that never settled apart from an empty title, which is a valid answer.
        loop.runUntilIdle();
        auto settled = promise.settled();
        if (!settled) return "<pending>";
        if (!settled->ok()) return "error: " + describeError(settled->error());
        return settled->value().utf8();
    }

    // The new reply stays in place for later calls in the same test. It captures the status and
    // body by value because it outlives this function's arguments.
    std::string withReply(int64_t status, const std::string& body)
    {
        reply = [status, body](const FetchRequest&) { return FetchResponse{status, bytes(body)}; };
        return summarize("make it red");
    }
};

Context screen(const std::string& image)
{
    return Context(JSObject{{"kind", "screen"}, {"imageData", JSString(image)}});
}

Context mark(double number)
{
    return Context(JSObject{{"kind", "mark"}, {"number", number}, {"imageData", "AAAA"}});
}

} // namespace

TEST_F(CardTitleClient, SendsTheTitleRequest)
{
    // The base ends in a slash, yet the expected URL has a single slash before "v1". The variable
    // has to stay set while the request is built, so this object lives for the whole test.
    ScopedEnv base("PEMBLIT_OPENAI_URL", "http://127.0.0.1:9/");
    // The third context has an empty image. It still takes index 2 in the references but adds
    // neither a label nor an image part to the content.
    EXPECT_EQ(summarize("make it red", {screen("SCREEN"), mark(1), screen("")}), "Make header red");
    ASSERT_EQ(requests.size(), 1u);
    const FetchRequest& request = requests[0];
    EXPECT_EQ(request.url, JSString("http://127.0.0.1:9/v1/responses"));
    EXPECT_EQ(request.method, JSString("POST"));
    std::vector<FetchRequest::Header> headers = {{"Authorization", "Bearer sk-test"},
                                                 {"Content-Type", "application/json"}};
    EXPECT_EQ(request.headers, headers);
    // This is JSON text inside a JSON string, hence the doubled escaping. The screen takes index
    // 0, so the mark numbered 1 is also reference 1.
    EXPECT_EQ(request.timeout, 5000);
    // The summaries, references and image labels come from the prompt-assembly helpers.
    std::string payload = "{\\\"speech\\\":\\\"make it red\\\",\\\"marks\\\":"
                          "[\\\"Mark 1 (reference 1): mark at no readable text.\\\"],\\\"references\\\":"
                          "[{\\\"index\\\":0,\\\"kind\\\":\\\"screen\\\"},"
                          "{\\\"index\\\":1,\\\"kind\\\":\\\"mark\\\",\\\"number\\\":1},"
                          "{\\\"index\\\":2,\\\"kind\\\":\\\"screen\\\"}]}";
    // The body is compared as text, so the order of members matters as well as their values.
    std::string expected =
        "{\"model\":\"gpt-4.1-mini\",\"instructions\":" +
        JSON::stringifyUTF8(JSValue(OpenAIClient::titleInstructions())) +
        ",\"input\":[{\"role\":\"user\",\"content\":[{\"type\":\"input_text\",\"text\":\"" + payload +
        "\"},{\"type\":\"input_text\",\"text\":\"Screenshot (reference "
        "0).\"},{\"type\":\"input_image\",\"image_url\":"
        "\"data:image/jpeg;base64,SCREEN\",\"detail\":\"high\"},{\"type\":\"input_text\",\"text\":\"Mark 1 "
        "(reference 1): close-up.\"},"
        "{\"type\":\"input_image\",\"image_url\":\"data:image/jpeg;base64,AAAA\",\"detail\":\"high\"}]}],"
        "\"max_output_tokens\":128,\"store\":false}";
    EXPECT_EQ(request.body.utf8(), expected);
    // The expected body takes its instructions from the same function, so that comparison can't
    // notice a change in them. This pins their length, and an intended edit that alters the length
    // must update the number.
    EXPECT_EQ(OpenAIClient::titleInstructions().length(), 705u);
}

TEST_F(CardTitleClient, LeavesOutWhatIsUndefinedOrAbsent)
{
    ScopedEnv base("PEMBLIT_OPENAI_URL", "https://service.test");
    // Model and speech are both undefined here, and the one context is no mark, so three optional
    // members have nothing to carry.
    JSPromise<JSString> promise =
        OpenAIClient::summarizeIntent("k", JSValue(), JSValue(), {screen("x")}, loop, fetch());
    loop.runUntilIdle();
    ASSERT_EQ(requests.size(), 1u);
    JSValue body = JSON::parse(requests[0].body);
    // The member must be absent, not present with a null value.
    EXPECT_FALSE(body.objectValue()->has("model"));
    JSValue content = (*body["input"].arrayValue())[0]["content"];
    // The first content part holds the payload as a string, so it needs a second parse.
    JSValue payload = JSON::parse(*(*content.arrayValue())[0]["text"].stringValue());
    EXPECT_EQ(JSON::stringifyUTF8(payload), "{\"references\":[{\"index\":0,\"kind\":\"screen\"}]}");
    EXPECT_EQ(requests[0].url, JSString("https://service.test/v1/responses"));
}

TEST_F(CardTitleClient, NoContextGivesOneTextPart)
{
    // The title is ignored here; the call is made for the request it records.
    summarize("hello");
    JSValue body = JSON::parse(requests.at(0).body);
    JSValue content = (*body["input"].arrayValue())[0]["content"];
    ASSERT_EQ(content.arrayValue()->size(), 1u);
    // Without contexts "references" stays as an empty array, while "marks" is left out altogether.
    EXPECT_EQ((*content.arrayValue())[0]["text"], JSValue("{\"speech\":\"hello\",\"references\":[]}"));
}

TEST_F(CardTitleClient, MapsAnswersToTitles)
{
    // Surrounding whitespace is ignored only when looking for NONE: " NONE\n" gives an empty
    // title, but "  Spaced  " keeps its spaces. The word must match in case and in full, so "None"
    // and "NONE." are titles.
    struct Case {
        std::string text;
        std::string title;
    } cases[] = {
        {" NONE\n", ""}, {"NONE", ""}, {"None", "None"}, {"NONE.", "NONE."}, {"  Spaced  ", "  Spaced  "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(withReply(200, answerWith(c.text)), c.title) << c.text;
}

TEST_F(CardTitleClient, MapsStatusesToMessages)
{
    // Statuses 200 to 299 count as success, and any other is reported without needing a readable
    // body. A code of 0 or "" is left out of the message, while 7 is shown. Wrongly shaped bodies
    // give the errors JavaScript would. With "[{content:[null]}, null]" the complaint is about
    // 'content', not 'type', because the items are flattened before any part is examined. The
    // "incomplete" row drops the opening brace of a good answer to put a status member in front.
    struct Case {
        int64_t status;
        std::string body;
        std::string result;
    } cases[] = {
        {429, "{\"error\":{\"code\":\"x\"}}", "error: Pemblit's OpenAI limit is reached. Try again later."},
        {401, "not json", "error: Pemblit's OpenAI key was rejected. Update Pemblit to the latest version."},
        {500, "{\"error\":{\"code\":\"rate_exceeded\"}}", "error: OpenAI request failed (500, rate_exceeded)."},
        {404, "<html>", "error: OpenAI request failed (404)."},
        {500, "{\"error\":{\"code\":0}}", "error: OpenAI request failed (500)."},
        {500, "{\"error\":{\"code\":\"\"}}", "error: OpenAI request failed (500)."},
        {500, "{}", "error: OpenAI request failed (500)."},
        {500, "{\"error\":null}", "error: OpenAI request failed (500)."},
        {503, "{\"error\":{\"code\":7}}", "error: OpenAI request failed (503, 7)."},
        {199, "{}", "error: OpenAI request failed (199)."},
        {200, "{\"status\":\"incomplete\"," + answerWith("x").substr(1),
         "error: The OpenAI response did not finish. Retry the request."},
        {200, "{}", "error: The OpenAI response did not finish. Retry the request."},
        {200, "{\"output\":null}", "error: The OpenAI response did not finish. Retry the request."},
        {200, "{\"output\":\"x\"}", "error: data.output?.flatMap is not a function"},
        {200, "{\"output\":[null]}", "error: Cannot read properties of null (reading 'content')"},
        {200, "{\"output\":[{\"content\":[null]}, null]}", "error: Cannot read properties of null (reading 'content')"},
        {200, "{\"output\":[{\"content\":[null]}]}", "error: Cannot read properties of null (reading 'type')"},
        {200, "null", "error: Cannot read properties of null (reading 'output')"},
        {200, "{\"output\": [1, 2, x]}", "error: Unexpected token 'x', ...\"\": [1, 2, x]}\" is not valid JSON"},
        {200, "", "error: Unexpected end of JSON input"},
        {299, "\xEF\xBB\xBF" + answerWith("With mark"), "With mark"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(withReply(c.status, c.body), c.result) << c.status << " " << c.body;
}

TEST_F(CardTitleClient, JoinsOutputTextParts)
{
    // The refusal sits between two text parts and must be skipped, with the others joined in order
    // and no separator added.
    std::string oneItem = "{\"output\":[{\"content\":[{\"type\":\"output_text\",\"text\":\"Make\"},"
                          "{\"type\":\"refusal\",\"text\":\"no\"},{\"type\":\"output_text\",\"text\":\" it red\"}]}]}";
    // An item without content adds nothing, a lone object counts as one part just as flatMap would
    // keep it, and a null text adds nothing to the title.
    std::string twoItems = "{\"output\":[{\"type\":\"reasoning\"},{\"content\":[{\"type\":\"output_text\",\"text\":"
                           "\"Make\"}]},{\"content\":{\"type\":\"output_text\",\"text\":\" it red\"}},"
                           "{\"content\":[{\"type\":\"output_text\",\"text\":null}]}]}";
    EXPECT_EQ(withReply(200, oneItem), "Make it red");
    EXPECT_EQ(withReply(200, twoItems), "Make it red");
}

TEST_F(CardTitleClient, PassesFetchFailuresThrough)
{
    reply = [](const FetchRequest&) -> FetchResponse { throw FetchError::timeout(); };
    JSPromise<JSString> promise = OpenAIClient::summarizeIntent("k", "m", "s", {}, loop, fetch());
    loop.runUntilIdle();
    // The checks below dereference the settled result, so the test has to stop here if there is
    // none or it succeeded.
    ASSERT_TRUE(promise.settled() && !promise.settled()->ok());
    // Rethrowing reveals the error's type. An error of another type isn't caught here and fails
    // the test by escaping it.
    try {
        std::rethrow_exception(promise.settled()->error());
    } catch (const FetchError& error) {
        EXPECT_EQ(error.name, JSString("TimeoutError"));
        EXPECT_EQ(error.code, 23);
    }
}

TEST_F(CardTitleClient, TheFetcherFormAppliesTheSameRules)
{
    // The fetcher returns its response directly, so no loop has to be run. The timeout is checked
    // inside it because this form bypasses the fixture's record of requests.
    AsyncFetch fetcher = [](const FetchRequest& request) {
        EXPECT_EQ(request.timeout, 5000);
        return FetchResponse{200, bytes(answerWith("NONE"))};
    };
    EXPECT_EQ(OpenAIClient::summarizeIntent("k", "m", "s", {}, fetcher), JSString());
    AsyncFetch limited = [](const FetchRequest&) { return FetchResponse{429, {}}; };
    // With no promise to reject, a failed status reaches the caller as a thrown JSError.
    EXPECT_THROW(OpenAIClient::summarizeIntent("k", "m", "s", {}, limited), JSError);
}
