// AudioClip: decoding, once per file and device opening.
#include <cstdio>
#include <map>
#include <utility>

#include <SDL.h>
#include <SDL_mixer.h>
#include <fmt/format.h>

#include "engine/audio/Audio.h"
#include "engine/audio/detail/Backend.h"
#include "engine/resources/Resources.h"

namespace eng {
namespace {

// Decoded clips by file, held weakly: the cache never keeps a clip alive, it only stops a second
// Load of a clip still in use (the same music on two screens) from decoding it again.
std::map<std::string, std::weak_ptr<const AudioClip>>& Decoded() {
    static std::map<std::string, std::weak_ptr<const AudioClip>> decoded;
    return decoded;
}

std::string ClipName(std::string_view path) {
    std::string_view name = path.substr(path.find_last_of('/') + 1);
    for (std::string_view ext : {".wav", ".ogg"}) {
        if (name.size() > ext.size() && name.ends_with(ext)) {
            name.remove_suffix(ext.size());
        }
    }
    return std::string(name);
}

std::string FindSoundFile(std::string_view path) {
    for (std::string_view ext : {"", ".wav", ".ogg"}) {
        std::string file = Resources::Locate(std::string(path) + std::string(ext));
        if (file.ends_with(".wav") || file.ends_with(".ogg")) {
            return file;
        }
    }
    return {};
}

bool HasOggMagic(const std::string& file) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (f == nullptr) {
        return false;
    }
    char magic[4] = {};
    size_t got = std::fread(magic, 1, sizeof magic, f);
    std::fclose(f);
    return got == sizeof magic && std::string_view(magic, sizeof magic) == "OggS";
}

double BytesToSec(Uint32 bytes, int rate, SDL_AudioFormat format, int channels) {
    int frameBytes = SDL_AUDIO_BITSIZE(format) / 8 * channels;
    return rate > 0 && frameBytes > 0 ? static_cast<double>(bytes) / frameBytes / rate : 0.0;
}

}  // namespace

AudioClip::AudioClip(std::string path, double lengthSec, Mix_Chunk* chunk, int deviceEpoch)
    : path_(std::move(path)),
      name_(ClipName(path_)),
      lengthSec_(lengthSec),
      chunk_(chunk),
      deviceEpoch_(deviceEpoch) {}

// Mix_FreeChunk halts any channel still playing the chunk, so a source never reads freed samples.
// After Audio::Close it only frees memory, which is why a clip may outlive the device.
AudioClip::~AudioClip() {
    Mix_FreeChunk(chunk_);
}

Result<std::shared_ptr<const AudioClip>> AudioClip::Load(std::string_view path) {
    std::string file = FindSoundFile(path);
    if (file.empty()) {
        return Fail(fmt::format("AudioClip::Load('{}'): no .wav or .ogg file for it under '{}'", path,
                                Resources::Root()));
    }
    int epoch = detail::AudioDeviceEpoch();
    auto& decoded = Decoded();
    if (auto it = decoded.find(file); it != decoded.end()) {
        std::shared_ptr<const AudioClip> held = it->second.lock();
        if (held != nullptr && held->deviceEpoch_ == epoch) {
            return held;
        }
    }

    double lengthSec = 0;
    Mix_Chunk* chunk = nullptr;
    if (epoch != 0) {
        chunk = Mix_LoadWAV(file.c_str());
        if (chunk == nullptr) {
            return Fail(
                fmt::format("AudioClip::Load('{}'): cannot decode '{}': {}", path, file, Mix_GetError()));
        }
        int rate = 0;
        Uint16 format = 0;
        int channels = 0;
        Mix_QuerySpec(&rate, &format, &channels);
        lengthSec = BytesToSec(chunk->alen, rate, format, channels);
    } else if (file.ends_with(".wav")) {
        // Silent backend: decode anyway, so a broken file fails in tests as it would on a phone,
        // and keep only the length for IsPlaying.
        SDL_AudioSpec wavFormat{};
        Uint8* samples = nullptr;
        Uint32 bytes = 0;
        if (SDL_LoadWAV(file.c_str(), &wavFormat, &samples, &bytes) == nullptr) {
            return Fail(
                fmt::format("AudioClip::Load('{}'): cannot decode '{}': {}", path, file, SDL_GetError()));
        }
        lengthSec = BytesToSec(bytes, wavFormat.freq, wavFormat.format, wavFormat.channels);
        SDL_FreeWAV(samples);
    } else if (!HasOggMagic(file)) {
        // SDL_mixer decodes OGG only into an open device's format, so the silent backend checks
        // the container and leaves the length unknown.
        return Fail(fmt::format("AudioClip::Load('{}'): '{}' is not an Ogg file", path, file));
    }

    std::shared_ptr<const AudioClip> clip(new AudioClip(std::string(path), lengthSec, chunk, epoch));
    std::erase_if(decoded, [](const auto& entry) { return entry.second.expired(); });
    decoded[file] = clip;
    return clip;
}

}  // namespace eng
