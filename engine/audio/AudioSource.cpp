// AudioSource: one mixer channel, and what it plays as the silent backend reports it.
#include <algorithm>
#include <cmath>
#include <utility>

#include <SDL_mixer.h>

#include "engine/app/Clock.h"
#include "engine/audio/Audio.h"
#include "engine/audio/detail/Backend.h"
#include "engine/core/Log.h"

namespace eng {
namespace {

int MixerVolume(float volume) {
    return static_cast<int>(volume * MIX_MAX_VOLUME + 0.5f);
}

}  // namespace

AudioSource::AudioSource() : channel_(detail::AcquireAudioChannel()) {}

AudioSource::~AudioSource() {
    detail::ReleaseAudioChannel(channel_);
}

void AudioSource::SetClip(std::shared_ptr<const AudioClip> clip) {
    // Stop before the old clip can be released: the mixer must not be left reading its samples.
    Stop();
    clip_ = std::move(clip);
}

void AudioSource::SetVolume(float volume) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    if (detail::AudioDeviceEpoch() != 0) {
        Mix_Volume(channel_, MixerVolume(volume_));
    }
}

void AudioSource::Play() {
    if (clip_ == nullptr) {
        return;
    }
    Stop();
    playEpoch_ = detail::AudioDeviceEpoch();
    startSec_ = RealClock::NowSec();
    playing_ = true;
    if (playEpoch_ == 0) {
        return;
    }
    if (clip_->chunk_ == nullptr || clip_->deviceEpoch_ != playEpoch_) {
        ENG_LOG_WARN_EVERY(5.0, "audio",
                           "AudioSource::Play('{}'): the clip was loaded before the device opened; "
                           "it stays silent until loaded again",
                           clip_->Path());
        return;
    }
    Mix_Volume(channel_, MixerVolume(volume_));
    if (Mix_PlayChannel(channel_, clip_->chunk_, looping_ ? -1 : 0) < 0) {
        ENG_LOG_WARN_EVERY(5.0, "audio", "AudioSource::Play('{}'): {}", clip_->Path(), Mix_GetError());
        playing_ = false;
    }
}

void AudioSource::Stop() {
    if (playing_ && playEpoch_ != 0 && playEpoch_ == detail::AudioDeviceEpoch()) {
        Mix_HaltChannel(channel_);
    }
    playing_ = false;
}

bool AudioSource::IsPlaying() const {
    // A source started on an earlier backend (before Close or a second Init) was cut with it.
    if (!playing_ || playEpoch_ != detail::AudioDeviceEpoch()) {
        return false;
    }
    if (playEpoch_ != 0) {
        return Mix_Playing(channel_) != 0;
    }
    if (looping_ || clip_->LengthSec() <= 0) {
        return true;
    }
    return RealClock::NowSec() - startSec_ < clip_->LengthSec();
}

double AudioSource::TimeSec() const {
    if (!IsPlaying()) {
        return 0;
    }
    double elapsed = RealClock::NowSec() - startSec_;
    double length = clip_->LengthSec();
    return looping_ && length > 0 ? std::fmod(elapsed, length) : elapsed;
}

}  // namespace eng
