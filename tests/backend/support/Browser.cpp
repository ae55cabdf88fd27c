// Browser over the DevTools protocol: Chromium started with a debugging port of its own choosing
// (it prints the WebSocket address on stderr), one WebSocket to the browser, and flat sessions for
// the tabs, so every command and answer goes over that one connection.
#include "tests/backend/support/Browser.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <fcntl.h>
#include <fmt/format.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/sha.h>
#include <openssl/x509.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/TempDir.h"

namespace srv::test {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// Tries the fixed paths in order and gives the first one this process may execute. An empty string
// means none was found, which Shared turns into its failure text.
std::string FindChromium() {
    for (const char* path :
         {"/usr/bin/chromium", "/usr/bin/chromium-browser", "/usr/lib/chromium/chromium"}) {
        if (access(path, X_OK) == 0) {
            return path;
        }
    }
    return "";
}

// The base64 SHA-256 of the certificate's public key, as Chromium's SPKI list takes it.
eng::Result<std::string> SpkiPin(const std::string& certFile) {
    FILE* file = std::fopen(certFile.c_str(), "r");
    if (file == nullptr) {
        return eng::Fail("cannot read " + certFile);
    }
    X509* cert = PEM_read_X509(file, nullptr, nullptr, nullptr);
    std::fclose(file);
    if (cert == nullptr) {
        return eng::Fail("no certificate in " + certFile);
    }
    // With der null, i2d_X509_PUBKEY allocates the buffer itself, so it is released with
    // OPENSSL_free. The key it encodes still belongs to cert, so cert is freed only after the
    // encoding.
    unsigned char* der = nullptr;
    int length = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(cert), &der);
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(der, static_cast<size_t>(length), digest);
    OPENSSL_free(der);
    X509_free(cert);
    // The 32 digest bytes become 44 base64 characters and a closing NUL, 45 bytes in all, which
    // fit in 64. The returned count leaves the NUL out, so the pin is 44 characters long.
    unsigned char text[64];
    int written = EVP_EncodeBlock(text, digest, sizeof digest);
    return std::string(reinterpret_cast<char*>(text), static_cast<size_t>(written));
}

}  // namespace

// The Chromium process and the one connection to it. The stream is declared after the io_context
// it runs on, so it is destroyed first. The destructor's body runs before any member goes, so the
// process is dead and reaped before its profile directory object is destroyed.
struct Browser::Impl {
    pid_t pid = -1;
    eng::test::TempDir profile{"brightlake-chromium"};
    asio::io_context io;
    std::unique_ptr<websocket::stream<tcp::socket>> ws;
    std::mutex mutex;  // One command at a time.
    // Raised before each command, so the first id is 1 and an id is not used twice on the
    // connection.
    int64_t nextId = 0;

    ~Impl() {
        if (ws) {
            beast::error_code ignored;
            ws->next_layer().close(ignored);
        }
        // The check matters: kill with -1 would signal every process this one may signal. waitpid
        // then reaps the child, so no zombie stays behind.
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

// Starts the browser once and remembers the outcome. A failure also counts as done, so later calls
// return nullptr with the same reason and do not try again. The certificate is read on the first
// call alone; a different one named later has no effect.
Browser* Browser::Shared(const std::string& trustedCertFile, std::string* why) {
    static std::unique_ptr<Browser> shared;
    static std::string failure;
    static std::once_flag started;
    std::call_once(started, [&trustedCertFile] {
        std::string binary = FindChromium();
        if (binary.empty()) {
            failure = "no chromium (scripts/install-deps.sh installs it)";
            return;
        }
        eng::Result<std::string> pin = SpkiPin(trustedCertFile);
        if (!pin) {
            failure = pin.error().message;
            return;
        }
        // Held locally until the last step. Every early return below destroys it, and ~Impl then
        // kills a child that was already started.
        auto browser = std::unique_ptr<Browser>(new Browser());
        browser->impl_ = std::make_unique<Impl>();
        Impl& impl = *browser->impl_;
        int err[2];
        if (pipe(err) != 0) {
            failure = "pipe";
            return;
        }
        // If fork fails, pid is -1 and the child branch is skipped; the read below then meets the
        // end of the pipe and the start is reported as a missing address.
        impl.pid = fork();
        if (impl.pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);  // Never outlives the test program.
            // Standard error goes to the pipe because Chromium prints its DevTools address there;
            // input and output go to /dev/null.
            dup2(err[1], 2);
            int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            close(err[0]);
            std::string profile = "--user-data-dir=" + impl.profile.File("profile");
            std::vector<std::string> args = {binary,
                                             "--headless=new",
                                             "--no-sandbox",  // Tests run as root in CI.
                                             "--disable-gpu",
                                             "--no-first-run",
                                             "--no-default-browser-check",
                                             "--disable-extensions",
                                             "--disable-background-networking",
                                             "--disable-component-update",
                                             "--disable-sync",
                                             "--metrics-recording-only",
                                             "--password-store=basic",
                                             "--use-mock-keychain",
                                             "--hide-scrollbars",
                                             "--force-device-scale-factor=1",
                                             "--window-size=1280,900",
                                             "--remote-debugging-address=127.0.0.1",
                                             "--remote-debugging-port=0",
                                             profile,
                                             "about:blank"};
            // Inserted before the last argument, so that the switch stands ahead of the page to
            // open. Chromium honours this list only together with --user-data-dir.
            args.insert(args.end() - 1, "--ignore-certificate-errors-spki-list=" + *pin);
            // These pointers reach into the strings of args, so args must not change from here to
            // execv, which also needs the closing null.
            std::vector<char*> argv;
            for (std::string& arg : args) {
                argv.push_back(arg.data());
            }
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            // Reached only when execv failed. _exit skips the exit handlers and static destructors
            // the child inherited from the test program.
            _exit(127);
        }
        // The parent must drop its copy of the write end; otherwise read would not see the end of
        // the pipe when Chromium dies early.
        close(err[1]);
        // "DevTools listening on ws://127.0.0.1:PORT/devtools/browser/ID"
        std::string seen;
        auto deadline = Clock::now() + std::chrono::seconds(30);
        std::string address;
        while (Clock::now() < deadline) {
            char buffer[4096];
            ssize_t got = read(err[0], buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            seen.append(buffer, static_cast<size_t>(got));
            if (size_t at = seen.find("ws://"); at != std::string::npos) {
                size_t end = seen.find('\n', at);
                if (end != std::string::npos) {
                    address = seen.substr(at + 5, end - at - 5);
                    break;
                }
            }
        }
        // Its later chatter goes nowhere, so a full pipe never stops it.
        std::thread([fd = err[0]] {
            char buffer[4096];
            while (read(fd, buffer, sizeof buffer) > 0) {
            }
            // The thread owns the read end and closes it when Chromium has gone. It holds nothing
            // but the descriptor, so it can run detached, and it starts before the address is
            // checked so that a failed start closes the pipe too.
            close(fd);
        }).detach();
        if (address.empty()) {
            failure = "chromium printed no DevTools address:\n" + seen;
            return;
        }
        size_t colon = address.find(':');
        size_t slash = address.find('/');
        std::string host = address.substr(0, colon);
        std::string port = address.substr(colon + 1, slash - colon - 1);
        std::string path = address.substr(slash);
        try {
            tcp::resolver resolver(impl.io);
            impl.ws = std::make_unique<websocket::stream<tcp::socket>>(impl.io);
            asio::connect(impl.ws->next_layer(), resolver.resolve(host, port));
            timeval timeout{30, 0};  // A browser that stops answering fails the test, not hangs it.
            setsockopt(impl.ws->next_layer().native_handle(), SOL_SOCKET, SO_RCVTIMEO, &timeout,
                       sizeof timeout);
            // A screenshot comes as one message in base64, four characters for three bytes, so 64
            // MiB leaves room for a PNG of nearly 48 MiB.
            impl.ws->read_message_max(64 << 20);  // Screenshots.
            impl.ws->handshake(host + ":" + port, path);
        } catch (const std::exception& e) {
            failure = std::string("DevTools WebSocket: ") + e.what();
            return;
        }
        shared = std::move(browser);
    });
    if (!shared && why != nullptr) {
        *why = failure;
    }
    return shared.get();
}

// Defined here because destroying impl_ needs the complete Impl, which the header only declares.
Browser::~Browser() = default;

// Sends one command and reads until the answer with its id comes. The lock is held for the whole
// exchange, since a second reader on the shared connection could swallow this answer. Events read
// on the way are dropped, so nothing can wait for one; BrowserPage polls with scripts instead.
eng::Result<json> Browser::Call(const std::string& method, json params, const std::string& sessionId) {
    std::lock_guard lock(impl_->mutex);
    int64_t id = ++impl_->nextId;
    json message = {{"id", id}, {"method", method}, {"params", std::move(params)}};
    if (!sessionId.empty()) {
        message["sessionId"] = sessionId;
    }
    try {
        impl_->ws->text(true);
        impl_->ws->write(asio::buffer(message.dump()));
        for (;;) {
            // A fresh buffer for each message, because read appends to what the buffer already
            // holds.
            beast::flat_buffer buffer;
            impl_->ws->read(buffer);
            // With exceptions off, text that is not JSON gives a discarded value, which fails the
            // is_object check and is skipped.
            json answer = json::parse(beast::buffers_to_string(buffer.data()), nullptr, false);
            if (!answer.is_object() || answer.value("id", int64_t{-1}) != id) {
                continue;  // An event, or the answer of a command given up on.
            }
            if (answer.contains("error")) {
                return eng::Fail(fmt::format("{}: {}", method, answer["error"].dump()));
            }
            return answer.value("result", json::object());
        }
    } catch (const std::exception& e) {
        return eng::Fail(fmt::format("{}: {}", method, e.what()));
    }
}

// Each step needs the id the one before returned: context, then tab, then session. The context is
// disposed of when the connection ends, which covers a failure before the page object exists.
eng::Result<std::unique_ptr<BrowserPage>> Browser::NewPage() {
    eng::Result<json> context = Call("Target.createBrowserContext", {{"disposeOnDetach", true}});
    if (!context) {
        return context.error();
    }
    std::string contextId = (*context)["browserContextId"];
    eng::Result<json> target =
        Call("Target.createTarget", {{"url", "about:blank"}, {"browserContextId", contextId}});
    if (!target) {
        return target.error();
    }
    std::string targetId = (*target)["targetId"];
    eng::Result<json> attached = Call("Target.attachToTarget", {{"targetId", targetId}, {"flatten", true}});
    if (!attached) {
        return attached.error();
    }
    std::string sessionId = (*attached)["sessionId"];
    // From here the page owns the tab and its context, so an early return below closes both
    // through its destructor.
    auto page = std::unique_ptr<BrowserPage>(new BrowserPage(*this, contextId, targetId, sessionId));
    for (const char* domain : {"Page.enable", "Runtime.enable"}) {
        if (eng::Result<json> on = Call(domain, json::object(), sessionId); !on) {
            return on.error();
        }
    }
    eng::Result<json> sized =
        Call("Emulation.setDeviceMetricsOverride",
             {{"width", 1280}, {"height", 900}, {"deviceScaleFactor", 1}, {"mobile", false}}, sessionId);
    if (!sized) {
        return sized.error();
    }
    return page;
}

// Closes the tab before its context. A destructor has no one to report to, so failures are
// dropped. The page holds only a reference to the browser, which must outlive it.
BrowserPage::~BrowserPage() {
    (void)browser_.Call("Target.closeTarget", {{"targetId", targetId_}});
    (void)browser_.Call("Target.disposeBrowserContext", {{"browserContextId", contextId_}});
}

eng::Result<json> BrowserPage::Eval(const std::string& script) {
    eng::Result<json> result =
        browser_.Call("Runtime.evaluate",
                      {{"expression", script}, {"awaitPromise", true}, {"returnByValue", true}}, sessionId_);
    if (!result) {
        return result.error();
    }
    // A script that throws is still an answered command for the protocol, so the exception has to
    // be looked for in the result.
    if (result->contains("exceptionDetails")) {
        return eng::Fail("script threw: " + (*result)["exceptionDetails"].dump());
    }
    // A script that gives undefined has no value field and comes back as a JSON null.
    return (*result)["result"].value("value", json());
}

// Runs the script again every 50 ms until it gives exactly true; 1 or "true" does not count. A
// failed Eval is not final, since a script can fail while one document replaces another; its
// message is kept for the timeout text. With a timeout of zero the script is not run at all.
eng::Result<void> BrowserPage::WaitFor(const std::string& script, double timeoutSec) {
    auto deadline = Clock::now() + std::chrono::milliseconds(static_cast<int64_t>(timeoutSec * 1000));
    std::string last;
    while (Clock::now() < deadline) {
        eng::Result<json> value = Eval(script);
        if (value && *value == true) {
            return {};
        }
        last = value ? value->dump() : value.error().message;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return eng::Fail(fmt::format("waited {} s for `{}`; last: {}", timeoutSec, script, last));
}

// Dumping the URL as JSON makes it a quoted script literal. A URL that differs from the current
// one only in its fragment loads no new document, so the wait would time out.
eng::Result<void> BrowserPage::Go(const std::string& url) {
    return EvalAndWait(fmt::format("location.href = {}", json(url).dump()));
}

eng::Result<void> BrowserPage::EvalAndWait(const std::string& script) {
    // A mark on the old document: the next one has none.
    if (eng::Result<json> marked = Eval("window.__old = true"); !marked) {
        return marked.error();
    }
    if (eng::Result<json> ran = Eval(script); !ran) {
        return ran.error();
    }
    // The mark is needed because the old document is usually complete already and would end the
    // wait at once.
    return WaitFor("window.__old !== true && document.readyState === 'complete'");
}

eng::Result<void> BrowserPage::Screenshot(const std::string& path) {
    eng::Result<json> shot = browser_.Call("Page.captureScreenshot",
                                           {{"format", "png"}, {"captureBeyondViewport", true}}, sessionId_);
    if (!shot) {
        return shot.error();
    }
    std::string data = (*shot)["data"];
    std::string bytes(data.size(), '\0');
    // EVP_DecodeBlock counts the padding as zero bytes. "QUI=" decodes to length 3 with one '=',
    // so the resize below keeps 2 bytes, "AB".
    int length =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                        reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    if (length < 0) {
        return eng::Fail("the screenshot is not base64");
    }
    size_t padding = data.size() >= 2 ? (data[data.size() - 1] == '=') + (data[data.size() - 2] == '=') : 0;
    bytes.resize(static_cast<size_t>(length) - padding);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return out ? eng::Result<void>() : eng::Fail("cannot write " + path);
}

eng::Result<std::vector<std::string>> BrowserPage::History() {
    eng::Result<json> history = browser_.Call("Page.getNavigationHistory", json::object(), sessionId_);
    if (!history) {
        return history.error();
    }
    std::vector<std::string> urls;
    for (const json& entry : (*history)["entries"]) {
        urls.push_back(entry.value("url", ""));
    }
    return urls;
}

}  // namespace srv::test
