// AnalyticsSDK: JSON lines appended to the events file, one open-append-close per event so a
// crash loses at most the line being written.
#include "game/platform/AnalyticsSDK.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <memory>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "engine/app/Clock.h"
#include "engine/app/Device.h"
#include "engine/app/Settings.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessReset.h"
#include "engine/net/SntpClient.h"
#include "engine/storage/PlayerPrefs.h"

namespace game {
namespace {

using Json = nlohmann::ordered_json;

// Both keys live in PlayerPrefs, outside the SDK object, so ResetProcessState leaves the device id
// and the install mark in place.
const std::string kDeviceIdKey = "analyticsDeviceId";
const std::string kInstalledKey = "analyticsInstalled";

// A holder, not the SDK itself, so it can be empty: instance() fills it on demand, and the
// time-query callback can look without creating one.
std::unique_ptr<AnalyticsSDK>& TheSdk() {
    static std::unique_ptr<AnalyticsSDK> sdk;
    return sdk;
}

// Floats are money: written in their shortest form (0.35, not 0.3499999940395355).
Json ToJson(const ReportValue& value) {
    return std::visit(
        [](const auto& v) -> Json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, float>) {
                char text[32];
                // to_chars gives the shortest text that reads back as the same float; parsing that
                // as a double makes 0.35f come out as 0.35. The text has no terminator, so `end`
                // bounds the parse.
                const auto [end, ec] = std::to_chars(text, text + sizeof text, v);
                double shortest = 0;
                std::from_chars(text, end, shortest);
                // JSON has no NaN or infinity, so those become null.
                return ec == std::errc{} && std::isfinite(v) ? Json(shortest) : Json(nullptr);
            } else {
                return Json(v);
            }
        },
        value);
}

}  // namespace

AnalyticsSDK& AnalyticsSDK::instance() {
    if (!TheSdk()) {
        // The constructor is private, which rules out make_unique.
        TheSdk().reset(new AnalyticsSDK());
    }
    return *TheSdk();
}

void AnalyticsSDK::ResetProcessState() {
    // Destroys the SDK, so references from an earlier instance() dangle; the next instance()
    // starts with default fields.
    TheSdk().reset();
}

std::string AnalyticsSDK::EventsFilePath() const {
    std::string path = eng::Settings::GetString("analyticsEventsFile");
    return path.empty() ? eng::Device::Get().PersistentDataPath() + "/analytics-events.jsonl" : path;
}

std::string AnalyticsSDK::GetDeviceId() {
    std::string id = eng::PlayerPrefs::GetString(kDeviceIdKey);
    if (id.empty()) {
        // A fresh random id, not the device's own: the analytics must not be able to link a
        // player across apps, and a wiped install counts as a new device here too.
        id = eng::Device::Get().NewGuid();
        std::erase(id, '-');
        eng::PlayerPrefs::SetString(kDeviceIdKey, id);
    }
    return id;
}

void AnalyticsSDK::EnableAutoTrack() {
    autoTrack_ = true;
    // The mark is stored before the event is written, so a failed write does not produce a second
    // install event on a later run.
    if (eng::PlayerPrefs::GetInt(kInstalledKey, 0) == 0) {
        eng::PlayerPrefs::SetInt(kInstalledKey, 1);
        Track("ta_app_install", {});
    }
    Track("ta_app_start", {});
}

void AnalyticsSDK::AppEnd() {
    if (autoTrack_) {
        Track("ta_app_end", {});
    }
}

AnalyticsSDK::~AnalyticsSDK() {
    // The callback looks up whichever SDK is current, so without this cancel an old query's answer
    // could land in a replacement.
    if (timeQuery_ != 0) {
        eng::SntpClient::Get().Cancel(timeQuery_);
    }
}

void AnalyticsSDK::CalibrateTime(int64_t trustedUtcMs) {
    // An offset against the raw clock, so calibrating again replaces it instead of adding up:
    // trusted 10000 with the device at 9400 gives +600.
    calibrationMs_ = trustedUtcMs - eng::WallClock::NowUtcMs();
    calibrated_ = true;
}

void AnalyticsSDK::CalibrateTimeFromServer() {
    const std::string server = eng::Settings::GetString("timeServer");
    if (server.empty()) {
        if (!saidUncalibrated_) {
            saidUncalibrated_ = true;
            ENG_LOG_INFO("platform", "timeServer is not set: nothing calibrates the analytics clock; "
                                     "event times follow the device's clock");
        }
        return;
    }
    if (timeQuery_ != 0) {
        return;  // One question at a time; the answer serves both askers.
    }
    // `server` is captured by value because the answer can come after this function has returned.
    timeQuery_ = eng::SntpClient::Get().Query(server, kCalibrationTimeoutSec, [server](const eng::SntpResult& r) {
        // The SDK that asked may have been replaced since (a restart); only it takes the answer.
        AnalyticsSDK* sdk = TheSdk().get();
        if (sdk == nullptr) {
            return;
        }
        // Cleared before the result is checked, so a failed query does not block the next attempt.
        sdk->timeQuery_ = 0;
        if (!r.ok) {
            ENG_LOG_WARN("platform", "时间校准失败 ({}): {}; event times follow the device's clock", server,
                         r.error);
            return;
        }
        sdk->calibrationMs_ = r.offsetMs;
        sdk->calibrated_ = true;
        ENG_LOG_INFO("platform", "时间校准完成 ({}): the device's clock is off by {} ms (round trip {:.0f} ms)",
                     server, r.offsetMs, r.roundTripMs);
    });
}

int64_t AnalyticsSDK::NowUtcMs() const {
    return eng::WallClock::NowUtcMs() + calibrationMs_;
}

void AnalyticsSDK::Track(const std::string& eventName, const ReportParams& properties,
                         const std::string& appId) {
    Write("track", eventName, properties, appId.empty() ? eng::Settings::GetString("analyticsAppId") : appId);
}

void AnalyticsSDK::UserSetOnce(const ReportParams& properties) {
    // The empty event name and app id never reach the file: Write adds those fields to "track"
    // lines only.
    Write("user_setOnce", "", properties, "");
}

void AnalyticsSDK::UserSet(const ReportParams& properties) {
    Write("user_set", "", properties, "");
}

// The single path to the file for all three line types. Json is the ordered kind, so fields appear
// in the order they are assigned; a repeated property key keeps its first position and takes the
// last value.
void AnalyticsSDK::Write(const std::string& type, const std::string& eventName,
                         const ReportParams& properties, const std::string& appId) {
    Json line;
    line["#type"] = type;
    if (type == "track") {
        line["#event_name"] = eventName;
    }
    line["#time"] = NowUtcMs();
    line["#device_id"] = GetDeviceId();
    if (type == "track") {
        line["#app_id"] = appId;
    }
    // Starts as an object so that an empty property list is written as {} and not null.
    Json props = Json::object();
    for (const auto& [key, value] : properties) {
        props[key] = ToJson(value);
    }
    line["properties"] = std::move(props);

    const std::string path = EventsFilePath();
    // Binary mode keeps '\n' a single byte on Windows too.
    std::ofstream out(path, std::ios::app | std::ios::binary);
    // Replace, not throw: a property value from the Android side may not be valid UTF-8.
    out << line.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
    // Flushed before the test below, since a buffered write shows its failure only once it reaches
    // the file. A failed open is caught by the same test.
    out.flush();
    if (!out && !warnedWrite_) {
        // Silences only the warning; each later event still tries the file again.
        warnedWrite_ = true;
        ENG_LOG_WARN("platform", "AnalyticsSDK: cannot append to '{}'; events are dropped", path);
    }
}

// Ties the reset to the Game stage of the process-wide reset.
const eng::ProcessReset::Entry kAnalyticsSDKReset{"AnalyticsSDK", eng::ResetStage::Game,
                                                  [] { AnalyticsSDK::ResetProcessState(); }};

}  // namespace game
