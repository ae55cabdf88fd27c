// LocalCertificates with OpenSSL 3: P-256 keys, SHA-256 signatures, v3 extensions as browsers
// and libcurl expect them (the CA marked as one, the server certificate for serverAuth with its
// names in subjectAltName, since the common name is no longer checked). The CA is name-constrained
// to localhost and the loopback addresses: whoever trusts it to test a local server trusts it for
// nothing else, even if its key leaks.
#include "backend/http/LocalCertificates.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>

#include <fcntl.h>
#include <fmt/format.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "backend/ServerLog.h"

namespace srv {
namespace {

using eng::Fail;
using eng::Result;

// Keeps a CA and a server certificate on disk and hands back their paths. EnsureLocalCertificates
// prepares the folders, loads the CA pair or issues a new one, then has ServerCertIsGood test the
// server pair against the CA's key and issues a new pair if any test fails. Issue builds both
// kinds of certificate in memory; SaveKey and SaveCert turn the results into PEM and store them
// through WriteFileAtomic. OpenSSL objects live in unique_ptrs with the deleters below, so the
// early returns free them.
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree {
    void operator()(X509* cert) const { X509_free(cert); }
};
struct BioFree {
    void operator()(BIO* bio) const { BIO_free_all(bio); }
};
struct BnFree {
    void operator()(BIGNUM* bn) const { BN_free(bn); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using CertPtr = std::unique_ptr<X509, CertFree>;
using BioPtr = std::unique_ptr<BIO, BioFree>;
using BnPtr = std::unique_ptr<BIGNUM, BnFree>;

constexpr long kCaDays = 3650;
constexpr long kServerDays = 825;  // The longest lifetime clients still accept for a server certificate.
// ServerCertIsGood treats a certificate with this little time left as stale: one issued for 825
// days is replaced at the first start from day 795 on.
constexpr long kRenewBeforeDays = 30;
constexpr const char* kLoopbackOnly =
    "critical,permitted;DNS:localhost,permitted;IP:127.0.0.0/255.0.0.0,"
    "permitted;IP:::1/ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff";

// Reports the earliest error in this thread's OpenSSL queue and drops the rest, so that a later
// failure does not report a stale cause.
std::string OpenSslError() {
    unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) {
        return "unknown OpenSSL error";
    }
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

// Writes through a temporary file and rename, so a crash never leaves half a key behind.
Result<void> WriteFileAtomic(const std::string& path, const std::string& data, mode_t mode) {
    // The temporary file sits beside its target because rename can only replace a file within one
    // file system.
    std::string temp = path + ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) {
        return Fail(fmt::format("write '{}': {}", temp, std::strerror(errno)));
    }
    size_t written = 0;
    // write may take fewer bytes than asked. If 1000 of 1700 go out, the next round starts at
    // offset 1000 with 700 left.
    while (written < data.size()) {
        ssize_t n = ::write(fd, data.data() + written, data.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Zero counts as failure too, so the loop cannot spin without progress. errno is saved
        // first because close may overwrite it.
        if (n <= 0) {
            int saved = errno;
            ::close(fd);
            return Fail(fmt::format("write '{}': {}", temp, std::strerror(saved)));
        }
        written += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        return Fail(fmt::format("write '{}': {}", temp, std::strerror(errno)));
    }
    // Replaces an existing file in one step: a reader opens either the old content or the new. The
    // fsync has to come before this, or a crash could leave the final name on data that never
    // reached the disk.
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        return Fail(fmt::format("rename '{}': {}", path, std::strerror(errno)));
    }
    return {};
}

// The BIO owns the bytes that data points to, and they carry no terminating zero, so they are
// copied out by length before the caller frees the BIO.
std::string BioText(BIO* bio) {
    char* data = nullptr;
    long size = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<size_t>(size));
}

// With no cipher given the PEM is unencrypted, so the file mode is what keeps other users from
// reading the key.
Result<void> SaveKey(EVP_PKEY* key, const std::string& path) {
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1) {
        return Fail(fmt::format("key '{}': {}", path, OpenSslError()));
    }
    return WriteFileAtomic(path, BioText(bio.get()), 0600);
}

Result<void> SaveCert(X509* cert, const std::string& path) {
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_X509(bio.get(), cert) != 1) {
        return Fail(fmt::format("certificate '{}': {}", path, OpenSslError()));
    }
    return WriteFileAtomic(path, BioText(bio.get()), 0644);
}

// A file that cannot be opened gives a null BIO and so a null key, which lets open and parse
// failures share one error path.
Result<KeyPtr> LoadKey(const std::string& path) {
    BioPtr bio(BIO_new_file(path.c_str(), "r"));
    KeyPtr key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!key) {
        return Fail(fmt::format("key '{}': {}", path, OpenSslError()));
    }
    return key;
}

// Reads just the first certificate in the file; any that follow it are ignored.
Result<CertPtr> LoadCert(const std::string& path) {
    BioPtr bio(BIO_new_file(path.c_str(), "r"));
    CertPtr cert(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!cert) {
        return Fail(fmt::format("certificate '{}': {}", path, OpenSslError()));
    }
    return cert;
}

Result<KeyPtr> NewKey() {
    KeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    if (!key) {
        return Fail(fmt::format("key generation: {}", OpenSslError()));
    }
    return key;
}

// X509_add_ext stores a copy, so the extension is freed here whether or not adding it worked. The
// -1 appends it after those already present.
bool AddExtension(X509* cert, X509V3_CTX* ctx, int nid, const char* value) {
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, ctx, nid, value);
    if (extension == nullptr) {
        return false;
    }
    bool added = X509_add_ext(cert, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

// A certificate for subjectKey, signed by issuer (or by itself when issuer is null).
Result<CertPtr> Issue(EVP_PKEY* subjectKey, const char* commonName, X509* issuer, EVP_PKEY* issuerKey,
                      long days) {
    CertPtr cert(X509_new());
    BnPtr serial(BN_new());
    // Version numbers count from zero, so 2 means v3, which extensions require. A serial of 127
    // random bits stays positive and within the 20 bytes X.509 allows. Starting an hour in the
    // past tolerates clients whose clocks run slightly behind.
    bool ok = cert && serial && X509_set_version(cert.get(), 2) == 1 &&
              BN_rand(serial.get(), 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1 &&
              BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get())) != nullptr &&
              X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600) != nullptr &&
              X509_gmtime_adj(X509_getm_notAfter(cert.get()), days * 86400) != nullptr &&
              X509_set_pubkey(cert.get(), subjectKey) == 1;
    // This pointer belongs to the certificate, so the entries added below change its subject in
    // place. The issuer name is copied, so for a self-signed certificate it must be set after both
    // entries are in.
    X509_NAME* name = ok ? X509_get_subject_name(cert.get()) : nullptr;
    ok = ok &&
         X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                                    reinterpret_cast<const unsigned char*>("Brightlake local server"), -1, -1,
                                    0) == 1 &&
         X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                    reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0) == 1 &&
         X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name) == 1;
    if (!ok) {
        return Fail(fmt::format("certificate '{}': {}", commonName, OpenSslError()));
    }
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // X509V3_set_ctx does not touch the db field, hence the nodb call before it. The key
    // identifiers are computed from the certificates given here, so the public key must already be
    // set; a self-signed certificate is its own issuer.
    X509V3_set_ctx(&ctx, issuer ? issuer : cert.get(), cert.get(), nullptr, nullptr, 0);
    // pathlen:0 lets this CA sign server certificates but no further CAs.
    if (issuer == nullptr) {
        ok = AddExtension(cert.get(), &ctx, NID_basic_constraints, "critical,CA:TRUE,pathlen:0") &&
             AddExtension(cert.get(), &ctx, NID_key_usage, "critical,keyCertSign,cRLSign") &&
             AddExtension(cert.get(), &ctx, NID_name_constraints, kLoopbackOnly) &&
             AddExtension(cert.get(), &ctx, NID_subject_key_identifier, "hash");
    } else {
        // keyid:always copies the issuer's subject key identifier and fails without one, so the CA
        // branch has to keep adding it.
        ok = AddExtension(cert.get(), &ctx, NID_basic_constraints, "critical,CA:FALSE") &&
             AddExtension(cert.get(), &ctx, NID_key_usage, "critical,digitalSignature") &&
             AddExtension(cert.get(), &ctx, NID_ext_key_usage, "serverAuth") &&
             AddExtension(cert.get(), &ctx, NID_subject_alt_name, "IP:127.0.0.1,IP:::1,DNS:localhost") &&
             AddExtension(cert.get(), &ctx, NID_subject_key_identifier, "hash") &&
             AddExtension(cert.get(), &ctx, NID_authority_key_identifier, "keyid:always");
    }
    // Signing comes last because the signature covers every field and extension set before.
    // X509_sign returns the signature's length, so success is any positive value, not 1.
    if (!ok || X509_sign(cert.get(), issuerKey ? issuerKey : subjectKey, EVP_sha256()) <= 0) {
        return Fail(fmt::format("certificate '{}': {}", commonName, OpenSslError()));
    }
    return cert;
}

// X509_cmp_time gives -1 when the end date is at or before limit and 0 when it cannot read the
// date, so an unreadable date counts as expiring. With 10 days left and days = 30 the result is
// true; days = 0 asks whether it has expired already.
bool ExpiresWithin(X509* cert, long days) {
    time_t limit = std::time(nullptr) + days * 86400;
    return X509_cmp_time(X509_get0_notAfter(cert), &limit) <= 0;
}

// The existing server certificate is kept when our CA signed it for this key and it has time left.
bool ServerCertIsGood(const std::string& certFile, const std::string& keyFile, EVP_PKEY* caKey) {
    // A missing or broken file is just a failed Result, so a first run takes the same path as a
    // renewal. X509_verify checks the signature alone, which is why key match and expiry are
    // tested separately.
    Result<CertPtr> cert = LoadCert(certFile);
    Result<KeyPtr> key = LoadKey(keyFile);
    return cert && key && X509_verify(cert->get(), caKey) == 1 &&
           X509_check_private_key(cert->get(), key->get()) == 1 &&
           !ExpiresWithin(cert->get(), kRenewBeforeDays);
}

}  // namespace

Result<LocalCertificates> EnsureLocalCertificates(const std::string& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        return Fail(fmt::format("EnsureLocalCertificates('{}'): {}", dir, ec.message()));
    }
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);

    LocalCertificates files;
    files.caFile = dir + "/ca.pem";
    files.certFile = dir + "/server.pem";
    files.keyFile = dir + "/server-key.pem";
    // The CA's key sits in a folder of its own (0700, the key 0600), apart from what the server
    // reads on every start; older runs kept it beside ca.pem, and it moves on the first start.
    std::string caKeyDir = dir + "/ca-private";
    files.caKeyFile = caKeyDir + "/ca-key.pem";
    const std::string& caKeyFile = files.caKeyFile;
    std::filesystem::create_directories(caKeyDir, ec);
    if (ec) {
        return Fail(fmt::format("EnsureLocalCertificates('{}'): {}", caKeyDir, ec.message()));
    }
    std::filesystem::permissions(caKeyDir, std::filesystem::perms::owner_all, ec);
    // Moves the key only when the new place is empty; if both files exist, the one in ca-private
    // is used and the old one stays untouched. This must run before the existence checks below, or
    // a moved key would look missing.
    if (std::string oldKey = dir + "/ca-key.pem";
        std::filesystem::exists(oldKey) && !std::filesystem::exists(caKeyFile)) {
        std::filesystem::rename(oldKey, caKeyFile, ec);
        if (ec) {
            return Fail(fmt::format("EnsureLocalCertificates: move '{}' to '{}': {}", oldKey, caKeyFile,
                                    ec.message()));
        }
        LogInfo("server", "moved the local CA's key to '{}'", caKeyFile);
    }
    auto fail = [&](const eng::Error& error) {
        return Fail(fmt::format("EnsureLocalCertificates('{}'): {}", dir, error.message));
    };

    KeyPtr caKey;
    CertPtr caCert;
    bool haveCa = std::filesystem::exists(files.caFile);
    bool haveCaKey = std::filesystem::exists(caKeyFile);
    // One file alone is enough to enter here. Loading the other then fails and start-up stops with
    // an error, instead of a new CA being written over what is left.
    if (haveCa || haveCaKey) {
        // Never replace a CA on our own: clients trust it. A broken one is the operator's call.
        Result<CertPtr> cert = LoadCert(files.caFile);
        Result<KeyPtr> key = LoadKey(caKeyFile);
        if (!cert || !key) {
            return fail(!cert ? cert.error() : key.error());
        }
        if (X509_check_private_key(cert->get(), key->get()) != 1) {
            return fail(eng::Error{"ca-key.pem does not belong to ca.pem; delete both to make a new CA"});
        }
        if (ExpiresWithin(cert->get(), 0)) {
            return fail(eng::Error{"ca.pem has expired; delete ca.pem and ca-key.pem to make a new CA"});
        }
        // A negative index means the extension is absent. Such a CA still works, so this warns and
        // carries on.
        if (X509_get_ext_by_NID(cert->get(), NID_name_constraints, -1) < 0) {
            LogWarn("server",
                    "the local CA in '{}' predates name constraints and is good for any name; "
                    "delete the folder for a new CA limited to localhost and loopback",
                    dir);
        }
        ::chmod(caKeyFile.c_str(), 0600);  // Whatever an operator's copy left it at.
        caCert = std::move(cert).value();
        caKey = std::move(key).value();
    } else {
        Result<KeyPtr> key = NewKey();
        if (!key) {
            return fail(key.error());
        }
        // Issued before anything is saved, so a failure here leaves no CA file on disk.
        Result<CertPtr> cert = Issue(key->get(), "Brightlake local CA", nullptr, nullptr, kCaDays);
        if (!cert) {
            return fail(cert.error());
        }
        // The key first: a CA file without its key would be unusable on the next run.
        if (Result<void> saved = SaveKey(key->get(), caKeyFile); !saved) {
            return fail(saved.error());
        }
        if (Result<void> saved = SaveCert(cert->get(), files.caFile); !saved) {
            return fail(saved.error());
        }
        // Both branches end with caCert and caKey filled, which the server certificate step relies
        // on.
        caCert = std::move(cert).value();
        caKey = std::move(key).value();
        files.createdCa = true;
        LogInfo("server", "made a new certificate authority in '{}'", dir);
    }

    // Also catches a server certificate left from an earlier CA, since its signature does not
    // verify with the new CA's key.
    if (!ServerCertIsGood(files.certFile, files.keyFile, caKey.get())) {
        Result<KeyPtr> key = NewKey();
        if (!key) {
            return fail(key.error());
        }
        Result<CertPtr> cert = Issue(key->get(), "localhost", caCert.get(), caKey.get(), kServerDays);
        if (!cert) {
            return fail(cert.error());
        }
        // If the run stops between these two saves, the new key lies beside the old certificate.
        // The next start sees that they do not match and issues a new pair.
        if (Result<void> saved = SaveKey(key->get(), files.keyFile); !saved) {
            return fail(saved.error());
        }
        if (Result<void> saved = SaveCert(cert->get(), files.certFile); !saved) {
            return fail(saved.error());
        }
        LogInfo("server", "issued a new server certificate for 127.0.0.1 and localhost");
    }
    return files;
}

}  // namespace srv
