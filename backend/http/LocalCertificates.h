// LocalCertificates: the server's own certificate authority and server certificate, made on
// first run in a folder of the data directory, so a local game can verify the server like any
// other (trust the CA file; host 127.0.0.1 or localhost). Later runs reuse the CA and renew the
// server certificate when it nears its end. Production gives a real certificate in the settings
// instead. Start-up only; not thread-safe.
#pragma once

#include <string>

#include "engine/core/Result.h"

namespace srv {

struct LocalCertificates {
    std::string caFile;      // PEM: what the client trusts.
    std::string certFile;    // PEM: the server certificate, for 127.0.0.1 and localhost.
    std::string keyFile;     // PEM: its private key (mode 0600).
    std::string caKeyFile;   // PEM: the CA's key, in a folder of its own (0700; the key 0600).
    bool createdCa = false;  // True on the run that made the CA.
};

// Makes dir (mode 0700) and what is missing or stale in it: ca.pem, ca-private/ca-key.pem,
// server.pem, server-key.pem. The CA is name-constrained to localhost, 127.0.0.0/8 and ::1.
[[nodiscard]] eng::Result<LocalCertificates> EnsureLocalCertificates(const std::string& dir);

}  // namespace srv
