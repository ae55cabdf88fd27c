// AnalyticsSDK: the stand-in for the platform's analytics SDK. It writes every event and every
// player-property change as one JSON line to an events file in the data folder, for an operator
// to upload later; nothing is sent from the game. Settings: analyticsEventsFile (default
// <dataDir>/analytics-events.jsonl), analyticsAppId (the app id of events tracked without one).
// Fire-and-forget: a file that cannot be written is warned once and the game goes on.
// Game thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "game/platform/PlatformTypes.h"

namespace game {

class AnalyticsSDK {
public:
    // The one SDK of the process, made on first use.
    static AnalyticsSDK& instance();
    // Tests and restarts: forgets the time calibration and the automatic-events switch. The
    // stored device id stays, as it does across runs.
    static void ResetProcessState();

    // {"#type":"track","#event_name":..,"#time":ms,"#device_id":..,"#app_id":..,"properties":{..}},
    // properties in the given order. An empty appId means the analyticsAppId setting.
    void Track(const std::string& eventName, const ReportParams& properties, const std::string& appId = "");
    // Player properties: "#type" "user_setOnce" (the first value is kept) or "user_set".
    void UserSetOnce(const ReportParams& properties);
    void UserSet(const ReportParams& properties);

    // 32 lower-case hex digits made on first use and stored, so the same on every later run.
    std::string GetDeviceId();
    // Turns on the automatic events: "ta_app_install" on the first run only, "ta_app_start" now,
    // "ta_app_end" at AppEnd.
    void EnableAutoTrack();
    void AppEnd();  // The application is quitting.
    // Event times follow trustedUtcMs (a time server's reading, taken now) from here on, so a
    // phone with a wrong clock still reports true times.
    void CalibrateTime(int64_t trustedUtcMs);
    // Asks the time server of the timeServer setting (SNTP, at most kCalibrationTimeoutSec) and
    // calibrates from its answer when it comes; the frame loop never waits for it. A failure is
    // warned and leaves the clock as it was. Unset: the device's clock stays, said once.
    void CalibrateTimeFromServer();
    static constexpr double kCalibrationTimeoutSec = 3.0;
    bool IsCalibrated() const { return calibrated_; }
    int64_t NowUtcMs() const;  // The wall clock, calibrated.
    std::string EventsFilePath() const;

private:
    AnalyticsSDK() = default;
    ~AnalyticsSDK();  // Drops a time query still under way.
    friend struct std::default_delete<AnalyticsSDK>;
    void Write(const std::string& type, const std::string& eventName, const ReportParams& properties,
               const std::string& appId);

    int64_t calibrationMs_ = 0;  // Added to the wall clock.
    bool calibrated_ = false;
    bool saidUncalibrated_ = false;
    uint64_t timeQuery_ = 0;  // The time server query under way, or 0.
    bool autoTrack_ = false;
    bool warnedWrite_ = false;
};

}  // namespace game
