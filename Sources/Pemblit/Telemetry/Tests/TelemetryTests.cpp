#include "Pemblit/Telemetry/CurlTelemetrySession.h"
#include "Pemblit/Telemetry/Telemetry.h"

#include "ManualClock.h"

#include "PemblitCore/JS/JSON.h"
#include "Support/FileContents.h"
#include "Support/TemporaryFolder.h"

#include <optional>

#include "Support/LocalServer.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <csignal>
#include <deque>
#include <filesystem>
#include <set>
#include <future>
#include <mutex>
#include <thread>

using namespace Pemblit;
using namespace std::chrono_literals;
using pemblit::testing::LocalServer;
using pemblit::testing::ScopedEnv;
using pemblit::testing::ServerConnection;
using pemblit::testing::TestCertificate;
using pemblit::testsupport::FileContents;
using pemblit::testsupport::TemporaryFolder;

namespace {

// Rests on mode() giving a negative number when there is no file.
bool exists(const std::string& path) { return FileContents::mode(path) >= 0; }

// The analytics service on 127.0.0.1 over TLS with the test CA. Each request takes the next
// planned answer (200 once the plan is used up).
class FakeService {
public:
    // Reset drops the connection without an answer, Hold waits for release() and then answers with
    // the planned status, and Redirect sends a 307 pointing back at this same server.
    enum class Answer { Status, Reset, Hold, Redirect };
    struct Plan {
        Answer answer = Answer::Status;
        // Used by Status and Hold only; Reset and Redirect ignore it, which is why the tables
        // below give them 0.
        int status = 200;
    };
    struct Received {
        std::string head;
        std::string body;
    };

    FakeService() : m_server([this](ServerConnection& connection) { serve(connection); }, true)
    {
        std::signal(SIGPIPE, SIG_IGN); // a late answer to a client that gave up must not end the tests
    }
    // Wakes a handler still waiting in Hold. Without this it could sit there for up to 20 seconds
    // while the members it uses are being torn down.
    ~FakeService() { release(); }

    std::string origin() const { return m_server.url("https"); }
    void plan(std::deque<Plan> answers)
    {
        std::lock_guard lock(m_mutex);
        m_plan = std::move(answers);
    }
    // Lets a held answer go (with 200).
    void release()
    {
        std::lock_guard lock(m_mutex);
        // Never set back, so a Hold reached after this is answered at once.
        m_released = true;
        m_changed.notify_all();
    }
    // Counts requests read, not requests answered: serve() records a request before it acts on the
    // plan, so this returns true while the answer is still held. False means that 20 seconds went
    // by.
    bool waitForRequests(size_t count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 20s, [&] { return m_received.size() >= count; });
    }
    std::vector<Received> received()
    {
        std::lock_guard lock(m_mutex);
        return m_received;
    }

private:
    // Records the request and takes its plan under one lock, then answers with the lock released,
    // so received() and release() are not blocked by a slow exchange.
    void serve(ServerConnection& connection)
    {
        auto [head, body] = connection.readRequest();
        // Keeps its defaults, Status with 200, when the plan is used up.
        Plan plan;
        {
            std::lock_guard lock(m_mutex);
            m_received.push_back({head, body});
            m_changed.notify_all();
            if (!m_plan.empty()) {
                plan = m_plan.front();
                m_plan.pop_front();
            }
        }
        switch (plan.answer) {
        case Answer::Reset:
            connection.reset();
            return;
        // The wait gives up the mutex while it sleeps, which is what lets release() take it and
        // set the flag. After that the held request falls to the common answer at the end.
        case Answer::Hold: {
            std::unique_lock lock(m_mutex);
            m_changed.wait_for(lock, 20s, [&] { return m_released; });
            break;
        }
        // A 307 asks the client to repeat the same POST at the new address. A client that followed
        // it would come back here and show up as a second received request.
        case Answer::Redirect:
            connection.write("HTTP/1.1 307 Temporary Redirect\r\nLocation: " + origin() +
                             "/elsewhere/\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            return;
        case Answer::Status:
            break;
        }
        // The Content-Length of 2 is the body "{}".
        connection.write("HTTP/1.1 " + std::to_string(plan.status) +
                         " Answer\r\nContent-Type: application/json\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Plan> m_plan;
    std::vector<Received> m_received;
    bool m_released = false;
    // Declared last so that it is built after the mutex, plan and flag that serve() uses and is
    // destroyed before them. Moved further up, a connection could reach members that do not exist
    // yet or no longer do.
    LocalServer m_server;
};

// Records requests; the test ends each exchange by hand.
class RecordingSession final : public TelemetrySession {
public:
    // Never answers by itself, so a batch stays in flight until complete() is called. m_requests
    // keeps the full history, while m_pending holds only the exchanges not yet ended.
    void send(Request request, Completion done) override
    {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(std::move(request));
        m_pending.push_back(std::move(done));
    }
    size_t sent()
    {
        std::lock_guard lock(m_mutex);
        return m_requests.size();
    }
    // Needs at least one earlier send(), as back() on an empty vector is undefined; the tests
    // assert sent() before they call it.
    Request last()
    {
        std::lock_guard lock(m_mutex);
        return m_requests.back();
    }
    // Ends the oldest open exchange first. The completion is moved out and called after the lock
    // is dropped, because it may lead to another send(), and a std::mutex cannot be locked twice
    // by one thread.
    void complete(std::optional<long> status)
    {
        Completion done;
        {
            std::lock_guard lock(m_mutex);
            // Returns from complete() only; the test itself goes on after the failure is recorded.
            ASSERT_FALSE(m_pending.empty());
            done = std::move(m_pending.front());
            m_pending.pop_front();
        }
        done(status);
    }

private:
    std::mutex m_mutex;
    std::vector<Request> m_requests;
    std::deque<Completion> m_pending;
};

// Members are built in the order declared: m_directory is computed from m_root, so the temporary
// folder has to come first. Tests that run a table point m_directory at a fresh folder for each
// row.
class TelemetryTest : public ::testing::Test {
protected:
    TelemetryTest() : m_clock(std::make_shared<ManualClock>())
    {
        m_queue = std::make_shared<TelemetryQueue>("pemblit.telemetry.test", m_clock);
    }

    // The default host is only a well-formed address. The tests that use it pass a
    // RecordingSession, so nothing connects to port 1.
    Telemetry::Config config(const std::string& host = "https://127.0.0.1:1") const
    {
        return Telemetry::Config{"phc_test_Key-1", host, "local"};
    }
    // The two common properties given here are the ones stamped on captured events, so the tests
    // that compare properties expect exactly these. Senders made in one test share the folder and
    // the queue unless the test changes m_directory.
    std::shared_ptr<Telemetry> make(std::shared_ptr<TelemetrySession> session, const std::string& host = "https://127.0.0.1:1")
    {
        return Telemetry::create(config(host), m_directory, {{"$lib", "pemblit"}, {"build", "local"}},
                                 std::move(session), m_queue);
    }
    std::shared_ptr<Telemetry> makeFor(FakeService& service)
    {
        return make(std::make_shared<CurlTelemetrySession>(), service.origin());
    }
    // Waits until every job posted so far, and the jobs those post, have run: the timer's tick
    // and the flush it posts each take one more round of the queue.
    void settle()
    {
        // An empty job run with sync() returns once the jobs queued ahead of it are done. A job
        // posted by one of those lands behind it, hence the further rounds; three rounds cover a
        // chain of three jobs.
        for (int round = 0; round < 3; ++round)
            m_queue->sync([] {});
    }
    // True says that the flush ended, not that anything was delivered: a failed exchange and a
    // flush refused while backing off also end it. Callers check queuedEvents() or failures() for
    // the outcome.
    static bool flushAndWait(Telemetry& telemetry, std::optional<double> timeout = std::nullopt)
    {
        // Shared with the callback because the callback may still run after the 20 second wait has
        // given up, when a promise on this stack frame would be gone.
        auto done = std::make_shared<std::promise<void>>();
        telemetry.flush(timeout, [done] { done->set_value(); });
        return done->get_future().wait_for(20s) == std::future_status::ready;
    }
    std::string queueFile() const { return m_directory + "/telemetry-queue.json"; }
    std::string idFile() const { return m_directory + "/telemetry-id"; }

    TemporaryFolder m_root{"pemblit-telemetry"};
    std::string m_directory = m_root / "share/Pemblit";
    std::shared_ptr<ManualClock> m_clock;
    std::shared_ptr<TelemetryQueue> m_queue;
    // Points PEMBLIT_CA_FILE at the test certificate for as long as the fixture lives, for the
    // tests that talk to FakeService over HTTPS.
    ScopedEnv m_ca{"PEMBLIT_CA_FILE", TestCertificate::shared().pemPath()};
};

// Of the four captures two are kept: the third names an unknown event and the fourth gives text
// where a boolean is needed. Both are dropped without an error to the caller.
TEST_F(TelemetryTest, EventsAreStampedAndSurviveARestartInPrivateFiles)
{
    auto session = std::make_shared<RecordingSession>();
    auto first = make(session);
    EXPECT_TRUE(first->firstLaunch());
    first->capture("pen_toggled", {{"on", true}});
    first->capture("edit_deleted", {{"count", 1}, {"build", "release"}});
    first->capture("no_such_event", {});
    first->capture("pen_toggled", {{"on", "yes"}});
    settle();

    std::vector<Telemetry::Event> events = first->queuedEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].event, "pen_toggled");
    EXPECT_EQ(events[0].distinctID, first->distinctID());
    // Comes from the manual clock, which nothing has moved yet, so the text can be compared
    // exactly, milliseconds included.
    EXPECT_EQ(events[0].timestamp, "2026-12-31T07:00:00.250Z");
    EXPECT_EQ(events[0].properties, (TelemetryProperties{{"on", true}, {"$lib", "pemblit"}, {"build", "local"}}));
    EXPECT_EQ(events[1].properties.at("build"), TelemetryValue("release")) << "the event's own value wins";
    EXPECT_NE(events[0].uuid, events[1].uuid);
    // 32 hexadecimal digits and four dashes, in lower case as the next line checks.
    EXPECT_EQ(events[0].uuid.size(), 36u);
    EXPECT_EQ(events[0].uuid.find_first_of("ABCDEF"), std::string::npos);

    EXPECT_EQ(FileContents::mode(m_directory), 0700);
    EXPECT_EQ(FileContents::mode(m_root / "share"), 0700);
    EXPECT_EQ(FileContents::mode(queueFile()), 0600);
    EXPECT_EQ(FileContents::mode(idFile()), 0600);
    EXPECT_EQ(FileContents::read(idFile()), first->distinctID());

    // A second sender on the same folder plays the restart. It has nothing but the two files to go
    // by, so equal events show that id, time, uuid and property types survive the trip through
    // JSON.
    auto second = make(session);
    EXPECT_FALSE(second->firstLaunch());
    EXPECT_EQ(second->distinctID(), first->distinctID());
    EXPECT_EQ(second->queuedEvents(), events);
}

TEST_F(TelemetryTest, InstallationIdIsReadInEitherCaseOrReplaced)
{
    struct Case {
        const char* name;
        std::optional<std::string> stored;
        bool firstLaunch;
        std::string id; // empty: a new one
    };
    // The upper-case row is a usable id: it is trimmed and lowered in memory while the file keeps
    // its bytes. Text that is not a dashed UUID counts as no id at all, so a new one is written
    // over it and the launch counts as the first.
    const Case cases[] = {
        {"none", std::nullopt, true, ""},
        {"upper case with a line feed", "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D\n", false,
         "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"},
        {"other text", "hello", true, ""},
        {"uuid without dashes", "0a1b2c3d4e5f4a6b8c7d9e0f1a2b3c4d", true, ""},
    };
    for (const Case& c : cases) {
        TemporaryFolder folder("pemblit-id");
        // A folder for each row, or the id written by one row would be found by the next.
        m_directory = folder.path();
        if (c.stored) folder.write("telemetry-id", *c.stored);
        auto telemetry = make(std::make_shared<RecordingSession>());
        EXPECT_EQ(telemetry->firstLaunch(), c.firstLaunch) << c.name;
        if (!c.id.empty()) {
            EXPECT_EQ(telemetry->distinctID(), c.id) << c.name;
            EXPECT_EQ(folder.read("telemetry-id"), *c.stored) << c.name << ": the file stays as it was";
        } else {
            EXPECT_NE(telemetry->distinctID(), c.stored.value_or("")) << c.name;
            EXPECT_EQ(folder.read("telemetry-id"), telemetry->distinctID()) << c.name;
        }
        // Lets the queue finish while the folder still exists, since it is removed at the end of
        // this turn of the loop.
        settle();
    }
}

// The file holds 602 entries: u0 to u599 and two bad ones. Bad entries have to go before the limit
// is applied. Then 600 remain and the newest 500 start at u100; cutting to 500 first would start
// at u102 and leave only 498 after the bad ones went.
TEST_F(TelemetryTest, LoadingKeepsTheNewest500AndDropsOnlyBadEntries)
{
    std::string text = "[";
    for (int i = 0; i < 600; ++i) {
        text += "{\"event\":\"edit_deleted\",\"distinct_id\":\"d\",\"timestamp\":\"t\",\"uuid\":\"u" +
                std::to_string(i) + "\",\"properties\":{\"count\":" + std::to_string(i) + "}},";
        if (i == 550) text += "{\"event\":\"edit_deleted\",\"properties\":{}},"; // no id
        if (i == 560)
            text += "{\"event\":\"pen_toggled\",\"distinct_id\":\"d\",\"timestamp\":\"t\",\"uuid\":\"x\","
                    "\"properties\":{\"on\":null}},";
    }
    // Overwrites the comma after the last entry, which would make the array invalid JSON.
    text.back() = ']';
    // Creates the folder, which has to exist before the test can put a file in it.
    ASSERT_TRUE(Telemetry::prepare(m_directory));
    FileContents::write(queueFile(), text);

    auto telemetry = make(std::make_shared<RecordingSession>());
    std::vector<Telemetry::Event> events = telemetry->queuedEvents();
    ASSERT_EQ(events.size(), 500u);
    EXPECT_EQ(events.front().uuid, "u100");
    EXPECT_EQ(events.back().uuid, "u599");
    EXPECT_EQ(events.back().properties.at("count"), TelemetryValue(599));

    // The queue is full at 500, so one more event pushes out the oldest: u100 goes and u101
    // becomes the first.
    telemetry->capture("edit_deleted", {{"count", 1}});
    events = telemetry->queuedEvents();
    ASSERT_EQ(events.size(), 500u);
    EXPECT_EQ(events.front().uuid, "u101");
    EXPECT_EQ(events.back().properties.at("count"), TelemetryValue(1));
}

// The queue file is checked against the same allowlist as a fresh capture. One bad property drops
// the whole event: the "free-text" entry has a valid "on" but goes because of its unknown note,
// and so do the unknown event, the pet outside its kind and the count given as text.
TEST_F(TelemetryTest, LoadedEventsOutsideTheAllowlistAreDroppedAndNeverSent)
{
    auto entry = [](const std::string& event, const std::string& uuid, const std::string& properties) {
        return "{\"event\":\"" + event + "\",\"distinct_id\":\"d\",\"timestamp\":\"t\",\"uuid\":\"" + uuid +
               "\",\"properties\":" + properties + "}";
    };
    const std::string text = "[" + entry("pen_toggled", "good-1", "{\"on\":true,\"$lib\":\"pemblit\"}") + "," +
                             entry("pen_toggled", "free-text", "{\"on\":true,\"note\":\"my secret plans\"}") + "," +
                             entry("typed_text", "unknown-event", "{}") + "," +
                             entry("pet_changed", "outside-kind", "{\"pet\":\"robot\"}") + "," +
                             entry("edit_deleted", "count-as-text", "{\"count\":\"3\"}") + "," +
                             entry("edit_deleted", "good-2", "{\"count\":2}") + "]";
    ASSERT_TRUE(Telemetry::prepare(m_directory));
    FileContents::write(queueFile(), text);

    auto session = std::make_shared<RecordingSession>();
    auto telemetry = make(session);
    std::vector<std::string> uuids;
    for (const Telemetry::Event& event : telemetry->queuedEvents())
        uuids.push_back(event.uuid);
    EXPECT_EQ(uuids, (std::vector<std::string>{"good-1", "good-2"}));

    telemetry->flush();
    settle();
    ASSERT_EQ(session->sent(), 1u);
    // Searched as plain text and not parsed, so a dropped word would be found anywhere in the
    // request, whatever field it ended up in.
    const std::string body = session->last().body;
    EXPECT_EQ(body.find("secret"), std::string::npos);
    EXPECT_EQ(body.find("typed_text"), std::string::npos);
    EXPECT_EQ(body.find("robot"), std::string::npos);
    EXPECT_NE(body.find("good-2"), std::string::npos);
    session->complete(200);
    settle();
}

// Loading a damaged file gives an empty queue and leaves the bytes alone. The next capture then
// writes the whole queue over it, which is why the array parsed at the end has exactly one entry.
TEST_F(TelemetryTest, AnUnreadableQueueFileIsIgnoredUntilTheNextWrite)
{
    ASSERT_TRUE(Telemetry::prepare(m_directory));
    FileContents::write(queueFile(), "{not json");
    auto telemetry = make(std::make_shared<RecordingSession>());
    EXPECT_TRUE(telemetry->queuedEvents().empty());
    EXPECT_EQ(FileContents::read(queueFile()), "{not json");
    telemetry->capture("reconnect_clicked", {});
    settle();
    pemblit::JSValue written = pemblit::JSON::parse(std::string_view(FileContents::read(queueFile())));
    ASSERT_TRUE(written.arrayValue());
    EXPECT_EQ(written.arrayValue()->size(), 1u);
}

// Opening a FIFO for reading waits until someone opens it for writing, and reading /dev/zero never
// reaches an end, so a plain read of either would hang the start. Both have to count as a file
// that holds nothing.
TEST_F(TelemetryTest, AFifoOrDeviceInPlaceOfItsFilesHoldsNothingAndIsReplacedByTheNextWrite)
{
    struct Case {
        const char* file;
        bool fifo; // else a link to /dev/zero
    };
    const Case cases[] = {{"telemetry-id", true}, {"telemetry-id", false},
                          {"telemetry-queue.json", true}, {"telemetry-queue.json", false}};
    for (const Case& c : cases) {
        const std::string name = std::string(c.file) + (c.fifo ? " as a FIFO" : " as a link to /dev/zero");
        TemporaryFolder folder("pemblit-planted");
        m_directory = folder / "share/Pemblit";
        ASSERT_TRUE(Telemetry::prepare(m_directory));
        const std::string planted = m_directory + "/" + c.file;
        ASSERT_EQ(c.fifo ? ::mkfifo(planted.c_str(), 0600) : ::symlink("/dev/zero", planted.c_str()), 0) << name;

        // The start and the queue's first jobs run aside, so a read that waits fails the case.
        std::promise<std::shared_ptr<Telemetry>> made;
        std::thread starter([&] {
            auto telemetry = make(std::make_shared<RecordingSession>());
            telemetry->capture("reconnect_clicked", {});
            settle();
            made.set_value(telemetry);
        });
        std::future<std::shared_ptr<Telemetry>> result = made.get_future();
        const bool ended = result.wait_for(10s) == std::future_status::ready;
        // Opening the write end wakes a reader stuck in open(). O_NONBLOCK keeps this call from
        // waiting in its turn: with no reader it fails at once, and closing the -1 it returns does
        // nothing more.
        if (!ended && c.fifo) ::close(::open(planted.c_str(), O_WRONLY | O_NONBLOCK)); // lets the reader go
        // Has to come before the ASSERT below, which may leave the test: destroying a thread that
        // was not joined ends the whole process.
        starter.join();
        ASSERT_TRUE(ended) << name << ": the read waited";

        std::shared_ptr<Telemetry> telemetry = result.get();
        EXPECT_EQ(telemetry->queuedEvents().size(), 1u) << name;
        struct stat info {};
        // lstat() looks at the link itself. A write that went through the link to /dev/zero would
        // leave the link in place and fail the check for a regular file.
        ASSERT_EQ(::lstat(planted.c_str(), &info), 0) << name;
        EXPECT_TRUE(S_ISREG(info.st_mode)) << name << ": the next write puts a file in its place";
        // The id is written when the sender is made. The planted file held none, so this counts as
        // a first launch and the new id must now be in the file.
        if (std::string(c.file) == "telemetry-id") {
            EXPECT_TRUE(telemetry->firstLaunch()) << name;
            EXPECT_EQ(FileContents::read(planted), telemetry->distinctID()) << name;
        }
    }
}

// In these rows 200, 400 and 404 finish the batch, while 429, 503, a redirect and a lost
// connection keep it for a later try. A kept batch counts as one failure and leaves the queue
// file; a finished one removes the file along with the last event.
TEST_F(TelemetryTest, TheServiceAnswerDecidesWhetherTheBatchIsDone)
{
    struct Case {
        const char* name;
        FakeService::Plan plan;
        bool kept;
    };
    const Case cases[] = {
        {"200", {FakeService::Answer::Status, 200}, false},
        {"400 counts as delivered", {FakeService::Answer::Status, 400}, false},
        {"404", {FakeService::Answer::Status, 404}, false},
        {"429", {FakeService::Answer::Status, 429}, true},
        {"503", {FakeService::Answer::Status, 503}, true},
        {"redirect is not followed", {FakeService::Answer::Redirect, 0}, true},
        {"connection reset", {FakeService::Answer::Reset, 0}, true},
    };
    for (const Case& c : cases) {
        TemporaryFolder folder("pemblit-answer");
        m_directory = folder.path();
        FakeService service;
        service.plan({c.plan});
        auto telemetry = makeFor(service);
        telemetry->capture("pen_toggled", {{"on", false}});
        ASSERT_TRUE(flushAndWait(*telemetry)) << c.name;
        // Exactly one request also shows that the redirect was not followed and that the failed
        // rows were not tried again within the same flush.
        ASSERT_EQ(service.received().size(), 1u) << c.name;
        EXPECT_EQ(telemetry->queuedEvents().size(), c.kept ? 1u : 0u) << c.name;
        EXPECT_EQ(telemetry->failures(), c.kept ? 1 : 0) << c.name;
        EXPECT_EQ(exists(queueFile()), c.kept) << c.name;
    }
}

// The first flush starts an exchange that the service holds. Two more flushes then join it without
// sending again, and the one answer ends the three callbacks in the order they were added.
TEST_F(TelemetryTest, OneBatchInFlightCarriesTheWholeQueueAndEndsEveryWaiter)
{
    FakeService service;
    service.plan({{FakeService::Answer::Hold, 200}});
    auto telemetry = makeFor(service);
    telemetry->capture("pen_toggled", {{"on", true}});
    telemetry->capture("edit_deleted", {{"count", 1}});
    // Taken before the flush, to compare with what the request carried.
    std::vector<Telemetry::Event> sent = telemetry->queuedEvents();

    std::mutex mutex;
    std::vector<int> order;
    std::promise<void> allDone;
    for (int waiter = 0; waiter < 3; ++waiter) {
        // waiter is copied because the loop goes on to change it; the mutex, order and promise are
        // shared by reference and outlive the wait below.
        telemetry->flush(std::nullopt, [&, waiter] {
            std::lock_guard lock(mutex);
            order.push_back(waiter);
            if (order.size() == 3) allDone.set_value();
        });
        // Makes sure that the first batch has left before the other two flushes are added;
        // otherwise they would not be shown to join an exchange already in flight.
        if (waiter == 0) {
            ASSERT_TRUE(service.waitForRequests(1));
        }
    }
    // Captured after the batch was put together, so it must not be in the request and must still
    // be queued after the answer: a delivery removes the events it sent, not whatever the queue
    // holds by then.
    telemetry->capture("reconnect_clicked", {});
    settle();
    service.release();
    ASSERT_EQ(allDone.get_future().wait_for(20s), std::future_status::ready);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    ASSERT_EQ(service.received().size(), 1u);

    std::vector<Telemetry::Event> left = telemetry->queuedEvents();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].event, "reconnect_clicked");

    const FakeService::Received request = service.received()[0];
    // rfind() with position 0 looks at the very start only, so a result of 0 means that the head
    // begins with this request line.
    EXPECT_EQ(request.head.rfind("POST /batch/ HTTP/1.1\r\n", 0), 0u) << request.head;
    EXPECT_NE(request.head.find("Content-Type: application/json\r\n"), std::string::npos);
    pemblit::JSValue body = pemblit::JSON::parse(std::string_view(request.body));
    EXPECT_EQ(body["api_key"], pemblit::JSValue("phc_test_Key-1"));
    pemblit::JSValue batchValue = body["batch"];
    const pemblit::JSArray* batch = batchValue.arrayValue();
    ASSERT_TRUE(batch);
    ASSERT_EQ(batch->size(), 2u);
    EXPECT_EQ((*batch)[0]["uuid"], pemblit::JSValue(sent[0].uuid));
    EXPECT_EQ((*batch)[0]["distinct_id"], pemblit::JSValue(telemetry->distinctID()));
    EXPECT_EQ((*batch)[0]["timestamp"], pemblit::JSValue("2026-12-31T07:00:00.250Z"));
    EXPECT_EQ((*batch)[0]["properties"]["on"], pemblit::JSValue(true));
    EXPECT_EQ((*batch)[1]["properties"]["count"], pemblit::JSValue(1));
}

// The service would hold its answer for up to 20 seconds. A quit returns well before that and
// counts the exchange as one failure, with the event still queued for the next start.
TEST_F(TelemetryTest, ASlowAnswerEndsAtTheTimeOutAndKeepsTheEvents)
{
    FakeService service;
    service.plan({{FakeService::Answer::Hold, 200}});
    auto telemetry = makeFor(service);
    telemetry->capture("pen_toggled", {{"on", true}});
    auto began = std::chrono::steady_clock::now();
    telemetry->flushBeforeQuit(0.3);
    EXPECT_LT(std::chrono::steady_clock::now() - began, 5s);
    ASSERT_TRUE(service.waitForRequests(1));
    // Whether this flush joins the ending exchange or finds the sender backing off, it must end
    // without a second attempt that counts. The manual clock stands still, so the time for a retry
    // is not reached.
    ASSERT_TRUE(flushAndWait(*telemetry)) << "the timed-out exchange ends its waiters";
    EXPECT_EQ(telemetry->failures(), 1);
    EXPECT_EQ(telemetry->queuedEvents().size(), 1u);
}

TEST_F(TelemetryTest, FailuresBackOffDoublingUpTo1800Seconds)
{
    auto session = std::make_shared<RecordingSession>();
    auto telemetry = make(session);
    telemetry->capture("reconnect_clicked", {});
    // The wait starts at 30 seconds and doubles with each failure: the sixth gives 960, and the
    // seventh would give 1920 but is held at 1800, where the eighth stays.
    const int delays[] = {30, 60, 120, 240, 480, 960, 1800, 1800};
    for (int delay : delays) {
        size_t before = session->sent();
        telemetry->flush();
        settle();
        ASSERT_EQ(session->sent(), before + 1);
        session->complete(503);
        settle();
        ASSERT_EQ(telemetry->retryAt(), m_clock->now() + std::chrono::seconds(delay));

        // Stops one millisecond short of the retry time, where a flush must end without sending.
        // The last millisecond then reaches it exactly, and the flush at the top of the next turn
        // has to send, so the retry time itself is already allowed.
        m_clock->advance(std::chrono::seconds(delay) - 1ms);
        ASSERT_TRUE(flushAndWait(*telemetry)) << "a flush while backing off ends at once";
        EXPECT_EQ(session->sent(), before + 1);
        m_clock->advance(1ms);
    }
    telemetry->flush();
    settle();
    // A 400 counts as delivered, so it clears the failure count and the retry time and empties the
    // queue, just as a 200 would.
    session->complete(400);
    settle();
    EXPECT_EQ(telemetry->failures(), 0);
    EXPECT_EQ(telemetry->retryAt(), std::nullopt);
    EXPECT_TRUE(telemetry->queuedEvents().empty());
    EXPECT_FALSE(exists(queueFile()));
}

TEST_F(TelemetryTest, TheTimerFlushesEvery30SecondsFromStart)
{
    auto session = std::make_shared<RecordingSession>();
    auto telemetry = make(session);
    telemetry->capture("reconnect_clicked", {});
    telemetry->start();
    // Lets the jobs posted by start() run before the clock moves. A timer set up only after the
    // jump would count its 30 seconds from there.
    settle();
    m_clock->advance(29s);
    settle();
    EXPECT_EQ(session->sent(), 0u) << "no flush at start";
    m_clock->advance(1s);
    settle();
    ASSERT_EQ(session->sent(), 1u);
    EXPECT_EQ(session->last().url, config().host + "/batch/");
    // The time-out of a flush that names none, as the timer's does.
    EXPECT_EQ(session->last().timeoutSeconds, 60);
    // Ends the first exchange. Left open, the next tick would only join it, and the second request
    // expected below would not be sent.
    session->complete(200);
    telemetry->capture("reconnect_clicked", {});
    m_clock->advance(30s);
    settle();
    EXPECT_EQ(session->sent(), 2u);
    session->complete(200);
}

// Stopping empties the queue and removes its file, but the id file stays, so a sender made later
// on this folder would have the same id.
TEST_F(TelemetryTest, StoppingDiscardsTheQueueAndKeepsTheId)
{
    auto session = std::make_shared<RecordingSession>();
    auto telemetry = make(session);
    telemetry->capture("reconnect_clicked", {});
    telemetry->start();
    settle();
    ASSERT_TRUE(exists(queueFile()));
    telemetry->stop();
    settle();
    EXPECT_FALSE(exists(queueFile()));
    EXPECT_TRUE(exists(idFile()));

    // After a stop a capture is ignored and the timer is silent: 60 seconds would have held two
    // ticks. A flush still has to call its callback, or a caller waiting for it would hang.
    telemetry->capture("reconnect_clicked", {});
    ASSERT_TRUE(flushAndWait(*telemetry));
    m_clock->advance(60s);
    settle();
    EXPECT_TRUE(telemetry->queuedEvents().empty());
    EXPECT_FALSE(exists(queueFile()));
    EXPECT_EQ(session->sent(), 0u);
}

// Both senders use the same folder, hence the same queue file. A 200 normally ends with the file
// removed once the queue is empty, and the stopped sender must not do that to a file that now
// belongs to the new one.
TEST_F(TelemetryTest, AStoppedSendersLateAnswerLeavesTheNewSendersQueueAlone)
{
    auto oldSession = std::make_shared<RecordingSession>();
    auto old = make(oldSession);
    old->capture("reconnect_clicked", {});
    old->flush();
    settle();
    ASSERT_EQ(oldSession->sent(), 1u);
    old->stop(); // sharing off …

    auto fresh = make(std::make_shared<RecordingSession>()); // … and on again
    fresh->capture("pen_toggled", {{"on", true}});
    settle();
    ASSERT_TRUE(exists(queueFile()));

    oldSession->complete(200);
    settle();
    EXPECT_TRUE(exists(queueFile()));
    EXPECT_EQ(fresh->queuedEvents().size(), 1u);
}

TEST(TelemetryConfig, ValidityAndDecoding)
{
    struct Case {
        const char* name;
        Telemetry::Config config;
        bool valid;
    };
    // A valid host is https, a name or address and at most a port: a path, even a lone slash, is
    // refused, and so is a colon with no port after it. The flush adds "/batch/" to the host,
    // which is why it must not end in a slash. The key needs at least one character after "phc_",
    // and letters, digits, dashes and underscores pass where a space does not.
    const Case cases[] = {
        {"release", {"phc_abc123", "https://eu.i.posthog.com", "release"}, true},
        {"port", {"phc_a-b_c", "https://127.0.0.1:8443", "local"}, true},
        {"path", {"phc_abc", "https://eu.i.posthog.com/ingest", "release"}, false},
        {"trailing slash", {"phc_abc", "https://eu.i.posthog.com/", "release"}, false},
        {"http", {"phc_abc", "http://eu.i.posthog.com", "release"}, false},
        {"empty port", {"phc_abc", "https://eu.i.posthog.com:", "release"}, false},
        {"host with line feed", {"phc_abc", "https://eu.i.posthog.com\n", "release"}, false},
        {"other build", {"phc_abc", "https://eu.i.posthog.com", "beta"}, false},
        {"bare prefix", {"phc_", "https://eu.i.posthog.com", "release"}, false},
        {"other prefix", {"sk_abc", "https://eu.i.posthog.com", "release"}, false},
        {"key with space", {"phc_a b", "https://eu.i.posthog.com", "release"}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.config.isValid(), c.valid) << c.name;

    // Unknown fields are ignored, so "extra" does no harm, but a missing field, a host of the
    // wrong type or text that is not JSON gives nothing at all instead of a half-filled config.
    EXPECT_EQ(Telemetry::Config::decode(R"({"key":"phc_k","host":"https://h","build":"local","extra":1})"),
              (Telemetry::Config{"phc_k", "https://h", "local"}));
    EXPECT_EQ(Telemetry::Config::decode(R"({"key":"phc_k","build":"local"})"), std::nullopt);
    EXPECT_EQ(Telemetry::Config::decode(R"({"key":"phc_k","host":7,"build":"local"})"), std::nullopt);
    EXPECT_EQ(Telemetry::Config::decode("not json"), std::nullopt);
}

TEST(TelemetryConfig, TelemetryIsOffWhenDisabledOrUnderTest)
{
    // Only the exact value "0" switches telemetry off; an empty value or "false" leaves it on. The
    // second argument says whether this is a test run, and true turns it off with nothing set.
    EXPECT_FALSE(Telemetry::allowed({{"PEMBLIT_TELEMETRY", "0"}}, false));
    EXPECT_TRUE(Telemetry::allowed({{"PEMBLIT_TELEMETRY", ""}}, false));
    EXPECT_TRUE(Telemetry::allowed({{"PEMBLIT_TELEMETRY", "false"}}, false));
    EXPECT_TRUE(Telemetry::allowed({}, false));
    EXPECT_FALSE(Telemetry::allowed({}, true));

    TemporaryFolder folder("pemblit-make");
    EXPECT_TRUE(Telemetry::isTesting());
    // The config is well formed, so the null comes from running under test. The folder must stay
    // empty too, as not even the id file may be written.
    EXPECT_EQ(Telemetry::make(Telemetry::Config{"phc_k", "https://h", "local"}, folder.path()), nullptr);
    EXPECT_TRUE(folder.names().empty());
}

// A version that does not fit its kind is left out and the build number beside it stays, so one
// odd value does not cost the other common properties.
TEST(TelemetryConfig, CommonPropertiesLeaveOutVersionsTheirKindsReject)
{
    struct Case {
        const char* version;
        bool kept;
    };
    const Case cases[] = {{"1.4.2", true}, {"1.4 beta", false}, {"1.2.3.4.5", false}, {"1234567.0", false}};
    for (const Case& c : cases) {
        TelemetryProperties common = Telemetry::common("release", {c.version, "321"});
        EXPECT_EQ(common.count("$app_version"), c.kept ? 1u : 0u) << c.version;
        EXPECT_EQ(common.at("$app_build"), TelemetryValue("321"));
    }
    // "nightly" is neither release nor local, so build is left out as well.
    TelemetryProperties common = Telemetry::common("nightly", {std::nullopt, std::nullopt});
    EXPECT_EQ(common.count("build"), 0u);
    EXPECT_EQ(common.at("$lib"), TelemetryValue("pemblit"));
    // Ties this test to Linux, as the value names the system it runs on.
    EXPECT_EQ(common.at("$os"), TelemetryValue("Linux"));
    EXPECT_EQ(common.count("$os_version"), 1u) << "the kernel's release numbers";
    EXPECT_EQ(common.count("arch"), 1u);
}

// Missing folders on the way to the target are created with mode 0700 too, not just the last one.
TEST(TelemetryFiles, PrivateWritesReplaceWholeFilesWithoutLeftovers)
{
    TemporaryFolder folder("pemblit-files");
    std::string target = folder / "deep/er/Pemblit";
    ASSERT_TRUE(Telemetry::prepare(target));
    EXPECT_EQ(FileContents::mode(folder / "deep"), 0700);
    EXPECT_EQ(FileContents::mode(target), 0700);
    ::chmod(target.c_str(), 0755);
    EXPECT_TRUE(Telemetry::prepare(target)) << "an existing folder is used as it is";

    folder.write("deep/er/Pemblit/f", "old");
    ::chmod((target + "/f").c_str(), 0644);
    // The old file was 0644 and the result is 0600, so the mode is not carried over from the file
    // being replaced.
    Telemetry::writePrivate("new", target + "/f");
    EXPECT_EQ(FileContents::read(target + "/f"), "new");
    EXPECT_EQ(FileContents::mode(target + "/f"), 0600);
    std::set<std::string> names;
    // Lists the folder itself, so a leftover would show up under whatever name it had.
    for (const auto& entry : std::filesystem::directory_iterator(target))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"f"})) << "no temporary sibling is left behind";
    // writePrivate() does not create the parent folder: it throws, and prepare() has to come
    // first.
    EXPECT_THROW(Telemetry::writePrivate("x", folder / "missing/f"), std::system_error);

    folder.write("plain", "file");
    // A regular file at the target or on the way to it gives false and no exception, so a caller
    // has to look at the result.
    EXPECT_FALSE(Telemetry::prepare(folder / "plain"));
    EXPECT_FALSE(Telemetry::prepare(folder / "plain/below"));
}

} // namespace
