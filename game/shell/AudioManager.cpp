// AudioManager: the channels on "audio", the effect clip cache and the ring index.
#include "game/shell/AudioManager.h"

#include <array>
#include <map>
#include <memory>

#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ObjRef.h"
#include "engine/storage/PlayerPrefs.h"
#include "game/shell/AudioNames.h"

namespace game {
namespace {

// All state of the sound player. The component references do not keep their objects alive, so an
// empty host tells Instance to build a new player.
struct Player {
    eng::ObjRef<eng::GameObject> host;
    eng::ObjRef<eng::AudioSource> bgm;
    std::array<eng::ObjRef<eng::AudioSource>, AudioManager::kEffectChannels> sounds;
    // Effect clips by full path. Music stays out: a scene's music is loaded when the scene asks.
    std::map<std::string, std::shared_ptr<const eng::AudioClip>, std::less<>> clips;
    int index = 0;
    // Matches freshly added channels, so ApplyEnable has work to do at creation only when the
    // stored setting is off.
    bool enable = true;
};

std::unique_ptr<Player>& Current() {
    static std::unique_ptr<Player> player;
    return player;
}

// The player data module owns the "sound" key and its default; this is its one reader here.
bool StoredSoundOn() {
    // A missing key counts as on; a stored value other than 1 counts as off.
    return eng::PlayerPrefs::GetInt("sound", 1) == 1;
}

void ApplyEnable(Player& p, bool on) {
    if (on == p.enable) {
        return;
    }
    p.enable = on;
    eng::AudioSource* music = p.bgm.Get();
    if (on) {
        // There is no clip until the first successful PlayBgm, so sound can come on with nothing
        // to start.
        if (music->Clip() != nullptr) {
            music->Play();
        }
        return;
    }
    music->Stop();
    for (const auto& channel : p.sounds) {
        channel->Stop();
    }
}

// Every public method reaches the player through here, so any of them may create it. The reference
// holds until a later call replaces the player.
Player& Instance() {
    std::unique_ptr<Player>& player = Current();
    // The host is gone only after World::Reset (tests, a full restart), which destroys even
    // persistent objects; the player then starts over as on first use.
    if (player != nullptr && player->host) {
        return *player;
    }
    // Replacing the player also empties the clip cache and puts the ring back at channel 0.
    player = std::make_unique<Player>();
    eng::GameObject* host = eng::GameObject::Create("audio");
    eng::GameObject::DontDestroyOnLoad(host);
    player->host = host;
    eng::AudioSource* music = host->AddComponent<eng::AudioSource>();
    music->SetLooping(true);
    player->bgm = music;
    for (auto& channel : player->sounds) {
        channel = host->AddComponent<eng::AudioSource>();
    }
    // Must follow the creation of all channels, because switching off stops the music and each
    // effect channel without checking for null.
    ApplyEnable(*player, StoredSoundOn());
    return *player;
}

}  // namespace

bool AudioManager::enable() {
    return Instance().enable;
}

// Changes the running player only. The "sound" key is not written here, so a rebuilt player takes
// the stored value again.
void AudioManager::SetEnable(bool on) {
    ApplyEnable(Instance(), on);
}

void AudioManager::PlayBgm(const std::string& path) {
    Player& p = Instance();
    // Loaded before the music channel is touched, which is what lets a failure leave the current
    // music alone.
    eng::Result<std::shared_ptr<const eng::AudioClip>> clip = eng::AudioClip::Load(pathRoot + path);
    if (!clip) {
        ENG_LOG_WARN("audio", "PlayBgm('{}'): {}; the music stays as it was", path, clip.error().message);
        return;
    }
    eng::AudioSource* music = p.bgm.Get();
    music->SetClip(std::move(clip).value());
    if (p.enable) {
        music->Play();
    }
}

void AudioManager::PlaySound(const std::string& path) {
    Player& p = Instance();
    if (!p.enable) {
        return;
    }
    std::string fullPath = pathRoot + path;
    auto cached = p.clips.find(fullPath);
    if (cached == p.clips.end()) {
        eng::Result<std::shared_ptr<const eng::AudioClip>> clip = eng::AudioClip::Load(fullPath);
        if (!clip) {
            ENG_LOG_WARN("audio", "PlaySound('{}'): {}; playing nothing", path, clip.error().message);
            return;
        }
        // Only successful loads are stored. Entries stay until the player is replaced; nothing
        // evicts them earlier.
        cached = p.clips.emplace(fullPath, std::move(clip).value()).first;
    }
    eng::AudioSource* channel = p.sounds[p.index].Get();
    channel->SetClip(cached->second);
    channel->Play();
    // Runs 0 to 15 and then back to 0, whether or not the next channel is still playing: the 17th
    // effect takes the channel of the first.
    p.index = (p.index + 1) % kEffectChannels;
}

void AudioManager::PlayClick() {
    PlaySound(AudioNames::click);
}

void AudioManager::PlayHongBao() {
    PlaySound(AudioNames::hongbao);
}

// Leaves the cache and the ring position alone, so the next PlaySound of this clip needs no load.
void AudioManager::ClearSound(const std::string& path) {
    for (const auto& channel : Instance().sounds) {
        if (const eng::AudioClip* clip = channel->Clip(); clip != nullptr && clip->Name() == path) {
            channel->Stop();
        }
    }
}

eng::AudioSource* AudioManager::bgm() {
    return Instance().bgm.Get();
}

eng::AudioSource* AudioManager::sound(int channel) {
    ENG_ASSERT(channel >= 0 && channel < kEffectChannels, "effect channel {} of {}", channel,
               kEffectChannels);
    return Instance().sounds[channel].Get();
}

int AudioManager::index() {
    return Instance().index;
}

// Looks without loading. A clip played only through PlayBgm is never found here.
bool AudioManager::IsCached(const std::string& path) {
    Player& p = Instance();
    return p.clips.find(pathRoot + path) != p.clips.end();
}

}  // namespace game
