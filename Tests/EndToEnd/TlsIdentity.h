#pragma once

#include <string>

namespace pemblit::endtoend {

// A self-signed certificate for 127.0.0.1 and localhost with its key, written as PEM files
// into a folder: the fake services present it and the helper trusts it as an extra CA.
class TlsIdentity {
public:
    // Throws std::runtime_error when OpenSSL fails.
    explicit TlsIdentity(const std::string& folder);
    const std::string& certificate() const { return m_certificate; }
    const std::string& key() const { return m_key; }

private:
    std::string m_certificate;
    std::string m_key;
};

} // namespace pemblit::endtoend
