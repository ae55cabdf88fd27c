// HttpsServer on Boost.Beast. Each worker thread runs its own io_context, and a connection stays on
// the worker that accepted it, so a Session's handlers never race and need no strand; the workers
// share no scheduler lock and no reactor. One Session per connection:
// handshake -> read -> Router::Handle -> write -> read ... until the client or a limit ends it.
#include "backend/http/HttpsServer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <utility>  // Boost 1.74's Asio needs it before its own headers under g++ 12 in C++20 mode.
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <fmt/format.h>
#include <openssl/ssl.h>

#include "backend/ServerLog.h"
#include "backend/Waiting.h"
#include "backend/http/Router.h"

namespace srv {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using Executor = asio::io_context::executor_type;  // Not type-erased: every call site knows it.
using Socket = asio::basic_stream_socket<tcp, Executor>;
using Stream = beast::basic_stream<tcp, Executor>;

// After refusing a request we did not read to its end, read and drop what the client is still
// sending for a while before closing: closing a socket with unread data makes the kernel send
// RST, which can destroy our 414 before the client reads it.
constexpr size_t kDrainBytes = 4 << 20;
constexpr double kDrainSec = 2.0;
constexpr int kTrimAfterGone = 128;  // Connections gone since the last trim that make another worth it.

constexpr const char* kTls12Suites =
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
    "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305:"
    "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384";

class Session;

// What every session shares with the server. Sessions keep it alive (with the TLS context)
// until the last of them is gone.
struct Shared {
    Shared(const HttpsServerDef& serverDef, Router& serverRouter, asio::thread_pool& waitPool)
        : def(serverDef), router(serverRouter), waiting(waitPool), tls(ssl::context::tls_server) {}

    const HttpsServerDef def;
    Router& router;
    asio::thread_pool& waiting;  // The server's, joined in Stop before the server goes.
    ssl::context tls;
    std::atomic<bool> stopping{false};
    std::atomic<int> connections{0};
    std::atomic<int> peakSinceTrim{0};  // Most connections open at once since the last trim.
    std::atomic<int> busy{0};           // Requests between Handle and the end of their reply's write.
    std::mutex sessionsMutex;
    std::unordered_map<Session*, std::weak_ptr<Session>> sessions;
    std::vector<asio::ip::address> trustedProxies;  // Parsed from def.trustedProxies.

    struct PerAddress {
        int handshaking = 0;
        int total = 0;
    };
    std::mutex addressesMutex;
    std::unordered_map<std::string, PerAddress> addresses;  // Only addresses with a connection.

    // Counts a new connection of the address; false (and nothing counted) when it is at a cap.
    bool Admit(const std::string& address) {
        std::lock_guard lock(addressesMutex);
        PerAddress& counts = addresses[address];
        if (counts.handshaking >= def.maxHandshakingPerAddress ||
            counts.total >= def.maxConnectionsPerAddress) {
            if (counts.total == 0) {
                addresses.erase(address);
            }
            return false;
        }
        ++counts.handshaking;
        ++counts.total;
        return true;
    }
    void Release(const std::string& address, bool handshaking, bool counted) {
        std::lock_guard lock(addressesMutex);
        auto it = addresses.find(address);
        if (it == addresses.end()) {
            return;
        }
        it->second.handshaking -= handshaking ? 1 : 0;
        it->second.total -= counted ? 1 : 0;
        if (it->second.total <= 0) {
            addresses.erase(it);
        }
    }
};

// The text form the caps key on: an IPv4 client of a dual-stack socket counts as its IPv4 address.
std::string AddressKey(const asio::ip::address& address) {
    if (address.is_v6() && address.to_v6().is_v4_mapped()) {
        return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6()).to_string();
    }
    return address.to_string();
}

// The client's address from a PROXY protocol v1 line ("PROXY TCP4 SRC DST SPORT DPORT" without
// its CRLF); "" for "PROXY UNKNOWN" (a balancer's own health check); nullopt when malformed.
std::optional<std::string> ProxySource(std::string_view line) {
    auto next = [&line]() {
        size_t space = line.find(' ');
        std::string_view word = line.substr(0, space);
        line = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
        return word;
    };
    if (next() != "PROXY") {
        return std::nullopt;
    }
    std::string_view family = next();
    if (family == "UNKNOWN") {
        return std::string();
    }
    std::string source(next());
    beast::error_code ec;
    asio::ip::address address = asio::ip::make_address(source, ec);
    if (ec || (family == "TCP4" && !address.is_v4()) || (family == "TCP6" && !address.is_v6()) ||
        (family != "TCP4" && family != "TCP6")) {
        return std::nullopt;
    }
    return AddressKey(address);
}

// The PROXY protocol v2 header starts with these 12 bytes, then version and command, family, and
// the big-endian length of what follows (addresses, then optional TLVs).
constexpr std::string_view kProxyV2Signature("\r\n\r\n\0\r\nQUIT\n", 12);
constexpr size_t kProxyV2Fixed = 16;
constexpr size_t kProxyV2MaxBody = 512;  // Addresses and the TLVs a balancer adds; more is not a balancer.

// The v2 header's length in bytes from its first 16; 0 when it is not one we take.
size_t ProxyV2Length(std::string_view fixed) {
    if (fixed.size() < kProxyV2Fixed || !fixed.starts_with(kProxyV2Signature)) {
        return 0;
    }
    size_t body = (static_cast<size_t>(static_cast<unsigned char>(fixed[14])) << 8) |
                  static_cast<unsigned char>(fixed[15]);
    return body <= kProxyV2MaxBody ? kProxyV2Fixed + body : 0;
}

// The client's address from a whole v2 header; "" for LOCAL (a balancer's own check) and for
// families other than TCP (the connection's own address then counts); nullopt when malformed.
std::optional<std::string> ProxyV2Source(std::string_view header) {
    auto byte = [&header](size_t i) { return static_cast<unsigned char>(header[i]); };
    int version = byte(12) >> 4;
    int command = byte(12) & 0x0F;
    if (version != 2 || command > 1) {
        return std::nullopt;
    }
    std::string_view addresses = header.substr(kProxyV2Fixed);
    if (command == 0) {
        return std::string();
    }
    switch (byte(13)) {
        case 0x11: {  // TCP over IPv4: source, destination, source port, destination port.
            if (addresses.size() < 12) {
                return std::nullopt;
            }
            asio::ip::address_v4::bytes_type bytes;
            std::copy_n(addresses.begin(), bytes.size(), reinterpret_cast<char*>(bytes.data()));
            return asio::ip::make_address_v4(bytes).to_string();
        }
        case 0x21: {  // TCP over IPv6.
            if (addresses.size() < 36) {
                return std::nullopt;
            }
            asio::ip::address_v6::bytes_type bytes;
            std::copy_n(addresses.begin(), bytes.size(), reinterpret_cast<char*>(bytes.data()));
            return AddressKey(asio::ip::make_address_v6(bytes));
        }
        default:
            return std::string();
    }
}

std::chrono::steady_clock::duration Seconds(double sec) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(sec));
}

HttpMethod MethodOf(http::verb verb) {
    switch (verb) {
        case http::verb::get:
            return HttpMethod::Get;
        case http::verb::post:
            return HttpMethod::Post;
        default:
            return HttpMethod::Other;
    }
}

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(Socket&& socket, std::shared_ptr<Shared> shared)
        : stream_(std::move(socket), shared->tls), shared_(std::move(shared)) {
        int open = shared_->connections.fetch_add(1) + 1;
        overloaded_ = open > shared_->def.maxConnections;
        if (open > shared_->peakSinceTrim.load(std::memory_order_relaxed)) {
            shared_->peakSinceTrim.store(open, std::memory_order_relaxed);  // A lost race only trims later.
        }
    }

    ~Session() {
        shared_->connections.fetch_sub(1);
        if (admitted_) {
            shared_->Release(address_, handshaking_, true);
        }
        std::lock_guard lock(shared_->sessionsMutex);
        shared_->sessions.erase(this);
    }

    void Start() {
        {
            std::lock_guard lock(shared_->sessionsMutex);
            shared_->sessions.emplace(this, weak_from_this());
        }
        asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->Begin(); });
    }

    // From Stop: ends the connection whatever it is doing; its pending operation completes with
    // operation_aborted and the session goes away.
    void Cancel() {
        asio::post(stream_.get_executor(), [self = shared_from_this()] {
            beast::error_code ignored;
            beast::get_lowest_layer(self->stream_).socket().close(ignored);
        });
    }

private:
    // Finds the client's address (the peer's, or a trusted balancer's PROXY header's) and counts
    // the connection against its caps before any TLS work is spent on it.
    void Begin() {
        beast::error_code ec;
        Socket& socket = beast::get_lowest_layer(stream_).socket();
        socket.set_option(tcp::no_delay(true), ec);
        asio::ip::address peer = socket.remote_endpoint(ec).address();
        if (ec) {
            return;  // Gone already.
        }
        beast::get_lowest_layer(stream_).expires_after(
            Seconds(std::min(shared_->def.handshakeTimeoutSec, shared_->def.readTimeoutSec)));
        const auto& trusted = shared_->trustedProxies;
        if (std::find(trusted.begin(), trusted.end(), peer) != trusted.end()) {
            return ReadProxyHeader(AddressKey(peer));
        }
        if (Admit(AddressKey(peer))) {
            Handshake();
        }
    }

    bool Admit(std::string address) {
        if (!shared_->Admit(address)) {
            return false;  // Closed without a word: answering would cost what the cap saves.
        }
        address_ = std::move(address);
        admitted_ = true;
        handshaking_ = true;
        return true;
    }

    void ReadProxyHeader(std::string balancer) {
        // Either version fits in what comes before the first TLS bytes: v1 is one text line of
        // at least 15 bytes, v2 starts with 16 fixed bytes. A TLS client speaks first, so at
        // least that much arrives; the TLS bytes read with the header are kept for the handshake.
        asio::async_read(beast::get_lowest_layer(stream_), asio::dynamic_buffer(proxyBytes_, kProxyV2Fixed),
                         asio::transfer_exactly(kProxyV2Fixed),
                         [self = shared_from_this(), balancer](beast::error_code ec, size_t) {
                             if (ec) {
                                 return;  // No header, or too slow: not a client of the balancer's.
                             }
                             if (self->proxyBytes_.starts_with("PROXY ")) {
                                 return self->ReadProxyLine(balancer);
                             }
                             if (size_t length = ProxyV2Length(self->proxyBytes_)) {
                                 return self->ReadProxyV2(balancer, length);
                             }
                         });
    }

    void ReadProxyLine(std::string balancer) {
        // A v1 header is at most 107 bytes with its CRLF.
        asio::async_read_until(
            beast::get_lowest_layer(stream_), asio::dynamic_buffer(proxyBytes_, 107), "\r\n",
            [self = shared_from_this(), balancer](beast::error_code ec, size_t lineBytes) {
                if (ec) {
                    return;  // A broken header, or too slow.
                }
                self->Proxied(ProxySource(std::string_view(self->proxyBytes_).substr(0, lineBytes - 2)),
                              lineBytes, balancer);
            });
    }

    void ReadProxyV2(std::string balancer, size_t length) {
        asio::async_read(beast::get_lowest_layer(stream_), asio::dynamic_buffer(proxyBytes_, length),
                         asio::transfer_exactly(length - kProxyV2Fixed),
                         [self = shared_from_this(), balancer, length](beast::error_code ec, size_t) {
                             if (ec) {
                                 return;
                             }
                             self->Proxied(ProxyV2Source(self->proxyBytes_), length, balancer);
                         });
    }

    // After a header of headerBytes naming source ("" for the balancer itself; nullopt: malformed).
    void Proxied(const std::optional<std::string>& source, size_t headerBytes, const std::string& balancer) {
        if (!source) {
            return;
        }
        proxyBytes_.erase(0, headerBytes);
        if (Admit(source->empty() ? balancer : *source)) {
            Handshake();
        }
    }

    void Handshake() {
        stream_.async_handshake(
            ssl::stream_base::server, asio::buffer(proxyBytes_),
            [self = shared_from_this()](beast::error_code ec, size_t) { self->OnHandshake(ec); });
    }

    void OnHandshake(beast::error_code ec) {
        shared_->Release(address_, true, false);
        handshaking_ = false;
        if (ec) {
            return;  // A scanner, a client that does not trust us, or a time-out: nothing to answer.
        }
        proxyBytes_ = std::string();
        Read();
    }

    void Read() {
        if (shared_->stopping.load()) {
            return Close();
        }
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(shared_->def.maxHeaderBytes));
        parser_->body_limit(shared_->def.maxBodyBytes);
        beast::get_lowest_layer(stream_).expires_after(Seconds(shared_->def.readTimeoutSec));
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code ec, size_t) { self->OnRead(ec); });
    }

    void OnRead(beast::error_code ec) {
        if (ec == http::error::end_of_stream) {
            return Close();
        }
        if (ec == http::error::header_limit) {
            // The start line fills the request's target in as soon as it is whole, so an empty
            // target means the request line itself was too long.
            bool lineTooLong = parser_->get().target().empty();
            return Reject(lineTooLong ? 414 : 431, lineTooLong ? "request line too long" : "headers too long",
                          true);
        }
        if (ec == http::error::body_limit) {
            return Reject(413, "body too large", true);
        }
        if (ec == beast::error::timeout) {
            if (parser_->got_some()) {
                shared_->router.RecordRejected(408, "slow client", shared_->def.readTimeoutSec);
            }
            return;  // Idle keep-alive or too slow: close without a word.
        }
        if (ec) {
            if (ec.category() == http::make_error_code(http::error::bad_target).category() &&
                parser_->got_some()) {
                return Reject(400, "malformed request", true);
            }
            return;  // Broken connection, TLS error, or Stop: nothing can be answered.
        }
        if (shared_->stopping.load()) {
            return Reject(503, "shutting down", false);
        }
        if (overloaded_) {
            return Reject(503, "over the connection limit", false);
        }
        http::request<http::string_body>& request = parser_->get();
        if (request.target().size() > shared_->def.maxTargetBytes) {
            return Reject(414, "target too long", false);
        }

        shared_->busy.fetch_add(1);
        HttpRequest routed;
        routed.method = MethodOf(request.method());
        // Points into the parser's message, which stays as it is until the reply is written.
        routed.target = std::string_view(request.target().data(), request.target().size());
        routed.clientAddress = address_;
        if (auto authorization = request.find(http::field::authorization); authorization != request.end()) {
            routed.authorization =
                std::string_view(authorization->value().data(), authorization->value().size());
        }
        for (const auto& field : request) {
            routed.headers.emplace_back(
                std::string_view(field.name_string().data(), field.name_string().size()),
                std::string_view(field.value().data(), field.value().size()));
        }
        routed.body = request.body();
        HttpReply reply = shared_->router.Handle(routed);
        if (reply.fetch) {
            return Fetch(std::move(reply.fetch), routed);
        }
        if (reply.mustWait) {
            return Wait(routed);
        }
        Respond(std::move(reply));
    }

    // The store reads on this loop without blocking it; the request runs again here when the read
    // is done, and goes on to the wait threads only if that run needs more.
    void Fetch(const std::function<void(const asio::any_io_executor&, std::function<void()>)>& fetch,
               const HttpRequest& routed) {
        fetch(stream_.get_executor(), [self = shared_from_this(), routed] {
            HttpReply again = self->shared_->router.Handle(routed);
            if (again.mustWait || again.fetch) {
                return self->Wait(routed);
            }
            self->Respond(std::move(again));
        });
    }

    void Wait(const HttpRequest& routed) {
        asio::post(shared_->waiting, [self = shared_from_this(), routed] {
            HttpReply waited = self->shared_->router.Handle(routed);
            asio::post(self->stream_.get_executor(),
                       [self, waited = std::move(waited)]() mutable { self->Respond(std::move(waited)); });
        });
    }

    void Respond(HttpReply reply) {
        http::request<http::string_body>& request = parser_->get();
        auto response = std::make_shared<http::response<http::string_body>>(
            static_cast<http::status>(reply.status), request.version());
        response->set(http::field::server, "brightlake-server");
        response->set(http::field::content_type, reply.contentType);
        response->set(http::field::cache_control, "no-store");
        if (!reply.allow.empty()) {
            response->set(http::field::allow, reply.allow);
        }
        if (!reply.wwwAuthenticate.empty()) {
            response->set(http::field::www_authenticate, reply.wwwAuthenticate);
        }
        for (const auto& [name, value] : reply.headers) {
            response->insert(name, value);  // insert, not set: a reply may set several cookies.
        }
        response->keep_alive(request.keep_alive() && !shared_->stopping.load());
        response->body() = std::move(reply.body);
        response->prepare_payload();
        Write(std::move(response), false, true);
    }

    // Answers a request the Router never sees and ends the connection. unreadLeft: the request
    // was not read to its end, so drain before closing.
    void Reject(int status, std::string_view reason, bool unreadLeft) {
        shared_->router.RecordRejected(status, reason, 0.0);
        auto response =
            std::make_shared<http::response<http::string_body>>(static_cast<http::status>(status), 11);
        response->set(http::field::server, "brightlake-server");
        response->set(http::field::content_type, "text/plain; charset=utf-8");
        if (status == 503) {
            response->set(http::field::retry_after, "1");
        }
        response->keep_alive(false);
        response->body() = fmt::format("{}\n", reason);
        response->prepare_payload();
        Write(std::move(response), unreadLeft, false);
    }

    void Write(std::shared_ptr<http::response<http::string_body>> response, bool drainAfter, bool counted) {
        beast::get_lowest_layer(stream_).expires_after(Seconds(shared_->def.readTimeoutSec));
        // The response lives in the handler until the write completes: Beast writes it in pieces.
        http::async_write(
            stream_, *response,
            [self = shared_from_this(), response, drainAfter, counted](beast::error_code ec, size_t) {
                self->OnWrite(ec, response->keep_alive(), drainAfter, counted);
            });
    }

    void OnWrite(beast::error_code ec, bool keepAlive, bool drainAfter, bool counted) {
        if (counted) {
            shared_->busy.fetch_sub(1);
        }
        if (ec) {
            return;
        }
        if (drainAfter) {
            drained_ = 0;
            drainBuffer_ = std::make_unique<std::array<char, 16384>>();
            beast::get_lowest_layer(stream_).expires_after(Seconds(kDrainSec));
            return Drain();
        }
        if (!keepAlive) {
            return Close();
        }
        Read();
    }

    void Drain() {
        stream_.async_read_some(
            asio::buffer(*drainBuffer_), [self = shared_from_this()](beast::error_code ec, size_t bytes) {
                self->drained_ += bytes;
                if (ec || self->drained_ > kDrainBytes) {
                    return;  // Closed by the client, timed out, or enough: the session ends here.
                }
                self->Drain();
            });
    }

    void Close() {
        beast::get_lowest_layer(stream_).expires_after(Seconds(std::min(shared_->def.readTimeoutSec, 5.0)));
        // Sends TLS close_notify; the peer's answer (or its silence until the time-out) ends it.
        stream_.async_shutdown([self = shared_from_this()](beast::error_code) {});
    }

    beast::ssl_stream<Stream> stream_;
    std::shared_ptr<Shared> shared_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::unique_ptr<std::array<char, 16384>> drainBuffer_;  // Only while draining: most never do.
    size_t drained_ = 0;
    bool overloaded_ = false;
    std::string address_;    // The client's, as the caps count it.
    bool admitted_ = false;  // Counted in the caps of address_.
    bool handshaking_ = false;
    std::string proxyBytes_;  // The PROXY header's read, then the TLS bytes that came with it.
};

}  // namespace

struct HttpsServer::Impl {
    // One event loop and its thread. The guard keeps an idle worker's loop running until Stop.
    struct Worker {
        asio::io_context ioc{1};
        std::optional<asio::executor_work_guard<Executor>> guard{asio::make_work_guard(ioc)};
    };

    static std::vector<std::unique_ptr<Worker>> MakeWorkers(int count) {
        std::vector<std::unique_ptr<Worker>> made;
        for (int i = 0; i < std::max(count, 1); ++i) {
            made.push_back(std::make_unique<Worker>());
        }
        return made;
    }

    Impl(const HttpsServerDef& def, Router& router)
        : waiting(static_cast<size_t>(std::max(def.waitThreads, 1))),
          shared(std::make_shared<Shared>(def, router, waiting)),
          workers(MakeWorkers(def.threads)),
          acceptor(workers[0]->ioc),
          acceptRetry(workers[0]->ioc),
          trimTimer(workers[0]->ioc) {}

    // After a burst the allocator keeps the freed sessions' memory (their TLS and HTTP buffers,
    // about 120 KB each) for reuse, so 2,000 connections that came and went leave the process
    // ~270 MB larger for good. Once a second, when many connections have gone since the last
    // look, hand the free pages back (on a wait thread: the trim walks the whole heap).
    void ScheduleTrim() {
        trimTimer.expires_after(std::chrono::seconds(1));
        trimTimer.async_wait([this](beast::error_code ec) {
            if (ec) {
                return;
            }
            int open = shared->connections.load();
            if (shared->peakSinceTrim.load() - open >= kTrimAfterGone) {
                shared->peakSinceTrim.store(open);
#ifdef __GLIBC__
                asio::post(waiting, [] { malloc_trim(0); });
#endif
            }
            ScheduleTrim();
        });
    }

    void Accept() {
        // Round robin: wrk-like clients open their connections together, and a hash of ports
        // (SO_REUSEPORT) can leave one worker with twice the load of another.
        Worker& next = *workers[nextWorker++ % workers.size()];
        acceptor.async_accept(next.ioc.get_executor(), [this](beast::error_code ec, Socket socket) {
            if (ec == asio::error::operation_aborted || !acceptor.is_open()) {
                return;
            }
            if (ec) {
                // Out of file descriptors, most likely: wait a moment instead of spinning on it.
                LogWarn("http", "accept: {}", ec.message());
                acceptRetry.expires_after(std::chrono::milliseconds(50));
                acceptRetry.async_wait([this](beast::error_code waited) {
                    if (!waited) {
                        Accept();
                    }
                });
                return;
            }
            std::make_shared<Session>(std::move(socket), shared)->Start();
            Accept();
        });
    }

    // Declared in destruction order's reverse: sessions die with their io_context, before the
    // Shared they use.
    asio::thread_pool waiting;
    std::shared_ptr<Shared> shared;
    std::vector<std::unique_ptr<Worker>> workers;
    asio::basic_socket_acceptor<tcp, Executor> acceptor;
    asio::basic_waitable_timer<std::chrono::steady_clock, asio::wait_traits<std::chrono::steady_clock>,
                               Executor>
        acceptRetry;
    asio::basic_waitable_timer<std::chrono::steady_clock, asio::wait_traits<std::chrono::steady_clock>,
                               Executor>
        trimTimer;
    size_t nextWorker = 0;  // Only the accepting worker touches it.
    std::vector<std::thread> threads;
    std::mutex runMutex;
    std::condition_variable allReturned;
    int running = 0;
    int port = 0;
    bool stopped = false;
};

HttpsServer::HttpsServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

HttpsServer::~HttpsServer() {
    Stop();
}

int HttpsServer::Port() const {
    return impl_->port;
}

eng::Result<std::unique_ptr<HttpsServer>> HttpsServer::Start(const HttpsServerDef& def, Router& router) {
    auto impl = std::make_unique<Impl>(def, router);
    for (const std::string& text : def.trustedProxies) {
        beast::error_code ec;
        impl->shared->trustedProxies.push_back(asio::ip::make_address(text, ec));
        if (ec) {
            return eng::Fail(fmt::format("HttpsServer: trusted proxy '{}': not an IP address", text));
        }
    }
    ssl::context& tls = impl->shared->tls;
    tls.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                    ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 | ssl::context::single_dh_use);
    SSL_CTX_set_min_proto_version(tls.native_handle(), TLS1_2_VERSION);
    // TLS 1.2: only forward-secret AEAD suites, in our order (the client's order would let an old
    // client pick a weaker one first). TLS 1.3's suites are all of that kind already.
    SSL_CTX_set_options(tls.native_handle(), SSL_OP_CIPHER_SERVER_PREFERENCE | SSL_OP_NO_RENEGOTIATION);
    // An idle keep-alive connection gives its 34 KB of record buffers back until it speaks again.
    SSL_CTX_set_mode(tls.native_handle(), SSL_MODE_RELEASE_BUFFERS);
    if (SSL_CTX_set_cipher_list(tls.native_handle(), kTls12Suites) != 1) {
        return eng::Fail("HttpsServer: OpenSSL took none of the TLS 1.2 suites");
    }
    beast::error_code ec;
    tls.use_certificate_chain_file(def.certFile, ec);
    if (ec) {
        return eng::Fail(fmt::format("HttpsServer: certificate '{}': {}", def.certFile, ec.message()));
    }
    tls.use_private_key_file(def.keyFile, ssl::context::pem, ec);
    if (ec || SSL_CTX_check_private_key(tls.native_handle()) != 1) {
        return eng::Fail(fmt::format("HttpsServer: key '{}': {}", def.keyFile,
                                     ec ? ec.message() : "does not match the certificate"));
    }

    asio::ip::address address = asio::ip::make_address(def.address, ec);
    if (ec) {
        return eng::Fail(fmt::format("HttpsServer: address '{}': {}", def.address, ec.message()));
    }
    tcp::endpoint endpoint(address, static_cast<unsigned short>(def.port));
    auto& acceptor = impl->acceptor;
    acceptor.open(endpoint.protocol(), ec);
    if (!ec) {
        acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    }
    if (!ec) {
        acceptor.bind(endpoint, ec);
    }
    if (!ec) {
        acceptor.listen(asio::socket_base::max_listen_connections, ec);
    }
    if (ec) {
        return eng::Fail(
            fmt::format("HttpsServer: listen on {}:{}: {}", def.address, def.port, ec.message()));
    }
    impl->port = acceptor.local_endpoint().port();
    impl->Accept();
    impl->ScheduleTrim();

    Impl* raw = impl.get();
    raw->running = static_cast<int>(raw->workers.size());
    for (auto& worker : raw->workers) {
        raw->threads.emplace_back([raw, ioc = &worker->ioc] {
            WaitFreeScope waitFree;
            ioc->run();
            std::lock_guard lock(raw->runMutex);
            --raw->running;
            raw->allReturned.notify_all();
        });
    }
    return std::unique_ptr<HttpsServer>(new HttpsServer(std::move(impl)));
}

void HttpsServer::Stop(double drainSec) {
    if (impl_->stopped) {
        return;
    }
    impl_->stopped = true;
    Shared& shared = *impl_->shared;
    // From here on no request starts: reads that complete answer 503 and sessions close after
    // their reply, so `busy` only falls.
    shared.stopping.store(true);
    asio::post(impl_->acceptor.get_executor(), [impl = impl_.get()] {
        beast::error_code ignored;
        impl->acceptor.close(ignored);
        impl->acceptRetry.cancel();
        impl->trimTimer.cancel();
    });
    auto deadline = std::chrono::steady_clock::now() + Seconds(drainSec);
    while (shared.busy.load() > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::vector<std::shared_ptr<Session>> live;
    {
        std::lock_guard lock(shared.sessionsMutex);
        for (auto& [raw, weak] : shared.sessions) {
            if (auto session = weak.lock()) {
                live.push_back(std::move(session));
            }
        }
    }
    for (auto& session : live) {
        session->Cancel();
    }
    live.clear();
    // Requests still waiting finish their work; their replies find closed connections.
    impl_->waiting.join();
    for (auto& worker : impl_->workers) {
        worker->guard.reset();  // Each loop returns once its last connection has gone.
    }
    {
        std::unique_lock lock(impl_->runMutex);
        if (!impl_->allReturned.wait_for(lock, Seconds(2.0), [&] { return impl_->running == 0; })) {
            for (auto& worker : impl_->workers) {
                worker->ioc.stop();
            }
        }
    }
    for (std::thread& thread : impl_->threads) {
        thread.join();
    }
}

}  // namespace srv
