// Event<Args...>: a multicast callback list. Subscribe returns a Connection that unsubscribes when
// it dies; AddListener returns a token for code that removes by hand (the game's event hub).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace eng {

class Connection {
public:
    Connection() = default;
    explicit Connection(std::function<void()> disconnect) : disconnect_(std::move(disconnect)) {}
    ~Connection() { Disconnect(); }
    Connection(Connection&& o) noexcept : disconnect_(std::exchange(o.disconnect_, nullptr)) {}
    Connection& operator=(Connection&& o) noexcept {
        if (this != &o) {
            Disconnect();
            disconnect_ = std::exchange(o.disconnect_, nullptr);
        }
        return *this;
    }
    void Disconnect() {
        if (disconnect_) {
            std::exchange(disconnect_, nullptr)();
        }
    }

private:
    std::function<void()> disconnect_;
};

template <typename... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    ~Event() { state_->alive = false; }
    Event(const Event&) = delete;  // Two owners of one listener list would unsubscribe each other.
    Event& operator=(const Event&) = delete;

    uint64_t AddListener(Handler handler) {
        uint64_t token = ++state_->nextToken;
        state_->handlers.push_back({token, std::move(handler)});
        return token;
    }
    void RemoveListener(uint64_t token) {
        for (auto& entry : state_->handlers) {
            if (entry.token == token) {
                entry.token = 0;  // Swept after the outermost Invoke; removing mid-Invoke is safe.
            }
        }
        Sweep();
    }
    [[nodiscard]] Connection Subscribe(Handler handler) {
        uint64_t token = AddListener(std::move(handler));
        std::weak_ptr<State> weak = state_;
        return Connection([weak, token] {
            if (auto state = weak.lock()) {
                for (auto& entry : state->handlers) {
                    if (entry.token == token) {
                        entry.token = 0;
                    }
                }
            }
        });
    }
    bool HasListeners() const {
        for (const auto& entry : state_->handlers) {
            if (entry.token != 0) {
                return true;
            }
        }
        return false;
    }
    void Clear() {
        for (auto& entry : state_->handlers) {
            entry.token = 0;
        }
        Sweep();
    }

    // A handler may subscribe while we invoke (a tapped toy opens a window that listens to it).
    // Only handlers present at entry run; new ones wait for the next Invoke, or we could loop forever.
    void Invoke(Args... args) {
        std::shared_ptr<State> keep = state_;  // A handler may destroy the Event's owner.
        size_t count = keep->handlers.size();
        ++keep->depth;
        for (size_t i = 0; i < count; ++i) {
            if (keep->handlers[i].token != 0) {
                Handler handler = keep->handlers[i].handler;  // The vector may grow under us.
                handler(args...);
            }
        }
        --keep->depth;
        if (keep->alive) {
            Sweep(*keep);
        }
    }

private:
    struct Entry {
        uint64_t token;
        Handler handler;
    };
    struct State {
        std::vector<Entry> handlers;
        uint64_t nextToken = 0;
        int depth = 0;
        bool alive = true;  // False once the Event is gone; a running Invoke then stops touching it.
    };
    void Sweep() { Sweep(*state_); }
    static void Sweep(State& state) {
        if (state.depth == 0) {
            std::erase_if(state.handlers, [](const Entry& e) { return e.token == 0; });
        }
    }
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace eng
