// Browser: headless Chromium driven over the DevTools protocol, through a small client on
// Boost.Beast's WebSocket (no npm, no driver). One browser serves a whole test program; each
// test opens a fresh incognito context of it, so no cookie crosses from one test to the next.
// The browser trusts exactly one server key (its SPKI pin) and nothing else it has not been told.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Result.h"

namespace srv::test {

class BrowserPage;

class Browser {
public:
    // The program's browser, started on first use trusting the key of this certificate (PEM) and
    // no other untrusted one; nullptr (and why, in *why) when there is no Chromium on this machine
    // or it did not start. Every call must name the same certificate.
    static Browser* Shared(const std::string& trustedCertFile, std::string* why);
    ~Browser();
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;

    // A new tab in a context of its own.
    [[nodiscard]] eng::Result<std::unique_ptr<BrowserPage>> NewPage();

    // One command of the protocol; its result, or the protocol's error as a failure.
    [[nodiscard]] eng::Result<nlohmann::json> Call(const std::string& method, nlohmann::json params,
                                                   const std::string& sessionId = "");

private:
    Browser() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    friend class BrowserPage;
};

class BrowserPage {
public:
    ~BrowserPage();  // Closes the tab and its context.

    // Loads the URL and waits until the document is complete.
    [[nodiscard]] eng::Result<void> Go(const std::string& url);
    // Runs the script (awaiting a promise it gives) and returns its value.
    [[nodiscard]] eng::Result<nlohmann::json> Eval(const std::string& script);
    // Runs a script that navigates (submits a form, clicks a link) and waits for the next document.
    [[nodiscard]] eng::Result<void> EvalAndWait(const std::string& script);
    // Waits up to timeoutSec for the script to give true.
    [[nodiscard]] eng::Result<void> WaitFor(const std::string& script, double timeoutSec = 10);
    // A PNG of the page as shown, written to path.
    [[nodiscard]] eng::Result<void> Screenshot(const std::string& path);
    // Every URL of the tab's history, oldest first.
    [[nodiscard]] eng::Result<std::vector<std::string>> History();

private:
    friend class Browser;
    BrowserPage(Browser& browser, std::string contextId, std::string targetId, std::string sessionId)
        : browser_(browser),
          contextId_(std::move(contextId)),
          targetId_(std::move(targetId)),
          sessionId_(std::move(sessionId)) {}
    Browser& browser_;
    std::string contextId_;
    std::string targetId_;
    std::string sessionId_;
};

}  // namespace srv::test
