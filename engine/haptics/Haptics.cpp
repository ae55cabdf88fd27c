// Haptics: the process-wide slot and the SDL rumble backend.
#include "engine/haptics/Haptics.h"

#include <utility>

#include <SDL.h>

#include "engine/core/Log.h"
#include "engine/core/ProcessReset.h"

namespace eng {
namespace {

// What phones call a medium impact: a short tap at half strength, felt but not buzzing. SDL has no
// impact styles, so strength and length stand in for one.
constexpr float kMediumStrength = 0.5f;
constexpr Uint32 kPulseMs = 30;

class NoHaptics final : public Haptics {
public:
    void Pulse() override {}
};

class SdlHaptics final : public Haptics {
public:
    // Takes ownership of device. The two arguments are separate because the subsystem can be up
    // with no usable device, and then it still has to be shut down.
    SdlHaptics(bool subsystemUp, SDL_Haptic* device) : subsystemUp_(subsystemUp), device_(device) {}
    ~SdlHaptics() override {
        // The device is closed before its subsystem is shut down, as the handle belongs to that
        // subsystem.
        if (device_ != nullptr) {
            SDL_HapticClose(device_);
        }
        // SDL counts subsystem starts, so only a start that succeeded may be paired with a quit.
        if (subsystemUp_) {
            SDL_QuitSubSystem(SDL_INIT_HAPTIC);
        }
    }
    // A copy would close the same device and quit the subsystem a second time.
    SdlHaptics(const SdlHaptics&) = delete;
    SdlHaptics& operator=(const SdlHaptics&) = delete;

    void Pulse() override {
        // A null device ends the test before SDL is called, so having no hardware is silent; only
        // a failed play is logged.
        if (device_ != nullptr && SDL_HapticRumblePlay(device_, kMediumStrength, kPulseMs) != 0) {
            ENG_LOG_WARN_EVERY(5.0, "haptics", "SDL_HapticRumblePlay: {}", SDL_GetError());
        }
    }

private:
    bool subsystemUp_;
    SDL_Haptic* device_;
};

// Built on first use, so it works even during static initialisation. It never holds null, which
// lets Current dereference it unchecked.
std::unique_ptr<Haptics>& Slot() {
    static std::unique_ptr<Haptics> current = std::make_unique<NoHaptics>();
    return current;
}

}  // namespace

Haptics& Haptics::Current() {
    return *Slot();
}

void Haptics::SetCurrent(std::unique_ptr<Haptics> haptics) {
    Slot() = haptics != nullptr ? std::move(haptics) : std::make_unique<NoHaptics>();
}

std::unique_ptr<Haptics> OpenDeviceHaptics() {
    if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) {
        ENG_LOG_INFO("haptics", "no haptics ({}); pulses do nothing", SDL_GetError());
        // The false flag keeps the destructor from quitting a subsystem that never started.
        return std::make_unique<SdlHaptics>(false, nullptr);
    }
    for (int i = 0; i < SDL_NumHaptics(); ++i) {
        SDL_Haptic* device = SDL_HapticOpen(i);
        if (device == nullptr) {
            continue;
        }
        // SDL plays simple rumble only after a successful init, so a device that fails either step
        // is passed over.
        if (SDL_HapticRumbleSupported(device) == SDL_TRUE && SDL_HapticRumbleInit(device) == 0) {
            const char* name = SDL_HapticName(i);
            ENG_LOG_INFO("haptics", "haptics on '{}'", name != nullptr ? name : "?");
            return std::make_unique<SdlHaptics>(true, device);
        }
        // Rejected devices are closed here, since nothing else keeps their handle.
        SDL_HapticClose(device);
    }
    ENG_LOG_INFO("haptics", "no device that can rumble; pulses do nothing");
    return std::make_unique<SdlHaptics>(true, nullptr);
}

const ProcessReset::Entry kHapticsReset{"Haptics", ResetStage::Engine, [] { Haptics::SetCurrent(nullptr); }};

}  // namespace eng
