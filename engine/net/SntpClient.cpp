// SntpClient: each query moves through lookup -> one request datagram -> the answer, checked
// by a non-blocking poll every frame; nothing here ever waits.
#include "engine/net/SntpClient.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include <fmt/format.h>
#include <netdb.h>
#include <netinet/in.h>
#include <openssl/rand.h>
#include <sys/socket.h>
#include <unistd.h>

#include "engine/app/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessReset.h"

namespace eng {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr size_t kPacketBytes = 48;
// Seconds from the NTP epoch (1900-01-01) to the Unix epoch (1970-01-01).
constexpr int64_t kNtpToUnixSec = 2208988800LL;
constexpr double kTwoTo32 = 4294967296.0;

// An NTP time stamp (seconds since 1900 and a binary fraction) as Unix milliseconds. The
// seconds field wraps in February 2036: a value with its top bit clear is read as the next era
// (RFC 4330, section 3), so the client keeps working past the wrap.
double NtpToUnixMs(uint32_t seconds, uint32_t fraction) {
    int64_t sec = seconds;
    if ((seconds & 0x80000000u) == 0) {
        sec += int64_t{1} << 32;
    }
    return static_cast<double>(sec - kNtpToUnixSec) * 1000.0 + fraction * 1000.0 / kTwoTo32;
}

uint32_t ReadU32(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

void WriteU32(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

// "host", "host:port", "[v6]:port" or a bare v6 address; false when malformed.
bool SplitServer(const std::string& server, std::string& host, std::string& port) {
    port = std::to_string(SntpClient::kDefaultPort);
    if (server.empty()) {
        return false;
    }
    if (server.front() == '[') {
        size_t close = server.find(']');
        if (close == std::string::npos || close == 1) {
            return false;
        }
        host = server.substr(1, close - 1);
        std::string rest = server.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':' || rest.size() == 1) {
                return false;
            }
            port = rest.substr(1);
        }
    } else if (std::count(server.begin(), server.end(), ':') == 1) {
        size_t colon = server.find(':');
        host = server.substr(0, colon);
        port = server.substr(colon + 1);
    } else {
        host = server;  // A name, a v4 address, or a bare v6 address (more than one colon).
    }
    if (host.empty() || port.empty() || port.size() > 5 ||
        !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        std::stoi(port) == 0 || std::stoi(port) > 65535) {
        return false;
    }
    // Only what a host name or an address can hold: nothing reaches the resolver that could be
    // read as anything else.
    return std::all_of(host.begin(), host.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
               c == '-' || c == ':' || c == '_' || c == '%';
    });
}

// One asynchronous name lookup. The resolver's threads write into it until it is done, so it
// must not move or die before then (see Orphan).
struct Lookup {
    std::string host, port;
    addrinfo hints{};
    gaicb request{};
    bool started = false;

    ~Lookup() {
        if (request.ar_result != nullptr) {
            freeaddrinfo(request.ar_result);
        }
    }
};

}  // namespace

struct SntpClient::Impl {
    struct Query {
        uint64_t id = 0;
        std::string server;
        SteadyClock::time_point deadline;
        double timeoutSec = 0;
        Completion done;
        std::unique_ptr<Lookup> lookup;
        int fd = -1;
        std::array<unsigned char, 8> transmit{};  // What we sent as our transmit time stamp.
        double sentWallMs = 0;
        std::string failure;  // Set: the query ends with it at the next poll.
        bool finished = false;
        SntpResult result;

        ~Query() {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    };

    std::vector<std::unique_ptr<Query>> queries;
    std::vector<std::unique_ptr<Lookup>> orphans;  // Lookups the resolver would not let go of yet.
    uint64_t nextId = 0;

    // Lets go of a lookup that may still be running: cancelled if the resolver allows, else kept
    // until it is done, because its threads still write into it.
    void Abandon(std::unique_ptr<Lookup> lookup) {
        if (!lookup || !lookup->started) {
            return;
        }
        if (gai_cancel(&lookup->request) == EAI_NOTCANCELED) {
            orphans.push_back(std::move(lookup));
        }
    }

    void ReapOrphans() {
        std::erase_if(orphans, [](const std::unique_ptr<Lookup>& l) {
            return gai_error(&l->request) != EAI_INPROGRESS;
        });
    }

    static void Send(Query& q, const addrinfo* addresses) {
        for (const addrinfo* a = addresses; a != nullptr; a = a->ai_next) {
            int fd = ::socket(a->ai_family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
            if (fd < 0) {
                continue;
            }
            // Connected: the kernel drops datagrams from anyone else, and an ICMP "port
            // unreachable" comes back as ECONNREFUSED instead of a silent time-out.
            if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
                ::close(fd);
                continue;
            }
            std::array<unsigned char, kPacketBytes> packet{};
            packet[0] = (0 << 6) | (4 << 3) | 3;  // No leap warning, version 4, mode 3 (client).
            // Our transmit time stamp comes back as the answer's originate time stamp, which ties
            // the answer to this request. Random low bits (below 1/65536 s) make it unguessable.
            q.sentWallMs = static_cast<double>(WallClock::NowUtcMs());
            const double unixSec = q.sentWallMs / 1000.0;
            const double ntpSec = std::floor(unixSec) + static_cast<double>(kNtpToUnixSec);
            uint32_t fraction = static_cast<uint32_t>((unixSec - std::floor(unixSec)) * kTwoTo32);
            unsigned char noise[2] = {0, 0};
            RAND_bytes(noise, sizeof noise);
            fraction = (fraction & 0xFFFF0000u) | (uint32_t{noise[0]} << 8) | noise[1];
            WriteU32(&packet[40], static_cast<uint32_t>(static_cast<int64_t>(ntpSec) & 0xFFFFFFFF));
            WriteU32(&packet[44], fraction);
            std::copy(packet.begin() + 40, packet.end(), q.transmit.begin());
            if (::send(fd, packet.data(), packet.size(), 0) != static_cast<ssize_t>(packet.size())) {
                q.failure = fmt::format("cannot send to {}: {}", q.server, std::strerror(errno));
                ::close(fd);
                return;
            }
            q.fd = fd;
            return;
        }
        q.failure = fmt::format("cannot reach {}: {}", q.server, std::strerror(errno));
    }

    // Reads what has arrived; returns true when the query has its answer (good or bad).
    static bool Receive(Query& q) {
        std::array<unsigned char, 512> buf{};
        while (true) {
            ssize_t n = ::recv(q.fd, buf.data(), buf.size(), 0);
            if (n < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
                    return false;
                }
                q.failure = fmt::format("{} does not answer: {}", q.server, std::strerror(errno));
                return true;
            }
            const double receivedWallMs = static_cast<double>(WallClock::NowUtcMs());
            if (n < static_cast<ssize_t>(kPacketBytes) ||
                !std::equal(q.transmit.begin(), q.transmit.end(), buf.begin() + 24)) {
                continue;  // Not an answer to our request (a late one to an older request, or noise).
            }
            const int leap = buf[0] >> 6, version = (buf[0] >> 3) & 7, mode = buf[0] & 7;
            const int stratum = buf[1];
            if (mode != 4 || version < 3 || version > 4) {
                q.failure = fmt::format("{} answered with mode {} version {}; expected a server's answer",
                                        q.server, mode, version);
            } else if (stratum == 0) {
                // A "kiss-o'-death": the server refuses us (RATE, DENY...); its code is the reference id.
                q.failure = fmt::format("{} refused the request ({})", q.server,
                                        std::string(reinterpret_cast<const char*>(&buf[12]), 4));
            } else if (leap == 3 || stratum > 15) {
                q.failure = fmt::format("{} says its own clock is not synchronised", q.server);
            } else if (ReadU32(&buf[40]) == 0) {
                q.failure = fmt::format("{} answered without a time", q.server);
            }
            if (!q.failure.empty()) {
                return true;
            }
            // t1 and t4 are our clock at send and receipt; t2 and t3 the server's at receipt and send.
            const double t1 = q.sentWallMs, t4 = receivedWallMs;
            const double t2 = NtpToUnixMs(ReadU32(&buf[32]), ReadU32(&buf[36]));
            const double t3 = NtpToUnixMs(ReadU32(&buf[40]), ReadU32(&buf[44]));
            q.result.ok = true;
            q.result.offsetMs = static_cast<int64_t>(std::llround(((t2 - t1) + (t3 - t4)) / 2.0));
            q.result.roundTripMs = std::max(0.0, (t4 - t1) - (t3 - t2));
            q.result.stratum = stratum;
            return true;
        }
    }

    // One step of one query; true when it has ended (result or failure filled in).
    static bool Advance(Query& q) {
        if (!q.failure.empty()) {
            return true;
        }
        if (q.lookup) {
            int rc = gai_error(&q.lookup->request);
            if (rc == EAI_INPROGRESS) {
                return SteadyClock::now() >= q.deadline ? TimedOut(q) : false;
            }
            if (rc != 0) {
                q.failure = fmt::format("cannot find {}: {}", q.server, gai_strerror(rc));
                return true;
            }
            Send(q, q.lookup->request.ar_result);
            q.lookup.reset();
            if (!q.failure.empty()) {
                return true;
            }
        }
        if (Receive(q)) {
            return true;
        }
        return SteadyClock::now() >= q.deadline ? TimedOut(q) : false;
    }

    static bool TimedOut(Query& q) {
        q.failure = fmt::format("no answer from {} within {} s", q.server, q.timeoutSec);
        return true;
    }
};

SntpClient::SntpClient() : impl_(std::make_unique<Impl>()) {}

SntpClient::~SntpClient() {
    Reset();
    // The resolver may still be writing into a lookup; give it a moment, then let the memory go
    // with the process rather than free it under the resolver's feet.
    for (auto& lookup : impl_->orphans) {
        timespec wait{1, 0};
        const gaicb* list[] = {&lookup->request};
        gai_suspend(list, 1, &wait);
        if (gai_error(&lookup->request) == EAI_INPROGRESS) {
            (void)lookup.release();
        }
    }
}

namespace {
std::unique_ptr<SntpClient>& Slot() {
    static std::unique_ptr<SntpClient> client;
    return client;
}
}  // namespace

SntpClient& SntpClient::Get() {
    if (!Slot()) {
        Slot().reset(new SntpClient());
    }
    return *Slot();
}

void SntpClient::PollIfCreated() {
    if (Slot()) {
        Slot()->Poll();
    }
}

uint64_t SntpClient::Query(const std::string& server, double timeoutSec, Completion done) {
    auto q = std::make_unique<Impl::Query>();
    q->id = ++impl_->nextId;
    q->server = server;
    q->timeoutSec = timeoutSec;
    q->deadline = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                           std::chrono::duration<double>(std::max(timeoutSec, 0.0)));
    q->done = std::move(done);
    const uint64_t id = q->id;

    std::string host, port;
    if (!(timeoutSec > 0)) {
        q->failure = fmt::format("SntpClient::Query('{}'): the time-out must be above 0 s", server);
    } else if (!SplitServer(server, host, port)) {
        q->failure = fmt::format("'{}' is not a time server; expected host, host:port or [v6]:port", server);
    } else {
        auto lookup = std::make_unique<Lookup>();
        lookup->host = host;
        lookup->port = port;
        lookup->hints.ai_family = AF_UNSPEC;
        lookup->hints.ai_socktype = SOCK_DGRAM;
        lookup->hints.ai_protocol = IPPROTO_UDP;
        lookup->hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
        addrinfo* numeric = nullptr;
        // An address needs no lookup at all; only a name goes to the resolver's threads.
        if (getaddrinfo(host.c_str(), port.c_str(), &lookup->hints, &numeric) == 0) {
            Impl::Send(*q, numeric);
            freeaddrinfo(numeric);
        } else {
            lookup->hints.ai_flags = AI_NUMERICSERV;
            lookup->request.ar_name = lookup->host.c_str();
            lookup->request.ar_service = lookup->port.c_str();
            lookup->request.ar_request = &lookup->hints;
            gaicb* list[] = {&lookup->request};
            int rc = getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr);
            if (rc != 0) {
                q->failure = fmt::format("cannot look up {}: {}", server, gai_strerror(rc));
            } else {
                lookup->started = true;
                q->lookup = std::move(lookup);
            }
        }
    }
    impl_->queries.push_back(std::move(q));
    return id;
}

void SntpClient::Cancel(uint64_t id) {
    auto& queries = impl_->queries;
    auto it = std::find_if(queries.begin(), queries.end(), [id](const auto& q) { return q->id == id; });
    if (it != queries.end()) {
        impl_->Abandon(std::move((*it)->lookup));
        queries.erase(it);
    }
}

void SntpClient::Poll() {
    impl_->ReapOrphans();
    // Completions may start or cancel queries: take the finished ones out first, then call them.
    std::vector<std::unique_ptr<Impl::Query>> finished;
    auto& queries = impl_->queries;
    for (auto it = queries.begin(); it != queries.end();) {
        if (Impl::Advance(**it)) {
            impl_->Abandon(std::move((*it)->lookup));
            finished.push_back(std::move(*it));
            it = queries.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& q : finished) {
        if (!q->failure.empty()) {
            q->result = SntpResult{};
            q->result.error = q->failure;
        }
        if (q->done) {
            q->done(q->result);
        }
    }
}

int SntpClient::InFlight() const {
    return static_cast<int>(impl_->queries.size());
}

void SntpClient::Reset() {
    for (auto& q : impl_->queries) {
        impl_->Abandon(std::move(q->lookup));
    }
    impl_->queries.clear();
}

// A query in flight belongs to the run that sent it; the reset never makes a client.
const ProcessReset::Entry kSntpClientReset("SntpClient", ResetStage::Engine, [] {
    if (Slot()) {
        Slot()->Reset();
    }
});

}  // namespace eng
