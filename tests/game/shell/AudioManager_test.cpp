// Tests for AudioManager and the shipped clips: the sound switch, the music channel, the ring of
// effect channels, the clip cache, the persistent "audio" object; then every clip in AudioNames
// checked as a sound (length, loudness, no clipping, quiet ends, seamless loops). Silent backend.
#include "game/shell/AudioManager.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app/Headless.h"
#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/resources/Resources.h"
#include "engine/storage/PlayerPrefs.h"
#include "game/shell/AudioNames.h"
#include "tests/support/TempDir.h"

namespace game {
namespace {

namespace fs = std::filesystem;

// A fresh world and an empty store, so every test is the player's first use.
class AudioManagerTest : public ::testing::Test {
protected:
    // The in-memory store is opened before the first AudioManager call, because the sound switch
    // is read from PlayerPrefs.
    void SetUp() override {
        ASSERT_TRUE(eng::PlayerPrefs::Open(":memory:"));
        eng::Audio::Init(true);
    }
    void TearDown() override { eng::PlayerPrefs::Close(); }

    // Gives the clip name on an effect channel, or "" when it is not playing. IsPlaying is asked
    // first because a channel that has not been used holds a null clip, and reading its name would
    // dereference null.
    static std::string Playing(int channel) {
        eng::AudioSource* s = AudioManager::sound(channel);
        return s->IsPlaying() ? s->Clip()->Name() : "";
    }

    // As a member it is destroyed after TearDown, so the store is closed while the world still
    // exists.
    eng::Headless app_;
};

using AudioManagerOnFirstUse = AudioManagerTest;

TEST_F(AudioManagerOnFirstUse, BuildsThePersistentAudioObjectWithItsChannels) {
    // This is the test's first AudioManager call and it comes before the lookup by name, so asking
    // for the switch must be enough to build the object.
    ASSERT_TRUE(AudioManager::enable());
    eng::GameObject* audio = eng::GameObject::Find("audio");
    ASSERT_NE(audio, nullptr);
    EXPECT_TRUE(audio->GetScene()->IsPersistent());
    // One source for the music plus one for each effect channel, all on the same object.
    EXPECT_EQ(audio->GetComponents<eng::AudioSource>().size(), 1u + AudioManager::kEffectChannels);
    EXPECT_TRUE(AudioManager::bgm()->IsLooping());
    EXPECT_FALSE(AudioManager::sound(0)->IsLooping());
    EXPECT_EQ(AudioManager::index(), 0);
}

struct StoredSoundCase {
    const char* name;
    // Empty means the key is not written at all, which differs from a stored 0: the first gives
    // sound on, the second sound off.
    std::optional<int> stored;
    bool enabled;
};
const StoredSoundCase kStoredSound[] = {
    {"NothingStoredIsOn", std::nullopt, true},
    {"OneIsOn", 1, true},
    {"ZeroIsOff", 0, false},
    {"TwoIsOff", 2, false},
    {"MinusOneIsOff", -1, false},
};

class TheStoredSoundSetting : public AudioManagerTest,
                              public ::testing::WithParamInterface<StoredSoundCase> {};

TEST_P(TheStoredSoundSetting, SwitchesSoundOnExactlyWhenItIsOne) {
    // The value goes into the store before the test first touches AudioManager, so enable() has to
    // take it from there.
    if (GetParam().stored) {
        eng::PlayerPrefs::SetInt("sound", *GetParam().stored);
    }
    EXPECT_EQ(AudioManager::enable(), GetParam().enabled);
}
INSTANTIATE_TEST_SUITE_P(Values, TheStoredSoundSetting, ::testing::ValuesIn(kStoredSound),
                         [](const auto& info) { return std::string(info.param.name); });

using WithSoundOff = AudioManagerTest;

TEST_F(WithSoundOff, PlayBgmChangesTheMusicWhichPlaysOnceSoundIsOn) {
    eng::PlayerPrefs::SetInt("sound", 0);
    // With sound off the clip is still assigned to the music channel but not started.
    // SetEnable(true) below gets no clip name, so it can only start what was left there.
    AudioManager::PlayBgm(AudioNames::mainBGM);
    ASSERT_NE(AudioManager::bgm()->Clip(), nullptr);
    EXPECT_EQ(AudioManager::bgm()->Clip()->Name(), "main");
    EXPECT_FALSE(AudioManager::bgm()->IsPlaying());

    AudioManager::SetEnable(true);
    EXPECT_TRUE(AudioManager::bgm()->IsPlaying());
}

// Effects differ from music here: a call made while sound is off is dropped, with nothing cached,
// no channel given a clip and the ring index still at 0. Turning sound on later has no old effect
// to play.
TEST_F(WithSoundOff, PlaySoundLoadsAndPlaysNothing) {
    eng::PlayerPrefs::SetInt("sound", 0);
    AudioManager::PlaySound(AudioNames::gold);
    EXPECT_FALSE(AudioManager::IsCached(AudioNames::gold));
    EXPECT_EQ(AudioManager::sound(0)->Clip(), nullptr);
    EXPECT_EQ(AudioManager::index(), 0);
}

using SwitchingSound = AudioManagerTest;

TEST_F(SwitchingSound, OffStopsTheMusicAndEveryEffect) {
    AudioManager::PlayBgm(AudioNames::battleBgm);
    // The two effects take channels 0 and 1. The loop below covers the whole ring, and the unused
    // channels give "" as well.
    AudioManager::PlaySound(AudioNames::win);
    AudioManager::PlaySound(AudioNames::lose);
    AudioManager::SetEnable(false);
    EXPECT_FALSE(AudioManager::bgm()->IsPlaying());
    for (int i = 0; i < AudioManager::kEffectChannels; ++i) {
        EXPECT_EQ(Playing(i), "") << "channel " << i;
    }
}

TEST_F(SwitchingSound, OnTwiceInARowRestartsNothingTheSecondTime) {
    eng::PlayerPrefs::SetInt("sound", 0);
    AudioManager::PlayBgm(AudioNames::mainBGM);
    AudioManager::SetEnable(true);
    AudioManager::PlaySound(AudioNames::yanhua);
    // Half a second moves both playback positions away from 0. A restart by the second
    // SetEnable(true) would put them back near 0, far outside the 0.02 s tolerance.
    app_.StepSeconds(0.5f);

    AudioManager::SetEnable(true);
    EXPECT_NEAR(AudioManager::bgm()->TimeSec(), 0.5, 0.02);
    EXPECT_NEAR(AudioManager::sound(0)->TimeSec(), 0.5, 0.02);
}

using SeventeenEffectsInOneFrame = AudioManagerTest;

TEST_F(SeventeenEffectsInOneFrame, TheSeventeenthTakesChannelZeroAndCutsTheFirst) {
    // Seventeen different effects, so every channel shows which call it came from.
    std::vector<std::string> effects(AudioNames::kAll.begin() + 2, AudioNames::kAll.begin() + 19);
    // The range from begin() + 2 to begin() + 19 holds 17 names, so kAll needs at least 19
    // entries. No frame is stepped between the calls, so no effect gets time to finish.
    for (const std::string& name : effects) {
        AudioManager::PlaySound(name);
    }
    // The ring has 16 channels: calls 1 to 16 fill channels 0 to 15, and effects[16], the
    // seventeenth, wraps round to 0 without waiting for a free channel.
    EXPECT_EQ(Playing(0), effects[16]);
    for (int i = 1; i < AudioManager::kEffectChannels; ++i) {
        EXPECT_EQ(Playing(i), effects[static_cast<size_t>(i)]) << "channel " << i;
    }
    // The index names the channel the next effect will take: 17 calls modulo 16 channels leaves 1.
    EXPECT_EQ(AudioManager::index(), 1);
}

using ClearSound = AudioManagerTest;

// Gold sits on channels 0 and 2 with combo between them on 1, so stopping just the first match, or
// everything from the match onward, would fail here.
TEST_F(ClearSound, StopsOnlyTheChannelsPlayingThatClip) {
    AudioManager::PlayBgm(AudioNames::mainBGM);
    AudioManager::PlaySound(AudioNames::gold);
    AudioManager::PlaySound(AudioNames::combo);
    AudioManager::PlaySound(AudioNames::gold);
    AudioManager::ClearSound(AudioNames::gold);
    EXPECT_EQ(Playing(0), "");
    EXPECT_EQ(Playing(1), "combo");
    EXPECT_EQ(Playing(2), "");
    EXPECT_TRUE(AudioManager::bgm()->IsPlaying());
}

// Resources under a folder of this test's own, so a clip can appear between two calls.
class AMissingClip : public AudioManagerTest {
protected:
    // The old root is saved before SetRoot replaces it. TearDown needs it, and so does shipped_,
    // which must go on pointing at the real click.wav once lookups go to the empty folder.
    void SetUp() override {
        AudioManagerTest::SetUp();
        previousRoot_ = eng::Resources::Root();
        fs::create_directories(root_.File("clips"));
        shipped_ = fs::path(previousRoot_) / "clips" / "click.wav";
        eng::Resources::SetRoot(root_.Path());
    }
    // The resource root outlives the fixture, so it must be put back or later tests would look for
    // their clips in this test's folder.
    void TearDown() override {
        eng::Resources::SetRoot(previousRoot_);
        AudioManagerTest::TearDown();
    }
    // Makes a clip of the given name by copying the click sound, since these tests check names and
    // channels and not what is heard. copy_file fails if the target exists, so use a name once per
    // test.
    void Provide(const std::string& name) { fs::copy_file(shipped_, root_.File("clips/" + name + ".wav")); }

    std::string previousRoot_;
    eng::test::TempDir root_{"brightlake-clips"};
    fs::path shipped_;
};

TEST_F(AMissingClip, PlaysNothingUsesNoChannelAndIsTriedAgainNextTime) {
    eng::LogCapture log;
    AudioManager::PlaySound("later");
    // The failed call logs one line and leaves the ring index at 0, so the retry below lands on
    // channel 0 and not on channel 1.
    EXPECT_EQ(log.Count("PlaySound('later')"), 1);
    EXPECT_FALSE(AudioManager::IsCached("later"));
    EXPECT_EQ(AudioManager::index(), 0);
    EXPECT_EQ(AudioManager::sound(0)->Clip(), nullptr);

    // The same name now has a file. If the first failure had been remembered, the second call
    // would stay silent.
    Provide("later");
    AudioManager::PlaySound("later");
    EXPECT_EQ(Playing(0), "later");
    EXPECT_TRUE(AudioManager::IsCached("later"));
    EXPECT_EQ(AudioManager::index(), 1);
}

TEST_F(AMissingClip, GivenToPlayBgmKeepsTheMusicThatPlays) {
    Provide("tune");
    AudioManager::PlayBgm("tune");
    // Capture starts after "tune" has been played, so it holds just what the failing call logs.
    eng::LogCapture log;
    AudioManager::PlayBgm("nowhere");
    EXPECT_TRUE(log.Contains("PlayBgm('nowhere')"));
    EXPECT_EQ(AudioManager::bgm()->Clip()->Name(), "tune");
    EXPECT_TRUE(AudioManager::bgm()->IsPlaying());
    EXPECT_FALSE(AudioManager::IsCached("tune"));  // Music never enters the effect cache.
}

using TheAudioObject = AudioManagerTest;

TEST_F(TheAudioObject, SurvivesASceneChangeAndKeepsPlaying) {
    AudioManager::PlayBgm(AudioNames::mainBGM);
    // The pointer is kept so the check after the scene change can tell the same component from a
    // rebuilt one, which would have lost its playback position.
    eng::AudioSource* music = AudioManager::bgm();
    eng::World::Get().ReplaceActiveScene("battle");
    app_.StepFrames(1);
    EXPECT_NE(eng::GameObject::Find("audio"), nullptr);
    EXPECT_EQ(AudioManager::bgm(), music);
    EXPECT_TRUE(music->IsPlaying());
}

// ---- the shipped clips ---------------------------------------------------------------------------

struct Pcm {
    int rate = 0;
    int channels = 0;
    // Stays 0 until a "fmt " chunk has been read, which makes ReadPcm skip a "data" chunk that
    // comes before it.
    int bits = 0;
    std::vector<double> samples;  // Mono mix in [-1, 1].
    int fullScale = 0;            // Samples at +-32767 or -32768, on any channel.
};

// Walks the RIFF chunks, so a file with extra chunks still reads.
std::optional<Pcm> ReadPcm(const std::string& file) {
    // A file that cannot be opened gives an empty string, which the size check below turns into
    // nullopt.
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // Reads two bytes, low byte first. The casts to uint8_t stop a byte above 0x7F from being
    // sign-extended: 0x44 0xAC gives 0xAC44, which is 44100. There is no bounds check here, so
    // callers must know that the bytes exist.
    auto u16 = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1])
                                                                           << 8);
    };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
        return std::nullopt;
    }
    Pcm pcm;
    // Chunks start after the 12-byte RIFF header. Another round needs 8 more bytes, enough for the
    // chunk's id and size.
    for (size_t at = 12; at + 8 <= bytes.size();) {
        std::string id = bytes.substr(at, 4);
        size_t size = u32(at + 4);
        size_t body = at + 8;
        // A chunk that claims more bytes than the file has is refused, which keeps the reads
        // inside its body in range.
        if (body + size > bytes.size()) {
            return std::nullopt;
        }
        // The fields used end at body + 15, so 16 bytes are enough; a longer "fmt " chunk is read
        // the same way.
        if (id == "fmt " && size >= 16) {
            if (u16(body) != 1) {
                return std::nullopt;  // Not plain PCM.
            }
            pcm.channels = static_cast<int>(u16(body + 2));
            pcm.rate = static_cast<int>(u32(body + 4));
            pcm.bits = static_cast<int>(u16(body + 14));
        } else if (id == "data" && pcm.bits == 16 && pcm.channels > 0) {
            // A frame is one 16-bit sample per channel, 4 bytes in stereo. The division drops an
            // incomplete frame at the end, so the loop stays inside the chunk.
            size_t frames = size / (2 * static_cast<size_t>(pcm.channels));
            for (size_t f = 0; f < frames; ++f) {
                double sum = 0;
                for (int c = 0; c < pcm.channels; ++c) {
                    auto v =
                        static_cast<int16_t>(u16(body + 2 * (f * static_cast<size_t>(pcm.channels) + c)));
                    // Counted per channel before mixing: a loud left and a quiet right would
                    // average out and hide the clipping. A stereo frame with both channels at the
                    // limit counts twice.
                    pcm.fullScale += (v >= 32767 || v <= -32767) ? 1 : 0;
                    sum += v / 32768.0;
                }
                pcm.samples.push_back(sum / pcm.channels);
            }
        }
        // RIFF pads odd-sized chunks to an even length. A 5-byte chunk with its header at 12 has
        // its body at 20, so the next header is at 20 + 5 + 1 = 26.
        at = body + size + (size & 1);
    }
    // Files whose bit depth is not 16 end here too: their data chunk was skipped, so there are no
    // samples.
    return pcm.samples.empty() ? std::nullopt : std::optional<Pcm>(pcm);
}

// Root mean square of s[from] up to but not including s[to]. The range must not be empty, or the
// result is 0 / 0.
double Rms(const std::vector<double>& s, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) {
        sum += s[i] * s[i];
    }
    return std::sqrt(sum / static_cast<double>(to - from));
}

// One row of the clip table. A loop has minSec equal to maxSec, so its length is fixed to the
// test's tolerance of a millisecond: at four beats a bar, 8 bars are 32 beats, and 32 * 60 / 140
// is about 13.714 s.
struct ClipCase {
    const char* name;
    double minSec;
    double maxSec;  // For loops, the exact length of their bars.
    bool loops;
};
// Lengths say what each sound is for: a tap answers at once, a window swoosh is over before the
// window has settled, a fanfare takes its time, and each loop is eight whole bars.
// clang-format off
const ClipCase kClips[] = {
    {"main", 16.0, 16.0, true},              // 8 bars at 120 BPM.
    {"battle", 32 * 60.0 / 140, 32 * 60.0 / 140, true},  // 8 bars at 140 BPM.
    {"win", 1.5, 3.5, false},      {"lose", 1.5, 3.5, false},      {"click", 0.03, 0.15, false},
    {"reward", 0.5, 2.5, false},   {"rocket", 0.5, 2.5, false},    {"bomb", 0.5, 2.5, false},
    {"ice", 0.5, 2.5, false},      {"gold", 0.2, 1.0, false},      {"star", 0.2, 1.0, false},
    {"horn", 0.5, 2.5, false},     {"train", 0.5, 2.5, false},     {"wind", 0.5, 2.5, false},
    {"magnet", 0.5, 2.5, false},   {"combo", 0.3, 1.5, false},     {"explosion", 0.5, 2.5, false},
    {"openview", 0.15, 0.5, false}, {"closeview", 0.15, 0.5, false}, {"buy", 0.2, 1.0, false},
    {"birth", 0.05, 0.3, false},   {"yanhua", 1.5, 4.0, false},    {"coindrop", 0.5, 1.5, false},
    {"timeout", 0.8, 2.0, false},  {"clicktoy", 0.05, 0.3, false}, {"caixing", 0.5, 2.5, false},
    {"hongbao", 0.5, 2.5, false},  {"dailyreward", 0.5, 2.5, false}, {"miaosha", 0.5, 2.5, false},
    {"signin", 0.5, 2.5, false},   {"starbox", 0.5, 2.5, false},   {"tixian", 0.5, 2.5, false},
    {"wheel", 0.5, 2.5, false},
};
// clang-format on

TEST(TheClipTable, HasARowForEveryNameInAudioNames) {
    // Comparing sets ignores order and fails both ways: for a name without a row and for a row
    // whose name is gone. A new clip therefore needs its row in kClips.
    std::set<std::string> rows;
    for (const ClipCase& c : kClips) {
        rows.insert(c.name);
    }
    std::set<std::string> names(AudioNames::kAll.begin(), AudioNames::kAll.end());
    EXPECT_EQ(rows, names);
}

TEST(TheClipsFolder, StaysSmall) {
    // Sums the files directly in the folder, without descending into subfolders, against a limit
    // of 5 MiB (5242880 bytes).
    uintmax_t bytes = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(eng::Resources::Root()) / "clips")) {
        bytes += entry.file_size();
    }
    EXPECT_LT(bytes, 5u * 1024 * 1024);
}

class SynthesisedClip : public ::testing::TestWithParam<ClipCase> {
protected:
    void SetUp() override {
        eng::Audio::Init(true);
        file_ = eng::Resources::Locate(std::string(AudioManager::pathRoot) + GetParam().name);
        // A fatal failure in SetUp makes gtest skip the test body. The tests can therefore use
        // front() and back() on the samples, since ReadPcm does not return an empty list.
        ASSERT_FALSE(file_.empty()) << "no file for clip " << GetParam().name;
        std::optional<Pcm> pcm = ReadPcm(file_);
        ASSERT_TRUE(pcm.has_value()) << file_ << " is not 16-bit PCM WAV";
        pcm_ = *pcm;
    }
    std::string file_;
    Pcm pcm_;
};

// The length comes from the engine's own loader, the rate and channel count from ReadPcm, so the
// file has to satisfy both readers.
TEST_P(SynthesisedClip, DecodesToTheLengthItsUseNeeds) {
    eng::Result<std::shared_ptr<const eng::AudioClip>> clip =
        eng::AudioClip::Load(std::string(AudioManager::pathRoot) + GetParam().name);
    ASSERT_TRUE(clip.has_value()) << clip.error().message;
    // The millisecond of slack covers rounding to whole samples: "main" may last from 15.999 to
    // 16.001 s.
    EXPECT_GE((*clip)->LengthSec(), GetParam().minSec - 1e-3);
    EXPECT_LE((*clip)->LengthSec(), GetParam().maxSec + 1e-3);
    EXPECT_TRUE(pcm_.rate == 44100 || pcm_.rate == 22050) << pcm_.rate;
    EXPECT_LE(pcm_.channels, 2);
}

TEST_P(SynthesisedClip, IsAudibleAndNotClipped) {
    const std::vector<double>& s = pcm_.samples;
    double peak = 0;
    for (double v : s) {
        peak = std::max(peak, std::abs(v));
    }
    EXPECT_GT(Rms(s, 0, s.size()), 0.02);  // About -34 dBFS over the whole clip.
    EXPECT_GT(peak, 0.3);
    // Allows one full-scale sample per 10000 frames, rounded down: 4 for a second at 44100 Hz, and
    // none for a clip shorter than 10000 frames.
    EXPECT_LE(pcm_.fullScale, static_cast<int>(s.size() / 10000));
}

TEST_P(SynthesisedClip, StartsAndEndsWithoutAClick) {
    const std::vector<double>& s = pcm_.samples;
    // A one-shot clip is entered from silence and left to silence, so both end samples must be
    // close to 0; a jump there is heard as a click.
    if (!GetParam().loops) {
        EXPECT_LT(std::abs(s.front()), 0.01);
        EXPECT_LT(std::abs(s.back()), 0.01);
        return;
    }
    // A loop's seam must look like any other pair of neighbours, and neither end may fade: a fade
    // would pump audibly every time the loop comes round.
    double biggestStep = 0;
    for (size_t i = 1; i < s.size(); ++i) {
        biggestStep = std::max(biggestStep, std::abs(s[i] - s[i - 1]));
    }
    // When the loop wraps, the last sample is followed by the first. That jump may be no larger
    // than the largest one already inside the clip.
    EXPECT_LE(std::abs(s.front() - s.back()), biggestStep);
    // 11025 samples at 44100 Hz. The subtraction below is unsigned, so a looping clip must be at
    // least this long.
    size_t quarterSecond = static_cast<size_t>(pcm_.rate / 4);
    double whole = Rms(s, 0, s.size());
    EXPECT_GT(Rms(s, 0, quarterSecond), 0.5 * whole);
    EXPECT_GT(Rms(s, s.size() - quarterSecond, s.size()), 0.5 * whole);
}

// The clip's name becomes part of the test's name, so gtest needs it to be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(AudioNames, SynthesisedClip, ::testing::ValuesIn(kClips),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace game
