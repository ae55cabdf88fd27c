// Audio: which backend plays (SDL2_mixer or silent) and the pool of mixer channels.
#include "engine/audio/Audio.h"

#include <string_view>
#include <vector>

#include <SDL.h>
#include <SDL_mixer.h>

#include "engine/audio/detail/Backend.h"
#include "engine/core/Log.h"

namespace eng {
namespace {

// 44.1 kHz stereo suits every phone; 1024 frames is about 23 ms, short enough that a tap and its
// click feel like one event, long enough that a busy frame does not starve the device.
constexpr int kDeviceRate = 44100;
constexpr int kDeviceChannels = 2;
constexpr int kDeviceBufferFrames = 1024;

struct AudioState {
    int epoch = 0;  // 0: silent.
    int lastEpoch = 0;
    std::vector<bool> channelInUse;
};

// Never destroyed: AudioSources held by the World give their channels back during static
// destruction, which may run after this file's statics would have been torn down.
AudioState& State() {
    static AudioState* state = new AudioState();
    return *state;
}

}  // namespace

namespace detail {

int AudioDeviceEpoch() {
    return State().epoch;
}

int AcquireAudioChannel() {
    AudioState& s = State();
    for (size_t i = 0; i < s.channelInUse.size(); ++i) {
        if (!s.channelInUse[i]) {
            s.channelInUse[i] = true;
            return static_cast<int>(i);
        }
    }
    s.channelInUse.push_back(true);
    if (s.epoch != 0) {
        // The mixer only grows: shrinking would halt channels that other sources still own.
        Mix_AllocateChannels(static_cast<int>(s.channelInUse.size()));
    }
    return static_cast<int>(s.channelInUse.size() - 1);
}

void ReleaseAudioChannel(int channel) {
    AudioState& s = State();
    ENG_ASSERT(channel >= 0 && channel < static_cast<int>(s.channelInUse.size()) && s.channelInUse[channel],
               "audio channel {} was not handed out", channel);
    if (s.epoch != 0) {
        Mix_HaltChannel(channel);
    }
    s.channelInUse[channel] = false;
}

}  // namespace detail

void Audio::Init(bool headless) {
    Close();
    if (headless) {
        ENG_LOG_DEBUG("audio", "headless run: sound stays silent");
        return;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        ENG_LOG_WARN("audio", "Audio::Init: no audio device ({}); sound stays silent", SDL_GetError());
        return;
    }
    // SDL_AUDIODRIVER=dummy opens fine but only burns CPU mixing into nothing.
    const char* driver = SDL_GetCurrentAudioDriver();
    if (driver != nullptr && std::string_view(driver) == "dummy") {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        ENG_LOG_INFO("audio", "Audio::Init: dummy audio driver; sound stays silent");
        return;
    }
    // No allowed changes: SDL then converts to the hardware's own rate in its stream, seamlessly,
    // and the mixer stays at 44.1 kHz. Letting the mixer follow a 48 kHz phone instead would
    // resample every clip at load, padding its ends with silence, and dent each loop's seam.
    if (Mix_OpenAudioDevice(kDeviceRate, MIX_DEFAULT_FORMAT, kDeviceChannels, kDeviceBufferFrames, nullptr,
                            0) != 0) {
        ENG_LOG_WARN("audio", "Audio::Init: cannot open the audio device on '{}' ({}); sound stays silent",
                     driver != nullptr ? driver : "?", Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    if ((Mix_Init(MIX_INIT_OGG) & MIX_INIT_OGG) == 0) {
        ENG_LOG_WARN("audio", "Audio::Init: no OGG decoder ({}); only WAV clips will play", Mix_GetError());
    }
    AudioState& s = State();
    // Mix_OpenAudio starts with its own default channel count; match the sources that exist.
    Mix_AllocateChannels(static_cast<int>(s.channelInUse.size()));
    s.epoch = ++s.lastEpoch;
    int rate = 0;
    Uint16 format = 0;
    int channels = 0;
    Mix_QuerySpec(&rate, &format, &channels);
    ENG_LOG_INFO("audio", "audio device open on '{}': {} Hz, {} channels", driver != nullptr ? driver : "?",
                 rate, channels);
}

void Audio::Close() {
    AudioState& s = State();
    if (s.epoch == 0) {
        return;
    }
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    s.epoch = 0;
}

bool Audio::IsDeviceOpen() {
    return State().epoch != 0;
}

}  // namespace eng
