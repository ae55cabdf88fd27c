// AudioManager: the game's sound player. One looping music channel and a ring of 16 effect channels
// on the persistent object "audio", playing the clips "clips/" + name (names in AudioNames.h).
// Static and created on first use; the stored "sound" setting switches it on and off. Haptics are
// not here: they go through the platform SDK layer. Main thread only.
#pragma once

#include <string>

namespace eng {
class AudioSource;
}

namespace game {

class AudioManager {
public:
    static constexpr const char* pathRoot = "clips/";
    static constexpr int kEffectChannels = 16;

    // Sound on or off; from the stored setting on first use.
    static bool enable();
    // On starts the music with its current clip; off stops the music and every effect. Setting
    // the value it already has does nothing (the music does not restart).
    static void SetEnable(bool on);

    // Makes the clip the music, also while sound is off (it starts when sound comes on), and
    // (re)starts it when sound is on. A clip that cannot be loaded leaves the music as it was.
    static void PlayBgm(const std::string& path);
    // Plays the clip on the next effect channel of the ring, cutting what that channel played.
    // Sound off: nothing, not even loading. A clip that cannot be loaded plays nothing, uses no
    // channel and is tried again on the next call.
    static void PlaySound(const std::string& path);
    static void PlayClick();    // PlaySound(AudioNames::click).
    static void PlayHongBao();  // PlaySound(AudioNames::hongbao).
    // Stops every effect channel whose clip is this one (bare name, as given to PlaySound).
    static void ClearSound(const std::string& path);

    // What plays, for tests and debug views. Pointers are valid for the current frame.
    static eng::AudioSource* bgm();
    static eng::AudioSource* sound(int channel);    // 0 .. kEffectChannels - 1.
    static int index();                             // The channel the next PlaySound takes.
    static bool IsCached(const std::string& path);  // Bare name: its clip is in the effect cache.
};

}  // namespace game
