// Tests for haptics: the process-wide slot hands pulses to what was installed, and the SDL backend
// is harmless on a machine without a rumble device.
#include "engine/haptics/Haptics.h"

#include <memory>
#include <utility>

#include <gtest/gtest.h>

#include "engine/core/Log.h"

namespace eng {
namespace {

TEST(InstalledRecordingHaptics, CountsEveryPulseUntilReplaced) {
    auto owned = std::make_unique<RecordingHaptics>();
    RecordingHaptics* recorder = owned.get();
    Haptics::SetCurrent(std::move(owned));
    Haptics::Current().Pulse();
    Haptics::Current().Pulse();
    EXPECT_EQ(recorder->PulseCount(), 2);

    Haptics::SetCurrent(nullptr);  // Destroys the recorder; later pulses go nowhere.
    Haptics::Current().Pulse();
}

TEST(DeviceHaptics, OpenAndPulseWithoutAWarning) {
    LogCapture log;
    std::unique_ptr<Haptics> haptics = OpenDeviceHaptics();
    ASSERT_NE(haptics, nullptr);
    haptics->Pulse();
    haptics.reset();
    EXPECT_EQ(log.Count("[warn]"), 0);
}

}  // namespace
}  // namespace eng
