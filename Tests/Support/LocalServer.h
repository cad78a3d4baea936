#pragma once

// Test servers on 127.0.0.1: a listening socket whose connections are handed, one at a
// time, to a script run on the server's own thread. With TLS, the server presents a
// certificate for 127.0.0.1 and localhost made when the process first asks for one; its
// PEM file is what a test hands to PEMBLIT_CA_FILE.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace pemblit::testing {

// A self-signed certificate and its key, made once per process.
class TestCertificate {
public:
    static const TestCertificate& shared()
    {
        static TestCertificate certificate;
        return certificate;
    }
    const std::string& pemPath() const { return m_path; }
    EVP_PKEY* key() const { return m_key; }
    X509* certificate() const { return m_cert; }

private:
    TestCertificate()
    {
        m_key = EVP_EC_gen("P-256");
        m_cert = X509_new();
        X509_set_version(m_cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(m_cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(m_cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(m_cert), 3600 * 24);
        X509_set_pubkey(m_cert, m_key);
        X509_NAME* name = X509_get_subject_name(m_cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"),
                                   -1, -1, 0);
        X509_set_issuer_name(m_cert, name);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, m_cert, m_cert, nullptr, nullptr, 0);
        addExtension(ctx, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
        addExtension(ctx, NID_basic_constraints, "critical,CA:TRUE");
        X509_sign(m_cert, m_key, EVP_sha256());
        char path[] = "/tmp/pemblit-test-ca-XXXXXX";
        int fd = mkstemp(path);
        if (fd < 0) throw std::runtime_error("mkstemp");
        FILE* file = fdopen(fd, "w");
        PEM_write_X509(file, m_cert);
        fclose(file);
        m_path = path;
    }
    ~TestCertificate() { unlink(m_path.c_str()); }
    void addExtension(X509V3_CTX& ctx, int nid, const char* value)
    {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        X509_add_ext(m_cert, extension, -1);
        X509_EXTENSION_free(extension);
    }

    EVP_PKEY* m_key = nullptr;
    X509* m_cert = nullptr;
    std::string m_path;
};

// One accepted connection, plain or TLS, seen from the server.
class ServerConnection {
public:
    ServerConnection(int fd, SSL* ssl) : m_fd(fd), m_ssl(ssl) {}
    ~ServerConnection() { close(); }

    // Up to `max` bytes; empty at the end of the stream or on an error.
    std::string readSome(size_t max = 65536)
    {
        std::string buffer(max, '\0');
        ssize_t n = m_ssl ? SSL_read(m_ssl, buffer.data(), static_cast<int>(max)) : ::read(m_fd, buffer.data(), max);
        if (n <= 0) return {};
        buffer.resize(static_cast<size_t>(n));
        return buffer;
    }
    // Exactly `count` bytes (fewer when the stream ends), after what is buffered.
    std::string readExact(size_t count)
    {
        while (m_pending.size() < count) {
            std::string more = readSome();
            if (more.empty()) break;
            m_pending += more;
        }
        std::string out = m_pending.substr(0, count);
        m_pending.erase(0, out.size());
        return out;
    }
    // The head of a request up to and including its blank line.
    std::string readHead()
    {
        for (;;) {
            size_t end = m_pending.find("\r\n\r\n");
            if (end != std::string::npos) {
                std::string head = m_pending.substr(0, end + 4);
                m_pending.erase(0, end + 4);
                return head;
            }
            std::string more = readSome();
            if (more.empty()) return {};
            m_pending += more;
        }
    }
    // Head and body of an HTTP request (the body by its Content-Length).
    std::pair<std::string, std::string> readRequest()
    {
        std::string head = readHead();
        size_t length = 0;
        std::string lower = head;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        size_t at = lower.find("\r\ncontent-length:");
        if (at != std::string::npos) length = std::strtoul(head.c_str() + at + 17, nullptr, 10);
        return {head, readExact(length)};
    }
    bool write(const std::string& bytes)
    {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = m_ssl ? SSL_write(m_ssl, bytes.data() + done, static_cast<int>(bytes.size() - done))
                              : ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }
    // Half close: the peer reads the end of the stream.
    void shutdownWrite()
    {
        if (m_ssl) SSL_shutdown(m_ssl);
        ::shutdown(m_fd, SHUT_WR);
    }
    // Closes with a reset instead of an orderly end.
    void reset()
    {
        linger option{1, 0};
        setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &option, sizeof option);
        if (m_ssl) {
            SSL_free(m_ssl);
            m_ssl = nullptr;
        }
        ::close(m_fd);
        m_fd = -1;
    }
    // Waits (bounded) until the peer ends the stream; true when it did.
    bool waitForEnd(int timeoutMs = 10000)
    {
        pollfd p{m_fd, POLLIN, 0};
        for (;;) {
            if (m_ssl && SSL_pending(m_ssl) > 0) {
                if (readSome().empty()) return true;
                continue;
            }
            if (::poll(&p, 1, timeoutMs) <= 0) return false;
            std::string more = readSome();
            if (more.empty()) return true;
            m_pending += more;
        }
    }
    std::string& pending() { return m_pending; }
    void close()
    {
        if (m_ssl) {
            SSL_free(m_ssl);
            m_ssl = nullptr;
        }
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
    SSL* m_ssl;
    std::string m_pending;
};

class LocalServer {
public:
    using Script = std::function<void(ServerConnection&)>;

    explicit LocalServer(Script script, bool tls = false) : m_script(std::move(script))
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(m_listen, 8) != 0)
            throw std::runtime_error("listen");
        socklen_t size = sizeof address;
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &size);
        m_port = ntohs(address.sin_port);
        if (tls) {
            const TestCertificate& certificate = TestCertificate::shared();
            m_context = SSL_CTX_new(TLS_server_method());
            SSL_CTX_use_certificate(m_context, certificate.certificate());
            SSL_CTX_use_PrivateKey(m_context, certificate.key());
        }
        if (::pipe(m_stop) != 0) throw std::runtime_error("pipe");
        m_thread = std::thread([this] { run(); });
    }
    ~LocalServer()
    {
        char byte = 0;
        (void)!::write(m_stop[1], &byte, 1);
        m_thread.join();
        ::close(m_listen);
        ::close(m_stop[0]);
        ::close(m_stop[1]);
        if (m_context) SSL_CTX_free(m_context);
    }

    int port() const { return m_port; }
    int accepted() const { return m_accepted.load(); }
    std::string url(const std::string& scheme = "http") const
    {
        return scheme + "://127.0.0.1:" + std::to_string(m_port);
    }

    // A port on which nothing listens (bound, then closed).
    static int closedPort()
    {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t size = sizeof address;
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
        ::close(fd);
        return ntohs(address.sin_port);
    }

private:
    void run()
    {
        for (;;) {
            pollfd fds[2] = {{m_listen, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) continue;
            if (fds[1].revents) return;
            int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0) continue;
            ++m_accepted;
            SSL* ssl = nullptr;
            if (m_context) {
                ssl = SSL_new(m_context);
                SSL_set_fd(ssl, fd);
                if (SSL_accept(ssl) != 1) {
                    SSL_free(ssl);
                    ::close(fd);
                    continue;
                }
            }
            ServerConnection connection(fd, ssl);
            m_script(connection);
        }
    }

    Script m_script;
    int m_listen = -1;
    int m_port = 0;
    int m_stop[2] = {-1, -1};
    SSL_CTX* m_context = nullptr;
    std::atomic<int> m_accepted{0};
    std::thread m_thread;
};

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name)
    {
        if (const char* old = std::getenv(name)) m_old = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

} // namespace pemblit::testing
