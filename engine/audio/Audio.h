// Audio: clips decoded from WAV/OGG resources and AudioSource channels that play them over
// SDL2_mixer. With no device (headless runs, SDL_AUDIODRIVER=dummy, a failed open) a silent backend
// stands in and still tracks what every source plays, so tests and the game can read it back.
// Not for streaming: a clip is decoded whole into memory, which suits short effects and loops of a
// few seconds. Game thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Result.h"

struct Mix_Chunk;  // SDL_mixer. Owned by the AudioClip that decoded it, freed exactly once.

namespace eng {

class Audio {
public:
    // Opens the sound device, or keeps the silent backend when headless, when SDL_AUDIODRIVER is
    // "dummy" or when the device cannot be opened (logged once). Call before loading clips: a clip
    // decoded for one backend stays silent on another. A second Init closes the first.
    static void Init(bool headless);
    static void Close();         // Back to the silent backend; every source stops.
    static bool IsDeviceOpen();  // False while the silent backend stands in (also before Init).
};

class AudioClip {
public:
    // Decodes the sound file of a resource path ("clips/click"). While anyone holds the clip,
    // loading the same file again returns it without decoding twice. Fails with the path when no
    // .wav/.ogg file exists or the file is not a sound the backend can decode.
    [[nodiscard]] static Result<std::shared_ptr<const AudioClip>> Load(std::string_view path);

    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    const std::string& Name() const { return name_; }  // File name without folder or extension: "click".
    const std::string& Path() const { return path_; }  // As given to Load.
    double LengthSec() const { return lengthSec_; }    // 0 when unknown (OGG on the silent backend).

private:
    friend class AudioSource;
    AudioClip(std::string path, double lengthSec, Mix_Chunk* chunk, int deviceEpoch);

    std::string path_;
    std::string name_;
    double lengthSec_ = 0;
    Mix_Chunk* chunk_ = nullptr;  // Null on the silent backend.
    int deviceEpoch_ = 0;         // Which opening of the device decoded chunk_.
};

// One playback channel (Unity's AudioSource) on a GameObject. Plays whether or not its object is
// active; disabling the component or its object, or destroying it, stops it.
class AudioSource final : public Component {
public:
    AudioSource();            // Takes a mixer channel of its own for its whole life.
    ~AudioSource() override;  // Stops and gives the channel back.

    void SetClip(std::shared_ptr<const AudioClip> clip);   // Stops what played; null clears.
    const AudioClip* Clip() const { return clip_.get(); }  // Valid until the next SetClip.
    void SetLooping(bool looping) { looping_ = looping; }  // Takes effect at the next Play.
    bool IsLooping() const { return looping_; }
    void SetVolume(float volume);  // Clamped to [0, 1]; applies at once, also while playing.
    float Volume() const { return volume_; }

    void Play();  // From the start; a playing source restarts. Without a clip: nothing.
    void Stop();  // Nothing happens when it is not playing.
    // From Play until Stop, or for a one-shot until its clip has played out (on the silent
    // backend: its length on the real-time clock, so headless frames move it on).
    bool IsPlaying() const;
    // Seconds since the clip started, on the real-time clock, wrapped for loops; 0 when not playing.
    double TimeSec() const;
    int Channel() const { return channel_; }  // Unique among live sources.

protected:
    void OnDisable() override { Stop(); }

private:
    std::shared_ptr<const AudioClip> clip_;
    int channel_ = -1;
    bool looping_ = false;
    bool playing_ = false;
    float volume_ = 1.0f;
    int playEpoch_ = 0;    // The backend the last Play started on.
    double startSec_ = 0;  // Real-clock time of the last Play.
};

}  // namespace eng
