/*
 * Collects allowlisted usage events, mirrors them to a file and posts them in batches. make checks
 * consent and configuration, create finds or makes the id and queues the loading of the saved
 * events, and capture, flush and stop then hand their work to m_queue. The events, waiters and
 * retry state have no lock of their own: they change inside m_queue's jobs and rely on those
 * running one at a time. An event leaves the list when a batch holding it is accepted or refused
 * for good, when newer ones push it out, or on stop.
 */
#include "Pemblit/Telemetry/Telemetry.h"

#include "Pemblit/Files/RegularFile.h"

#include "Pemblit/Telemetry/CurlLibrary.h"
#include "Pemblit/Telemetry/CurlTelemetrySession.h"
#include "Pemblit/Telemetry/TelemetryAllowlist.h"

#include "PemblitCore/JS/JSON.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <cstdint>
#include <set>
#include <system_error>

extern char** environ;

// Present only when the test framework is linked into the program.
extern "C" __attribute__((weak)) void* _ZN7testing8UnitTest11GetInstanceEv();

namespace Pemblit {

using pemblit::JSArray;
using pemblit::JSON;
using pemblit::JSObject;
using pemblit::JSString;
using pemblit::JSValue;

namespace {

bool isKeyCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// "^https://[A-Za-z0-9.-]+(:[0-9]+)?$", whole string.
bool isOrigin(const std::string& host)
{
    // The match must end with the string, so a path or even a trailing slash is refused; flush can
    // therefore append "/batch/" directly. After the scheme, "a.b" and "a.b:8443" pass, while
    // "a.b:" and ":8443" do not.
    const std::string scheme = "https://";
    if (host.compare(0, scheme.size(), scheme) != 0) return false;
    size_t i = scheme.size();
    size_t start = i;
    // isalnum depends on the locale, so bytes from 128 up are ruled out separately.
    while (i < host.size() && (std::isalnum(static_cast<unsigned char>(host[i])) || host[i] == '.' || host[i] == '-') &&
           static_cast<unsigned char>(host[i]) < 128)
        ++i;
    if (i == start) return false;
    if (i == host.size()) return true;
    // Steps past the colon and refuses a port without digits in the same test.
    if (host[i] != ':' || ++i == host.size()) return false;
    for (; i < host.size(); ++i)
        if (host[i] < '0' || host[i] > '9') return false;
    return true;
}

// The id is one line and the queue at most 500 small events.
constexpr size_t smallFileCap = size_t(64) << 10;
// 32 << 20 is 33,554,432 bytes. A larger queue file counts as unreadable: loadQueue then adds
// nothing, and the next persist replaces the file.
constexpr size_t queueFileCap = size_t(32) << 20;

// The whole file when it is a regular file of at most `cap` bytes (see RegularFile).
std::optional<std::string> readFile(const std::string& path, size_t cap)
{
    std::string bytes;
    if (!RegularFile::read(path, cap, bytes)) return std::nullopt;
    return bytes;
}

// The cast matters: a negative char passed to isxdigit is undefined behaviour.
bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// A UUID in its 8-4-4-4-12 text form, either case, returned in lower case.
std::optional<std::string> parseUUID(std::string text)
{
    // Surrounding white space is cut first, so an id file ending in a newline still parses.
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!text.empty() && isSpace(text.back()))
        text.pop_back();
    size_t first = 0;
    while (first < text.size() && isSpace(text[first]))
        ++first;
    text.erase(0, first);
    // 32 hex digits and 4 dashes make 36. The version and variant bits are not checked, so any
    // well-formed id is kept.
    if (text.size() != 36) return std::nullopt;
    for (size_t i = 0; i < text.size(); ++i) {
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !isHex(text[i])) return std::nullopt;
        text[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    }
    return text;
}

JSValue valueJSON(const TelemetryValue& value)
{
    switch (value.kind()) {
    case TelemetryValue::Kind::Number:
        return JSValue(value.number());
    case TelemetryValue::Kind::Bool:
        return JSValue(value.flag());
    case TelemetryValue::Kind::String:
        return JSValue(value.string());
    }
    return JSValue();
}

// One shape serves both the queue file and the request body. decodeEvent reads the same member
// names back, so a name changed here must change there too, and events saved under the old name
// would no longer decode.
JSValue eventJSON(const Telemetry::Event& event)
{
    JSObject properties;
    for (const auto& [name, value] : event.properties)
        properties.set(JSString(name), valueJSON(value));
    JSObject object;
    object.set("event", JSValue(event.event));
    object.set("distinct_id", JSValue(event.distinctID));
    object.set("timestamp", JSValue(event.timestamp));
    object.set("uuid", JSValue(event.uuid));
    object.set("properties", JSValue(std::move(properties)));
    return JSValue(std::move(object));
}

// All or nothing: a missing text member, or a property that is not a flag, number or string,
// rejects the whole event. Other top-level members are ignored.
std::optional<Telemetry::Event> decodeEvent(const JSValue& value)
{
    const JSObject* object = value.objectValue();
    if (!object) return std::nullopt;
    Telemetry::Event event;
    auto text = [&](const char* key, std::string& into) {
        // Held in a local because the string pointer below points into it.
        JSValue member = (*object)[key];
        const JSString* string = member.stringValue();
        if (!string) return false;
        into = string->utf8();
        return true;
    };
    if (!text("event", event.event) || !text("distinct_id", event.distinctID) || !text("timestamp", event.timestamp) ||
        !text("uuid", event.uuid))
        return std::nullopt;
    JSValue properties = (*object)["properties"];
    const JSObject* members = properties.objectValue();
    if (!members) return std::nullopt;
    for (const auto& [key, member] : members->entries()) {
        if (auto flag = member.boolValue())
            event.properties.insert_or_assign(key.utf8(), TelemetryValue(*flag));
        else if (auto number = member.numberValue())
            event.properties.insert_or_assign(key.utf8(), TelemetryValue(*number));
        else if (const JSString* string = member.stringValue())
            event.properties.insert_or_assign(key.utf8(), TelemetryValue(string->utf8()));
        else
            return std::nullopt;
    }
    return event;
}

std::string executableFolder()
{
    char buffer[PATH_MAX];
    // readlink adds no terminating zero, so the path is built from the returned length.
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return ".";
    std::string path(buffer, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    // "/opt/app/run" gives "/opt/app". For "/run" the slash is at 0, and the minimum length of 1
    // keeps "/" instead of an empty string.
    return slash == std::string::npos ? "." : path.substr(0, std::max<size_t>(slash, 1));
}

// The leading dot-separated numbers of the kernel release ("6.1.0-18-amd64" → "6.1.0").
std::string systemVersion()
{
    utsname name{};
    if (::uname(&name) != 0) return {};
    std::string release = name.release;
    std::string version;
    int groups = 0;
    size_t i = 0;
    // Each pass takes one run of digits and steps over one dot. "6.8-rc1" gives "6", then "6.8",
    // and stops at the dash; a release that does not start with a digit gives an empty string.
    while (groups < 3 && i < release.size() && std::isdigit(static_cast<unsigned char>(release[i]))) {
        size_t start = i;
        while (i < release.size() && std::isdigit(static_cast<unsigned char>(release[i])))
            ++i;
        version += (groups ? "." : "") + release.substr(start, i - start);
        ++groups;
        if (i < release.size() && release[i] == '.') ++i;
    }
    return version;
}

// Asks libcurl's own parser, so the answer is also false when the library could not be loaded;
// flush then leaves the events queued.
bool isValidURL(const std::string& url)
{
    const CurlLibrary* c = CurlLibrary::get();
    if (!c) return false;
    CURLU* parsed = c->url();
    bool ok = parsed && c->urlSet(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
    c->urlCleanup(parsed);
    return ok;
}

} // namespace

// MARK: Config

bool Telemetry::Config::isValid() const
{
    // The length test comes first: it keeps the iterator offset below within the key, and it
    // refuses a key that is nothing but the prefix.
    std::string prefix = keyPrefix;
    bool keyOK = key.size() > prefix.size() && key.compare(0, prefix.size(), prefix) == 0 &&
                 std::all_of(key.begin() + static_cast<long>(prefix.size()), key.end(), isKeyCharacter);
    return keyOK && isOrigin(host) && (build == "release" || build == "local");
}

// Needs all three members as strings and turns a parse error into an empty result. The values
// themselves are judged later, by isValid.
std::optional<Telemetry::Config> Telemetry::Config::decode(std::string_view json)
{
    try {
        JSValue value = JSON::parse(json);
        const JSObject* object = value.objectValue();
        if (!object) return std::nullopt;
        Config config;
        for (auto [name, into] : {std::pair{"key", &config.key}, {"host", &config.host}, {"build", &config.build}}) {
            JSValue member = (*object)[name];
            const JSString* text = member.stringValue();
            if (!text) return std::nullopt;
            *into = text->utf8();
        }
        return config;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<Telemetry::Config> Telemetry::Config::bundled()
{
    std::optional<std::string> bytes = readFile(executableFolder() + "/posthog.json", smallFileCap);
    if (!bytes) return std::nullopt;
    std::optional<Config> config = decode(*bytes);
    if (!config) return std::nullopt;
    // Replaces the host alone, and only when the variable is not empty. make still runs isValid on
    // the result, so an override must be an https origin too.
    if (const char* host = std::getenv("PEMBLIT_TELEMETRY_HOST"); host && *host) config->host = host;
    return config;
}

Telemetry::BundleInfo Telemetry::BundleInfo::current() { return {PEMBLIT_APP_VERSION, PEMBLIT_APP_BUILD}; }

// MARK: Static

std::shared_ptr<Telemetry> Telemetry::make(const std::optional<Config>& config, const std::string& directory)
{
    // Tested before anything is built: a refusal starts no session thread and writes no id file.
    // Callers must expect null, which means telemetry is off.
    if (!allowed(processEnvironment(), isTesting()) || !config || !config->isValid()) return nullptr;
    return create(*config, directory, common(config->build, BundleInfo::current()),
                  std::make_shared<CurlTelemetrySession>());
}

// Only the exact value "0" opts out; an empty value or "false" does not. A test run is refused
// whatever the variable says.
bool Telemetry::allowed(const std::map<std::string, std::string>& environment, bool testing)
{
    auto flag = environment.find("PEMBLIT_TELEMETRY");
    if (flag != environment.end() && flag->second == "0") return false;
    return !testing;
}

std::map<std::string, std::string> Telemetry::processEnvironment()
{
    std::map<std::string, std::string> environment;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string text = *entry;
        // Splits at the first equals sign, so "A=b=c" maps A to "b=c". If a name occurs twice,
        // emplace keeps the first.
        size_t equals = text.find('=');
        if (equals != std::string::npos) environment.emplace(text.substr(0, equals), text.substr(equals + 1));
    }
    return environment;
}

// Compares the weak symbol's address, which is null when nothing defines it; the function is not
// called.
bool Telemetry::isTesting() { return _ZN7testing8UnitTest11GetInstanceEv != nullptr; }

TelemetryProperties Telemetry::common(const std::string& build, const BundleInfo& bundle)
{
#if defined(__aarch64__)
    const char* arch = "arm64";
#elif defined(__x86_64__)
    const char* arch = "x86_64";
#else
    const char* arch = "other";
#endif
    TelemetryProperties properties{
        {"$lib", "pemblit"}, {"$os", "Linux"}, {"$os_version", systemVersion()}, {"build", build}, {"arch", arch},
    };
    if (bundle.shortVersion) properties.emplace("$app_version", *bundle.shortVersion);
    if (bundle.version) properties.emplace("$app_build", *bundle.version);
    return TelemetryAllowlist::filterCommon(properties);
}

// True only if the directory exists on return. One that is already there keeps its permissions.
bool Telemetry::prepare(const std::string& directory)
{
    if (directory.empty()) return false;
    struct stat info{};
    if (::stat(directory.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
    // Each missing folder is made private from the start, parents first.
    for (size_t slash = directory.find('/', 1);; slash = directory.find('/', slash + 1)) {
        // For "/a/b" the parts are "/a" and then, once no slash is left, the full "/a/b". The
        // search starts at 1 so that the leading slash does not yield an empty part.
        std::string part = directory.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    // EEXIST was accepted above, and it is also what mkdir reports for a plain file of that name,
    // so the type is checked once more.
    return ::stat(directory.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Writes a temporary file beside the target and renames it over, so a reader finds either the old
// content or the whole new one. Both must be in the same folder, as rename does not cross file
// systems. Each failure throws after removing the temporary file.
void Telemetry::writePrivate(const std::string& bytes, const std::string& path)
{
    std::string temporary = path + ".XXXXXX";
    int fd = ::mkstemp(temporary.data()); // mode 0600 from creation
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "create " + temporary);
    auto fail = [&](const char* what) {
        // Saved first, because close and unlink may overwrite errno.
        int error = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        throw std::system_error(error, std::generic_category(), what);
    };
    size_t done = 0;
    while (done < bytes.size()) {
        // write may take only part of the bytes, so the loop resumes at done. An interrupted call
        // is repeated, while a result of 0 counts as failure and cannot loop for ever.
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fail("write");
        done += static_cast<size_t>(n);
    }
    // The data reaches the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    if (::fsync(fd) != 0) fail("fsync");
    // Does not go through fail, which would close the descriptor a second time; Linux releases it
    // even when close reports an error.
    if (::close(fd) != 0) {
        int error = errno;
        ::unlink(temporary.c_str());
        throw std::system_error(error, std::generic_category(), "close");
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        int error = errno;
        ::unlink(temporary.c_str());
        throw std::system_error(error, std::generic_category(), "rename");
    }
}

std::string Telemetry::timestamp(TelemetryClock::Date date)
{
    using namespace std::chrono;
    auto millis = duration_cast<milliseconds>(date.time_since_epoch()).count();
    int64_t seconds = millis / 1000;
    int64_t fraction = millis % 1000;
    // Division rounds towards zero, so times before 1970 leave a negative remainder. At -1 ms,
    // seconds is 0 and fraction -1; they become -1 and 999, giving 1969-12-31T23:59:59.999Z.
    if (fraction < 0) {
        fraction += 1000;
        --seconds;
    }
    std::time_t time = static_cast<std::time_t>(seconds);
    std::tm utc{};
    ::gmtime_r(&time, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(fraction));
    return text;
}

std::string Telemetry::newUUID()
{
    unsigned char bytes[16];
    size_t got = 0;
    while (got < sizeof bytes) {
        ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::system_error(errno, std::generic_category(), "getrandom");
        got += static_cast<size_t>(n);
    }
    // Marks the random bytes as a version 4 UUID: 0xFF becomes 0x4F here, and in byte 8 it becomes
    // 0xBF, the standard variant.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    static const char* hex = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < 16; ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 form that parseUUID accepts at
        // the next launch.
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        text.push_back(hex[bytes[i] >> 4]);
        text.push_back(hex[bytes[i] & 0x0F]);
    }
    return text;
}

// MARK: Instance

Telemetry::Telemetry(Config config, std::string directory, TelemetryProperties common,
                     std::shared_ptr<TelemetrySession> session, std::shared_ptr<TelemetryQueue> queue)
    : m_config(std::move(config)), m_directory(std::move(directory)), m_common(std::move(common)),
      m_session(std::move(session)), m_queue(std::move(queue))
{
}

std::shared_ptr<Telemetry> Telemetry::create(Config config, std::string directory, TelemetryProperties common,
                                             std::shared_ptr<TelemetrySession> session,
                                             std::shared_ptr<TelemetryQueue> queue)
{
    std::shared_ptr<Telemetry> telemetry(
        new Telemetry(std::move(config), std::move(directory), std::move(common), std::move(session), std::move(queue)));
    Telemetry& t = *telemetry;
    std::optional<std::string> stored;
    // A missing, oversized or malformed id file all lead to a new id and a first launch. A stored
    // id is used in lower case, however the file spells it.
    if (std::optional<std::string> text = readFile(t.path(idFileName), smallFileCap)) stored = parseUUID(*text);
    if (stored) {
        t.m_distinctID = *stored;
    } else {
        t.m_distinctID = newUUID();
        t.m_firstLaunch = true;
        if (prepare(t.m_directory)) {
            try {
                writePrivate(t.m_distinctID, t.path(idFileName));
            } catch (const std::exception&) {
                // The next launch makes a new id and counts as a first launch again.
            }
        }
    }
    // Has to be queued before any capture: persist writes m_events alone and would replace the
    // saved file before it was read.
    t.m_queue->async([telemetry] { telemetry->loadQueue(); });
    return telemetry;
}

Telemetry::~Telemetry()
{
    // The timer callback holds only a weak reference, so a running timer does not keep the object
    // from getting here.
    if (m_timer) m_queue->cancelTimer(*m_timer);
}

std::string Telemetry::path(const char* name) const { return m_directory + "/" + name; }

void Telemetry::loadQueue()
{
    std::optional<std::string> bytes = readFile(path(queueFileName), queueFileCap);
    if (!bytes) return;
    std::vector<Event> loaded;
    try {
        JSValue value = JSON::parse(std::string_view(*bytes));
        const JSArray* array = value.arrayValue();
        if (!array) return;
        // One bad entry is dropped alone; the others are kept. A file edited by hand or written by
        // another build is checked as a capture is, so nothing outside the allowlist leaves.
        for (const JSValue& element : *array) {
            std::optional<Event> event = decodeEvent(element);
            if (event && TelemetryAllowlist::violations(event->event, event->properties).empty())
                loaded.push_back(std::move(*event));
        }
    } catch (const std::exception&) {
        return;
    }
    // The list runs from oldest to newest, so the excess goes from the front: with a limit of 500,
    // a file of 620 valid events loses its first 120.
    if (loaded.size() > maxEvents) loaded.erase(loaded.begin(), loaded.end() - static_cast<long>(maxEvents));
    // Events already in memory are newer than those in the file and go after them. The joined list
    // can exceed the limit again, hence the second trim.
    loaded.insert(loaded.end(), std::make_move_iterator(m_events.begin()), std::make_move_iterator(m_events.end()));
    m_events = std::move(loaded);
    if (m_events.size() > maxEvents) m_events.erase(m_events.begin(), m_events.end() - static_cast<long>(maxEvents));
}

void Telemetry::capture(const std::string& event, const TelemetryProperties& properties)
{
    TelemetryProperties merged = properties;
    merged.insert(m_common.begin(), m_common.end()); // the event's own values stay
    // One violation drops the whole event, without an error to the caller. The check runs on the
    // merged set, so the common properties have to pass as well.
    if (!TelemetryAllowlist::violations(event, merged).empty()) return;
    // The time and uuid are taken on the caller's thread, so a delay in the queue does not shift
    // the timestamp. The uuid later tells finishSend which events a batch held.
    Event queued{event, m_distinctID, timestamp(m_queue->clock()->now()), newUUID(), std::move(merged)};
    m_queue->async([self = shared_from_this(), queued = std::move(queued)]() mutable {
        if (self->m_stopped) return;
        self->m_events.push_back(std::move(queued));
        if (self->m_events.size() > maxEvents)
            self->m_events.erase(self->m_events.begin(), self->m_events.end() - static_cast<long>(maxEvents));
        // Rewrites the whole file for each event, so that events not yet sent survive a crash.
        self->persist();
    });
}

// With no events left the file is removed rather than written as an empty array. Failures are not
// reported: the copy in memory is the one that gets sent.
void Telemetry::persist()
{
    std::string file = path(queueFileName);
    if (m_events.empty()) {
        ::unlink(file.c_str());
        return;
    }
    if (!prepare(m_directory)) return;
    JSArray array;
    for (const Event& event : m_events)
        array.push_back(eventJSON(event));
    try {
        writePrivate(JSON::stringifyUTF8(JSValue(std::move(array))), file);
    } catch (const std::exception&) {
        // The old file stays; the events are still in memory and still sent.
    }
}

void Telemetry::finishWaiters()
{
    // Swapped out first, so a waiter added while these run goes into m_waiters and not into the
    // vector being walked.
    std::vector<std::function<void()>> waiters;
    waiters.swap(m_waiters);
    for (auto& waiter : waiters)
        waiter();
}

void Telemetry::flush(std::optional<double> timeoutSeconds, std::function<void()> completion)
{
    m_queue->async([self = shared_from_this(), timeoutSeconds, completion = std::move(completion)]() mutable {
        // Registered before any test, so each way out below can release it. The completion says
        // that the attempt is over, not that the events arrived.
        if (completion) self->m_waiters.push_back(std::move(completion));
        // Only one batch is in flight at a time. A flush that comes meanwhile keeps its waiter for
        // finishSend to release, and its own time-out goes unused.
        if (self->m_sending) return;
        std::string url = self->m_config.host + "/batch/";
        bool backingOff = self->m_retryAt && self->m_queue->clock()->now() < *self->m_retryAt;
        // isValidURL stands last because it loads libcurl on first use; with nothing to send, the
        // library is not loaded for it.
        if (self->m_stopped || self->m_events.empty() || backingOff || !isValidURL(url)) {
            self->finishWaiters();
            return;
        }
        JSArray batch;
        std::vector<std::string> sent;
        for (const Event& event : self->m_events) {
            batch.push_back(eventJSON(event));
            // Events captured during the exchange are not in this list, so they stay queued when
            // the batch is removed.
            sent.push_back(event.uuid);
        }
        JSObject body;
        body.set("api_key", JSValue(self->m_config.key));
        body.set("batch", JSValue(std::move(batch)));
        std::string bytes = JSON::stringifyUTF8(JSValue(std::move(body)));
        if (bytes.empty()) {
            self->finishWaiters();
            return;
        }
        self->m_sending = true;
        // Without a time-out 60 is passed on, which CurlTelemetrySession cuts to its limit of 30
        // seconds.
        TelemetrySession::Request request{url, std::move(bytes), timeoutSeconds.value_or(60)};
        // CurlTelemetrySession calls this on its own thread, so the result goes back through
        // m_queue before any state is touched. Holding self keeps the object alive until the
        // answer is handled.
        self->m_session->send(std::move(request), [self, sent = std::move(sent)](std::optional<long> status) {
            self->m_queue->async([self, sent, status] { self->finishSend(status, sent); });
        });
    });
}

void Telemetry::finishSend(std::optional<long> status, const std::vector<std::string>& sent)
{
    m_sending = false;
    if (m_stopped) {
        // A stopped sender's late answer must not write the files a newer sender now owns.
        finishWaiters();
        return;
    }
    long code = status.value_or(0);
    // A 4xx answer counts as settled because the same batch would be refused again; its events are
    // dropped. 429 asks for a later attempt, and that, 3xx, 5xx and a missing status, which
    // becomes 0, keep the events and back off.
    bool delivered = (code >= 200 && code <= 299) || (code >= 400 && code <= 499 && code != 429);
    if (delivered) {
        std::set<std::string> gone(sent.begin(), sent.end());
        // Matched by uuid and not by position, since captures may have added events or pushed old
        // ones out during the exchange.
        std::erase_if(m_events, [&](const Event& event) { return gone.count(event.uuid) > 0; });
        m_failures = 0;
        m_retryAt.reset();
        persist();
    } else {
        ++m_failures;
        int exponent = std::min(m_failures - 1, 10);
        // The wait doubles from 30 s: 60, 120, 240, 480, 960, and the seventh failure's 1920 is
        // cut to 1800. The exponent stops at 10, so the shift stays in range after any number of
        // failures.
        auto delay = std::chrono::seconds(std::min<long>(30L << exponent, 1800));
        m_retryAt = m_queue->clock()->now() + delay;
    }
    finishWaiters();
}

void Telemetry::start()
{
    // A strong reference in the repeating callback would keep the object alive for as long as the
    // timer runs.
    std::weak_ptr<Telemetry> weak = weak_from_this();
    auto interval = std::chrono::duration_cast<std::chrono::milliseconds>(flushInterval);
    TelemetryQueue::TimerID timer = m_queue->startTimer(interval, interval, [weak] {
        if (auto self = weak.lock()) self->flush();
    });
    m_queue->async([self = shared_from_this(), timer] {
        // Calling start again replaces the earlier timer, so two never run side by side.
        if (self->m_timer) self->m_queue->cancelTimer(*self->m_timer);
        self->m_timer = timer;
        // stop may have run before this job and found no timer to cancel, so the new one is
        // cancelled here.
        if (self->m_stopped) {
            self->m_queue->cancelTimer(timer);
            self->m_timer.reset();
        }
    });
}

void Telemetry::stop()
{
    m_queue->async([self = shared_from_this()] {
        self->m_stopped = true;
        if (self->m_timer) self->m_queue->cancelTimer(*self->m_timer);
        self->m_timer.reset();
        self->m_events.clear();
        // The list is now empty, so this deletes the queue file. The id file stays.
        self->persist();
    });
}

// Blocks the caller until the flush is over or the time is up, whichever is first. The same number
// of seconds serves as the request's time-out.
void Telemetry::flushBeforeQuit(double seconds)
{
    struct Signal {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
    };
    // Shared and not on the stack: after a timed-out wait this function has returned, yet the
    // completion may still run.
    auto signal = std::make_shared<Signal>();
    flush(seconds, [signal] {
        std::lock_guard lock(signal->mutex);
        signal->finished = true;
        signal->done.notify_all();
    });
    std::unique_lock lock(signal->mutex);
    // The predicate covers a flush that ended before the wait began as well as spurious wake-ups.
    // A negative time counts as zero.
    signal->done.wait_for(lock, std::chrono::duration<double>(std::max(seconds, 0.0)),
                          [&] { return signal->finished; });
}

std::vector<Telemetry::Event> Telemetry::queuedEvents() const
{
    std::vector<Event> events;
    // The job writes to a local by reference, so this relies on sync returning only after the job
    // has run.
    m_queue->sync([&] { events = m_events; });
    return events;
}

int Telemetry::failures() const
{
    int failures = 0;
    m_queue->sync([&] { failures = m_failures; });
    return failures;
}

// Empty until a send fails and again after a delivery. A moment that has passed stays set until
// then; flush compares it with the clock.
std::optional<TelemetryClock::Date> Telemetry::retryAt() const
{
    std::optional<TelemetryClock::Date> at;
    m_queue->sync([&] { at = m_retryAt; });
    return at;
}

} // namespace Pemblit
