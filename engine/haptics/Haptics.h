// Haptics: short vibration pulses for feedback (a merge, a reward landing). Game code reaches it
// through its platform SDK layer, which checks the player's haptics setting; this module only
// produces the pulse. Tests install RecordingHaptics and count. Game thread only.
#pragma once

#include <memory>

namespace eng {

class Haptics {
public:
    virtual ~Haptics() = default;
    virtual void Pulse() = 0;  // One medium-impact pulse. Returns at once; never fails loudly.

    // The process-wide haptics; one that does nothing until SetCurrent. Valid until SetCurrent.
    static Haptics& Current();
    // Installs haptics for the whole process (null: back to nothing). The previous one is destroyed.
    static void SetCurrent(std::unique_ptr<Haptics> haptics);
};

// Opens the first device SDL can rumble (a phone's vibrator, a gamepad), logging which. With no
// such device, the result's Pulse does nothing.
[[nodiscard]] std::unique_ptr<Haptics> OpenDeviceHaptics();

// Counts pulses instead of producing them.
class RecordingHaptics final : public Haptics {
public:
    void Pulse() override { ++pulseCount_; }
    int PulseCount() const { return pulseCount_; }

private:
    int pulseCount_ = 0;
};

}  // namespace eng
