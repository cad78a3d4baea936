/*
 * Runs the real exchange against servers on this machine that send scripted bytes, then the
 * card-title path on top of it. ScriptedServer keeps what the client sent so that a test can check
 * the request as well as the response. failureOf turns a FetchError into one string to compare.
 * CardTitleOverHTTP adds a loop, which has to be pumped until the title's promise settles.
 */
#include "PemblitCore/Clients/FetchError.h"
#include "PemblitCore/Engine/Shell/LoopSeams.h"
#include "PemblitCore/OpenAI/Fetch.h"
#include "PemblitCore/OpenAI/OpenAIClient.h"
#include "Support/LocalServer.h"
#include "Support/LoopPump.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pemblit;
using namespace pemblit::testing;

namespace {

// The blank line that ends the head follows `extra` directly, so each extra header line must bring
// its own line break.
std::string httpReply(int status, const std::string& body, const std::string& extra = "")
{
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + extra + "\r\n" + body;
}

// Answers every request with the same bytes and keeps the last request it read.
struct ScriptedServer {
    explicit ScriptedServer(std::string reply, bool tls = false)
        : server(
              [this, reply](ServerConnection& connection) {
                  // The request is stored before the reply is written, so a client that has its
                  // response can rely on head and body being filled.
                  auto request = connection.readRequest();
                  {
                      std::lock_guard<std::mutex> guard(lock);
                      head = request.first;
                      body = request.second;
                  }
                  connection.write(reply);
              },
              tls)
    {
    }
    std::mutex lock;
    std::string head;
    std::string body;
    // Declared last so that the lock and strings its handler uses are built before it and
    // destroyed after it.
    LocalServer server;
};

FetchRequest post(const std::string& url, double timeout = 5000)
{
    return FetchRequest{JSString(url), "POST", {{"Content-Type", "application/json"}}, "{}", timeout};
}

// Gives "name: message", followed by the error's code if it has one. Exceptions of other types
// pass through and fail the test.
std::string failureOf(const std::function<void()>& body)
{
    try {
        body();
    } catch (const FetchError& error) {
        return error.name.utf8() + ": " + error.message.utf8() + (error.code ? " " + std::to_string(*error.code) : "");
    }
    return "<no error>";
}

} // namespace

TEST(FetchTimeouts, ClampsTheDelay)
{
    using std::chrono::microseconds;
    EXPECT_EQ(Fetch::timeoutDelay(5000), microseconds(5000000));
    // A fraction within the range is kept to the microsecond.
    EXPECT_EQ(Fetch::timeoutDelay(1.5), microseconds(1500));
    // NaN, zero and a negative stand beside the near misses: 0.5 is just under the lower limit and
    // 2147483648 one above the upper.
    for (double odd : {0.0, -5.0, std::nan(""), 2147483648.0, 0.5})
        EXPECT_EQ(Fetch::timeoutDelay(odd), microseconds(1000)) << odd;
}

TEST(FetchExchange, SendsTheRequestAsGiven)
{
    ScriptedServer scripted(httpReply(302, "moved", "Location: /elsewhere\r\n"));
    // The repeated name must arrive as two lines in the given order, not merged into one.
    FetchRequest request{JSString(scripted.server.url() + "/v1/responses?x=1"), "POST",
                         {{"X-Twice", "one"}, {"X-Twice", "two"}, {"Authorization", "Bearer k"}},
                         "{\"caf\xC3\xA9\":1}", 5000};
    FetchResponse response = Fetch::urlSession(request);
    EXPECT_EQ(response.status, 302); // not followed
    EXPECT_EQ(std::string(response.body.begin(), response.body.end()), "moved");
    std::lock_guard<std::mutex> guard(scripted.lock);
    EXPECT_EQ(scripted.head.rfind("POST /v1/responses?x=1 HTTP/1.1\r\n", 0), 0u);
    EXPECT_NE(scripted.head.find("\r\nX-Twice: one\r\nX-Twice: two\r\n"), std::string::npos);
    EXPECT_NE(scripted.head.find("\r\nAuthorization: Bearer k\r\n"), std::string::npos);
    // libcurl on its own gives a POST a form Content-Type and may add Expect for larger bodies.
    // The request names neither, so neither may appear.
    EXPECT_EQ(scripted.head.find("Expect:"), std::string::npos);
    EXPECT_EQ(scripted.head.find("Content-Type"), std::string::npos);
    EXPECT_EQ(scripted.head.find("Cookie"), std::string::npos);
    EXPECT_EQ(scripted.body, "{\"caf\xC3\xA9\":1}");
    // The reply closes its connection, so following the redirect to this server would have needed
    // a second one.
    EXPECT_EQ(scripted.server.accepted(), 1);
}

TEST(FetchExchange, EmptyBodiesBothWays)
{
    // A 204 has no body by definition, so the exchange must end without a Content-Length.
    ScriptedServer scripted("HTTP/1.1 204 No Content\r\n\r\n");
    FetchResponse response = Fetch::urlSession(FetchRequest{JSString(scripted.server.url()), "POST", {}, "", 5000});
    EXPECT_EQ(response.status, 204);
    EXPECT_TRUE(response.body.empty());
    std::lock_guard<std::mutex> guard(scripted.lock);
    // An empty POST still states its length.
    EXPECT_NE(scripted.head.find("Content-Length: 0\r\n"), std::string::npos);
}

TEST(FetchExchange, FailsLikeNodesFetch)
{
    int closed = LocalServer::closedPort();
    EXPECT_EQ(failureOf([&] { Fetch::urlSession(post("http://127.0.0.1:" + std::to_string(closed))); }),
              "TypeError: fetch failed");
    EXPECT_EQ(failureOf([&] { Fetch::urlSession(post("not a url")); }),
              "TypeError: Failed to parse URL from not a url");
    EXPECT_EQ(failureOf([&] {
                  // The port is closed, so getting the header message instead of "fetch failed"
                  // shows that the check comes before connecting. The expected text also leaves
                  // out the value.
                  FetchRequest request = post("http://127.0.0.1:" + std::to_string(closed));
                  request.headers.push_back({"Authorization", "Bearer sk-secret\r\nX-Injected: 1"});
                  Fetch::urlSession(request);
              }),
              "TypeError: Invalid character in header content [\"Authorization\"]");

    // Announces 100 bytes, sends 10 and resets: a status of 200 that has already arrived does not
    // save a body cut short.
    LocalServer reset([](ServerConnection& connection) {
        connection.readRequest();
        connection.write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"output\":");
        connection.reset();
    });
    EXPECT_EQ(failureOf([&] { Fetch::urlSession(post(reset.url())); }), "TypeError: fetch failed");
}

TEST(FetchExchange, RefusesAnOversizedBody)
{
    // A peer's body is kept up to the bound; one byte more, or a chunked body that never ends, fails the
    // exchange instead of filling the memory until the time-out.
    const std::string atBound(Fetch::maxBody, 'x');
    // The bound itself is still allowed. The longer time-out leaves room for moving 32 MiB.
    ScriptedServer exact(httpReply(200, atBound));
    EXPECT_EQ(Fetch::urlSession(post(exact.server.url(), 20000)).body.size(), Fetch::maxBody);

    ScriptedServer over(httpReply(200, atBound + "x"));
    EXPECT_EQ(failureOf([&] { Fetch::urlSession(post(over.server.url(), 20000)); }), "TypeError: fetch failed");

    LocalServer endless([](ServerConnection& connection) {
        connection.readRequest();
        if (!connection.write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n")) return;
        // Chunk sizes are written in hexadecimal, so "100000" announces the 0x100000 bytes (1 MiB)
        // that follow; change both together.
        const std::string chunk = "100000\r\n" + std::string(0x100000, 'y') + "\r\n";
        // Eight times the bound, then silence: without the bound the exchange waits for its time-out.
        for (size_t sent = 0; sent < 8 * Fetch::maxBody && connection.write(chunk); sent += 0x100000) {
        }
        connection.readSome(); // until the client hangs up
    });
    // A "TimeoutError" here would mean that the clock, not the bound, had ended the exchange.
    EXPECT_EQ(failureOf([&] { Fetch::urlSession(post(endless.url(), 20000)); }), "TypeError: fetch failed");
}

TEST(FetchExchange, TimesOutOnItsOwnClock)
{
    // The handler refers to these three, so they are declared before the server and outlive it.
    std::mutex lock;
    std::condition_variable done;
    bool released = false;
    LocalServer silent([&](ServerConnection& connection) {
        connection.readRequest();
        std::unique_lock<std::mutex> guard(lock);
        // The ten seconds are a fallback that keeps the handler from waiting forever if nothing
        // releases it.
        done.wait_for(guard, std::chrono::seconds(10), [&] { return released; });
    });
    // The final 23 is the error's code, appended by failureOf.
    EXPECT_EQ(failureOf([&] { Fetch::urlSession(post(silent.url(), 50)); }),
              "TimeoutError: The operation was aborted due to timeout 23");
    {
        // Set under the lock the handler waits with, so the wake-up cannot slip in between its
        // test and its wait.
        std::lock_guard<std::mutex> guard(lock);
        released = true;
    }
    done.notify_all();
}

TEST(FetchExchange, VerifiesCertificates)
{
    ScriptedServer scripted(httpReply(200, "secure"), true);
    {
        // caFile treats an empty value as unset, which leaves the system's roots alone to judge
        // the test certificate.
        ScopedEnv noExtra("PEMBLIT_CA_FILE", "");
        EXPECT_EQ(failureOf([&] { Fetch::urlSession(post(scripted.server.url("https"))); }),
                  "TypeError: fetch failed");
    }
    ScopedEnv trusted("PEMBLIT_CA_FILE", TestCertificate::shared().pemPath());
    FetchResponse response = Fetch::urlSession(post(scripted.server.url("https")));
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(std::string(response.body.begin(), response.body.end()), "secure");
    // The certificate names 127.0.0.1 and localhost only.
    EXPECT_EQ(failureOf([&] {
                  Fetch::urlSession(post("https://127.0.0.2:" + std::to_string(scripted.server.port())));
              }),
              "TypeError: fetch failed");
}

// The whole card-title path: the loop-bound fetch over the live exchange, against scripted
// answers of a local service.
class CardTitleOverHTTP : public ::testing::Test {
protected:
    // Declared before the pump, which is constructed from it.
    JSLoop loop{0.0};
    LoopPump pump{loop};

    std::string titleFrom(const std::string& baseURL)
    {
        // Has to be in place before summarizeIntent, which reads the base address while it builds
        // the request.
        ScopedEnv base("PEMBLIT_OPENAI_URL", baseURL);
        // Adapts the blocking urlSession to the promise-returning form that the loop overload
        // takes.
        LoopFetch fetch = LoopSeams::loopFetch(loop, Fetch::urlSession);
        JSPromise<JSString> promise = OpenAIClient::summarizeIntent("sk-live", "gpt-4.1-mini", "make it red",
                                                                    {}, loop, fetch);
        EXPECT_TRUE(pump.until([&] { return !promise.isPending(); }));
        auto settled = promise.settled();
        // Reached without a result if the pump gave up; the expectation above does not stop the
        // function, so this avoids reading an unsettled promise.
        if (!settled) return "<pending>";
        if (!settled->ok()) return "error: " + describeError(settled->error());
        return settled->value().utf8();
    }
};

TEST_F(CardTitleOverHTTP, ScriptedReplies)
{
    // The least that outputText needs for a title; "status" may be missing.
    std::string text = "{\"output\":[{\"content\":[{\"type\":\"output_text\",\"text\":\"Make header red\"}]}]}";
    // The empty 429 body is not valid JSON, yet the limit message must win. The second reply
    // starts with a byte order mark that must not reach the parser.
    struct Case {
        std::string reply;
        std::string result;
    } cases[] = {
        {httpReply(200, text), "Make header red"},
        {httpReply(200, "\xEF\xBB\xBF" + text), "Make header red"},
        {httpReply(200, "<html>"), "error: Unexpected token '<', \"<html>\" is not valid JSON"},
        {httpReply(200, "{\"status\":\"incomplete\",\"output\":[]}"),
         "error: The OpenAI response did not finish. Retry the request."},
        {httpReply(401, "{}"), "error: Pemblit's OpenAI key was rejected. Update Pemblit to the latest version."},
        {httpReply(429, ""), "error: Pemblit's OpenAI limit is reached. Try again later."},
        {httpReply(500, "{\"error\":{\"code\":\"server_error\"}}"), "error: OpenAI request failed (500, server_error)."},
    };
    // A server has one fixed reply, so each case gets its own.
    for (const Case& c : cases) {
        ScriptedServer scripted(c.reply);
        EXPECT_EQ(titleFrom(scripted.server.url()), c.result);
    }
    EXPECT_EQ(titleFrom("http://127.0.0.1:" + std::to_string(LocalServer::closedPort())), "error: fetch failed");
    // The settings accept this address for its https scheme, so the failure comes from the fetch
    // and its message shows the full URL with the path added.
    EXPECT_EQ(titleFrom("https://bad host"), "error: Failed to parse URL from https://bad host/v1/responses");
}

TEST_F(CardTitleOverHTTP, BodyArrivesByteForByte)
{
    ScriptedServer scripted(httpReply(200, "{\"output\":[]}"));
    // The result is ignored: an empty output ends as an error, but the request has been recorded
    // by then.
    titleFrom(scripted.server.url());
    // Built from the same key, model and speech as in titleFrom; keep the two in step.
    FetchRequest expected = OpenAIClient::request("sk-live", OpenAIClient::titleBody("gpt-4.1-mini", "make it red", {}),
                                                  5000);
    std::lock_guard<std::mutex> guard(scripted.lock);
    EXPECT_EQ(scripted.body, expected.body.utf8());
    EXPECT_EQ(scripted.head.rfind("POST /v1/responses HTTP/1.1\r\n", 0), 0u);
    // Matching both lines as one string also fixes their order and that nothing stands between
    // them.
    EXPECT_NE(scripted.head.find("\r\nAuthorization: Bearer sk-live\r\nContent-Type: application/json\r\n"),
              std::string::npos);
}

TEST_F(CardTitleOverHTTP, OverTLSWithTheExtraCertificate)
{
    // Stays in force during titleFrom, which sets a different variable.
    ScopedEnv trusted("PEMBLIT_CA_FILE", TestCertificate::shared().pemPath());
    ScriptedServer scripted(
        httpReply(200, "{\"output\":[{\"content\":[{\"type\":\"output_text\",\"text\":\"Secure title\"}]}]}"), true);
    // Uses the certificate's host name instead of its address.
    EXPECT_EQ(titleFrom("https://localhost:" + std::to_string(scripted.server.port())), "Secure title");
}
