// Tests for the server's TLS: which TLS 1.2 suites it takes (forward-secret AEAD only, in its own
// order), TLS 1.3, and the local CA (its key in a folder of its own, the name constraints that
// keep it from vouching for anything but localhost and loopback).
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "backend/http/LocalCertificates.h"
#include "engine/core/Log.h"
#include "tests/backend/support/LoopbackSocket.h"
#include "tests/backend/support/ServerProcess.h"
#include "tests/support/TempDir.h"

namespace srv::test {
namespace {

using eng::test::ReadFileText;
using eng::test::TempDir;

struct Handshake {
    bool ok = false;
    std::string version;  // "TLSv1.2"
    std::string suite;    // OpenSSL's name: "ECDHE-ECDSA-AES128-GCM-SHA256"
};

// One handshake from a client that offers only these TLS 1.2 suites (in this order) and at most
// maxVersion.
Handshake Connect(int port, const std::string& caFile, int maxVersion, const char* suites) {
    Handshake result;
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> ctx(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
    SSL_CTX_set_min_proto_version(ctx.get(), TLS1_VERSION);
    SSL_CTX_set_max_proto_version(ctx.get(), maxVersion);
    SSL_CTX_set_security_level(ctx.get(), 0);  // Let the client offer what an old phone would.
    if (suites != nullptr && SSL_CTX_set_cipher_list(ctx.get(), suites) != 1) {
        ADD_FAILURE() << "the client's OpenSSL knows none of " << suites;
        return result;
    }
    SSL_CTX_load_verify_locations(ctx.get(), caFile.c_str(), nullptr);
    SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
    int fd = ConnectLoopback(port);
    if (fd < 0) {
        ADD_FAILURE() << "cannot connect";
        return result;
    }
    std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(ctx.get()), SSL_free);
    SSL_set_fd(ssl.get(), fd);
    SSL_set_tlsext_host_name(ssl.get(), "localhost");
    SSL_set1_host(ssl.get(), "localhost");
    result.ok = SSL_connect(ssl.get()) == 1;
    ERR_clear_error();
    if (result.ok) {
        result.version = SSL_get_version(ssl.get());
        result.suite = SSL_CIPHER_get_name(SSL_get_current_cipher(ssl.get()));
        SSL_shutdown(ssl.get());
    }
    ::close(fd);
    return result;
}

struct SuiteCase {
    const char* name;
    int maxVersion;
    const char* suites;  // nullptr: OpenSSL's defaults.
    const char* agreed;  // nullptr: refused.
};
void PrintTo(const SuiteCase& c, std::ostream* out) {
    *out << c.name;
}
// clang-format off
const SuiteCase kSuiteCases[] = {
    {"OnlyCbcSuites", TLS1_2_VERSION, "ECDHE-ECDSA-AES128-SHA256:ECDHE-ECDSA-AES256-SHA384:ECDHE-ECDSA-AES128-SHA:ECDHE-RSA-AES128-SHA:AES128-SHA256:AES128-SHA", nullptr},
    {"GcmWithoutForwardSecrecy", TLS1_2_VERSION, "AES128-GCM-SHA256:AES256-GCM-SHA384", nullptr},
    {"ChaCha20", TLS1_2_VERSION, "ECDHE-ECDSA-CHACHA20-POLY1305", "ECDHE-ECDSA-CHACHA20-POLY1305"},
    {"Aes256Gcm", TLS1_2_VERSION, "ECDHE-ECDSA-AES256-GCM-SHA384", "ECDHE-ECDSA-AES256-GCM-SHA384"},
    {"CbcFirstThenGcm", TLS1_2_VERSION, "ECDHE-ECDSA-AES128-SHA:ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-ECDSA-AES128-GCM-SHA256", "ECDHE-ECDSA-AES128-GCM-SHA256"},
    {"TheClientsOrderAgainstOurs", TLS1_2_VERSION, "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-ECDSA-AES128-GCM-SHA256", "ECDHE-ECDSA-AES128-GCM-SHA256"},
    {"Tls13", TLS1_3_VERSION, nullptr, "TLS_AES_256_GCM_SHA384"},
    {"Tls11", TLS1_1_VERSION, nullptr, nullptr},
};
// clang-format on

class AServerHandshakingWith : public ::testing::TestWithParam<SuiteCase> {
protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir();
        eng::Result<std::unique_ptr<ServerProcess>> started =
            ServerProcess::Start({.dataDir = dir_->File("data"), .args = {"--threads", "1"}});
        ASSERT_TRUE(started.has_value()) << started.error().message;
        server_ = std::move(*started).release();
    }
    static void TearDownTestSuite() {
        delete server_;
        delete dir_;
    }
    static TempDir* dir_;
    static ServerProcess* server_;
};
TempDir* AServerHandshakingWith::dir_ = nullptr;
ServerProcess* AServerHandshakingWith::server_ = nullptr;

TEST_P(AServerHandshakingWith, AgreesOnlyOnAForwardSecretAeadSuiteOfItsChoosing) {
    ASSERT_NE(server_, nullptr);
    const SuiteCase& c = GetParam();
    Handshake handshake = Connect(server_->Port(), server_->CaFile(), c.maxVersion, c.suites);
    EXPECT_EQ(handshake.ok, c.agreed != nullptr) << handshake.suite;
    if (c.agreed != nullptr) {
        EXPECT_EQ(handshake.suite, c.agreed);
        EXPECT_EQ(handshake.version, c.maxVersion == TLS1_3_VERSION ? "TLSv1.3" : "TLSv1.2");
    }
}
INSTANTIATE_TEST_SUITE_P(Suites, AServerHandshakingWith, ::testing::ValuesIn(kSuiteCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the local CA ----

using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;
using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

CertPtr ReadCert(const std::string& path) {
    BIO* bio = BIO_new_file(path.c_str(), "r");
    CertPtr cert(bio ? PEM_read_bio_X509(bio, nullptr, nullptr, nullptr) : nullptr, X509_free);
    BIO_free(bio);
    return cert;
}

KeyPtr ReadKey(const std::string& path) {
    BIO* bio = BIO_new_file(path.c_str(), "r");
    KeyPtr key(bio ? PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr) : nullptr, EVP_PKEY_free);
    BIO_free(bio);
    return key;
}

// What a thief with the CA's key would make: a server certificate for subjectAltName, signed by it.
CertPtr SignWithTheCa(X509* ca, EVP_PKEY* caKey, const char* subjectAltName) {
    CertPtr cert(X509_new(), X509_free);
    KeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"), EVP_PKEY_free);
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 7);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400);
    X509_set_pubkey(cert.get(), key.get());
    X509_set_issuer_name(cert.get(), X509_get_subject_name(ca));
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, ca, cert.get(), nullptr, nullptr, 0);
    X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, subjectAltName);
    X509_add_ext(cert.get(), san, -1);
    X509_EXTENSION_free(san);
    X509_sign(cert.get(), caKey, EVP_sha256());
    return cert;
}

int VerifyError(X509* ca, X509* cert) {
    std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(), X509_STORE_free);
    X509_STORE_add_cert(store.get(), ca);
    std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> ctx(X509_STORE_CTX_new(),
                                                                        X509_STORE_CTX_free);
    X509_STORE_CTX_init(ctx.get(), store.get(), cert, nullptr);
    X509_verify_cert(ctx.get());
    return X509_STORE_CTX_get_error(ctx.get());
}

TEST(TheLocalCa, VouchesForLocalhostAndLoopbackOnly) {
    TempDir dir;
    eng::LogCapture quiet;
    LocalCertificates made = EnsureLocalCertificates(dir.File("tls")).value();
    CertPtr ca = ReadCert(made.caFile);
    KeyPtr caKey = ReadKey(made.caKeyFile);
    ASSERT_TRUE(ca && caKey);
    EXPECT_EQ(VerifyError(ca.get(), ReadCert(made.certFile).get()), X509_V_OK);
    struct Case {
        const char* names;
        int error;
    };
    const Case cases[] = {
        {"DNS:localhost,IP:127.0.0.1,IP:::1", X509_V_OK},
        {"IP:127.8.9.10", X509_V_OK},
        {"DNS:api.weixin.qq.com", X509_V_ERR_PERMITTED_VIOLATION},
        {"DNS:localhost.evil.example", X509_V_ERR_PERMITTED_VIOLATION},
        {"IP:10.0.0.1", X509_V_ERR_PERMITTED_VIOLATION},
        {"IP:::2", X509_V_ERR_PERMITTED_VIOLATION},
        {"DNS:localhost,IP:192.168.1.1", X509_V_ERR_PERMITTED_VIOLATION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names);
        EXPECT_EQ(VerifyError(ca.get(), SignWithTheCa(ca.get(), caKey.get(), c.names).get()), c.error);
    }
}

mode_t ModeOf(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

TEST(TheLocalCa, KeepsItsKeyInAFolderOfItsOwnAndMovesAKeyLeftBesideTheCertificate) {
    TempDir dir;
    eng::LogCapture quiet;
    LocalCertificates made = EnsureLocalCertificates(dir.File("tls")).value();
    EXPECT_EQ(made.caKeyFile, dir.File("tls/ca-private/ca-key.pem"));
    EXPECT_EQ(ModeOf(dir.File("tls/ca-private")), 0700);
    EXPECT_EQ(ModeOf(made.caKeyFile), 0600);
    EXPECT_FALSE(std::filesystem::exists(dir.File("tls/ca-key.pem")));

    // A folder of the old layout: the key beside ca.pem, readable by others.
    std::string caKeyText = ReadFileText(made.caKeyFile);
    std::filesystem::rename(made.caKeyFile, dir.File("tls/ca-key.pem"));
    ::chmod(dir.File("tls/ca-key.pem").c_str(), 0644);
    std::filesystem::remove(dir.File("tls/server.pem"));  // And a server certificate to renew.
    LocalCertificates again = EnsureLocalCertificates(dir.File("tls")).value();
    EXPECT_FALSE(again.createdCa);
    EXPECT_EQ(ReadFileText(again.caKeyFile), caKeyText);
    EXPECT_EQ(ModeOf(again.caKeyFile), 0600);
    EXPECT_FALSE(std::filesystem::exists(dir.File("tls/ca-key.pem")));
    EXPECT_EQ(VerifyError(ReadCert(again.caFile).get(), ReadCert(again.certFile).get()), X509_V_OK);
}

}  // namespace
}  // namespace srv::test
