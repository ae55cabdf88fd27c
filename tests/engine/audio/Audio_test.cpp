// Tests for engine audio on the silent backend (no device in CI): clips decode once or fail naming
// their path, and AudioSource reports what it plays, for how long, and stops every way it should.
#include "engine/audio/Audio.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/app/Headless.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/resources/Resources.h"
#include "tests/support/TempDir.h"

namespace eng {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// 16-bit mono PCM: a quiet sine of the given length.
std::string SineWav(double seconds, int rate = 22050) {
    // Rounds to whole frames: 0.5 s at 22050 Hz is 11025 frames, and 0.25 s is 5512.5, which
    // becomes 5513.
    const uint32_t frames = static_cast<uint32_t>(std::lround(seconds * rate));
    std::string out;
    // Appends the low bytes of a value, lowest first, as WAV requires on any host: 22050 is 0x5622
    // and goes out in four bytes as 22 56 00 00.
    auto put = [&](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
        }
    };
    out += "RIFF";
    // The RIFF size leaves out its own eight-byte header: 4 bytes for "WAVE", 24 for the format
    // chunk, 8 for the data header, then two bytes per frame. For 11025 frames that is 36 + 22050
    // = 22086.
    put(36 + frames * 2, 4);
    out += "WAVEfmt ";
    // The format chunk, 16 bytes long: PCM, one channel, frame rate, bytes per second, bytes per
    // frame, bits per sample. The order and widths are fixed by the format, and the rates must
    // agree with the two-byte mono samples written below.
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(static_cast<uint32_t>(rate), 4);
    put(static_cast<uint32_t>(rate) * 2, 4);
    put(2, 2);
    put(16, 2);
    out += "data";
    put(frames * 2, 4);
    for (uint32_t i = 0; i < frames; ++i) {
        // The peak of 8000 is well inside the 16-bit range, so the cast cannot overflow.
        auto v = static_cast<int16_t>(8000 * std::sin(2 * 3.14159265 * 440 * i / rate));
        put(static_cast<uint16_t>(v), 2);
    }
    return out;
}

// A resources folder of its own for one test; the previous root comes back afterwards.
class TempResources {
public:
    // The old root is read in the initializer list, before SetRoot replaces it.
    TempResources() : previous_(Resources::Root()) {
        fs::create_directories(root_.File("clips"));
        Resources::SetRoot(root_.Path());
    }
    // Runs before the members are destroyed, so the root no longer points into the temporary
    // folder when root_ goes.
    ~TempResources() { Resources::SetRoot(previous_); }
    void Write(const std::string& relative, const std::string& bytes) const { root_.Write(relative, bytes); }

private:
    std::string previous_;
    test::TempDir root_{"brightlake-audio"};
};

// Gives each test a headless app, the silent backend and two short clips in a private resources
// folder. The aliases of this fixture only name the suites.
class SilentAudio : public ::testing::Test {
protected:
    void SetUp() override {
        Audio::Init(true);
        resources_.Write("clips/short.wav", SineWav(0.5));
        resources_.Write("clips/other.wav", SineWav(0.25));
    }
    // Records a failed load as a test failure but returns null instead of stopping, so a caller
    // that dereferences the clip should assert on it first.
    std::shared_ptr<const AudioClip> Clip(const std::string& path) {
        Result<std::shared_ptr<const AudioClip>> clip = AudioClip::Load(path);
        EXPECT_TRUE(clip.has_value()) << (clip ? "" : clip.error().message);
        return clip ? clip.value() : nullptr;
    }
    // Each call makes a new object. The pointer is not owned by the test.
    AudioSource* NewSource() { return GameObject::Create("speaker")->AddComponent<AudioSource>(); }

    Headless app_;
    TempResources resources_;
};

using AudioClipLoad = SilentAudio;

TEST_F(AudioClipLoad, NamesTheClipAfterItsFileAndReadsItsLength) {
    // The path is given without an extension, as in every Load here; the file on disk is
    // short.wav.
    std::shared_ptr<const AudioClip> clip = Clip("clips/short");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->Name(), "short");
    EXPECT_EQ(clip->Path(), "clips/short");
    EXPECT_NEAR(clip->LengthSec(), 0.5, 1e-3);
}

TEST_F(AudioClipLoad, DecodesAFileOnceWhileItsClipIsHeld) {
    // Held for the whole test, because sharing is only promised while someone keeps the clip.
    // Equal pointers show that the second load returned the same clip.
    std::shared_ptr<const AudioClip> first = Clip("clips/short");
    EXPECT_EQ(Clip("clips/short"), first);
    EXPECT_NE(Clip("clips/other"), first);
}

// A row either writes a file that must be refused or leaves file and bytes empty and tests the
// path alone.
struct BadClipCase {
    const char* name;
    const char* file;  // Written under the temporary resources folder; empty: none.
    const char* bytes;
    const char* path;  // Given to Load.
};
// clang-format off
const BadClipCase kBadClips[] = {
    {"AMissingFile", "", "", "clips/nothing"},
    {"AWavThatIsNotSound", "clips/broken.wav", "RIFF....WAVEjunk", "clips/broken"},
    {"AnOggThatIsNotOgg", "clips/fake.ogg", "ID3 not an ogg stream", "clips/fake"},
    {"AFileWithoutASoundExtension", "clips/notes.txt", "hello", "clips/notes"},
    {"APathOutOfTheResources", "", "", "../clips/short"},
};
// clang-format on

class AudioClipLoadFails : public SilentAudio, public ::testing::WithParamInterface<BadClipCase> {};

TEST_P(AudioClipLoadFails, WithAnErrorNamingThePath) {
    const BadClipCase& c = GetParam();
    if (*c.file != '\0') {
        resources_.Write(c.file, c.bytes);
    }
    Result<std::shared_ptr<const AudioClip>> clip = AudioClip::Load(c.path);
    ASSERT_FALSE(clip.has_value());
    // The error must repeat the path as the caller gave it, without extension, not only the file
    // that was tried.
    EXPECT_THAT(clip.error().message, HasSubstr(c.path));
}
INSTANTIATE_TEST_SUITE_P(Files, AudioClipLoadFails, ::testing::ValuesIn(kBadClips),
                         [](const auto& info) { return std::string(info.param.name); });

using AnAudioSource = SilentAudio;

TEST_F(AnAudioSource, PlaysAOneShotForTheLengthOfItsClip) {
    AudioSource* source = NewSource();
    source->SetClip(Clip("clips/short"));
    source->Play();
    EXPECT_TRUE(source->IsPlaying());
    // The clip lasts 0.5 s, so it is still playing at 0.4 s and over at 0.6 s. The 0.02 margin is
    // slightly more than one frame of 1/60 s.
    app_.StepSeconds(0.4f);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_NEAR(source->TimeSec(), 0.4, 0.02);
    app_.StepSeconds(0.2f);
    EXPECT_FALSE(source->IsPlaying());
    // Reaching the end also puts the time back to zero.
    EXPECT_EQ(source->TimeSec(), 0.0);
    EXPECT_EQ(source->Clip()->Name(), "short");  // The clip stays set for the next Play.
}

TEST_F(AnAudioSource, LoopsUntilStoppedAndWrapsItsTime) {
    AudioSource* source = NewSource();
    source->SetClip(Clip("clips/short"));
    source->SetLooping(true);
    source->Play();
    // 1.25 s is two full passes of the 0.5 s clip plus 0.25 s, which is the time expected below.
    app_.StepSeconds(1.25f);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_NEAR(source->TimeSec(), 0.25, 0.02);
    source->Stop();
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AnAudioSource, RestartsFromTheTopWhenPlayedAgain) {
    AudioSource* source = NewSource();
    source->SetClip(Clip("clips/short"));
    source->Play();
    app_.StepSeconds(0.3f);
    // Play on a source that is already playing starts over; had it been ignored, the time would
    // still be near 0.3.
    source->Play();
    EXPECT_NEAR(source->TimeSec(), 0.0, 1e-9);
}

TEST_F(AnAudioSource, WithoutAClipPlaysNothing) {
    AudioSource* source = NewSource();
    source->Play();
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AnAudioSource, ClampsItsVolume) {
    AudioSource* source = NewSource();
    source->SetVolume(1.5f);
    EXPECT_EQ(source->Volume(), 1.0f);
    source->SetVolume(-0.5f);
    EXPECT_EQ(source->Volume(), 0.0f);
}

// The second argument is a different clip, for the action that swaps clips. The other actions
// ignore it.
struct StopCase {
    const char* name;
    std::function<void(AudioSource*, std::shared_ptr<const AudioClip>)> action;
};
const StopCase kStops[] = {
    {"Stop", [](AudioSource* s, auto) { s->Stop(); }},
    {"AnotherClip", [](AudioSource* s, auto other) { s->SetClip(other); }},
    {"NoClip", [](AudioSource* s, auto) { s->SetClip(nullptr); }},
    {"DisablingTheComponent", [](AudioSource* s, auto) { s->SetEnabled(false); }},
    {"DeactivatingItsObject", [](AudioSource* s, auto) { s->GetGameObject()->SetActive(false); }},
};

// Joins the audio fixture with a parameter, so each row of kStops runs as a test of its own.
class AnAudioSourceStopsOn : public SilentAudio, public ::testing::WithParamInterface<StopCase> {};

TEST_P(AnAudioSourceStopsOn, TheAction) {
    AudioSource* source = NewSource();
    source->SetClip(Clip("clips/short"));
    // Looping rules out the clip simply running out, so the action is the only thing that can stop
    // it.
    source->SetLooping(true);
    source->Play();
    ASSERT_TRUE(source->IsPlaying());
    GetParam().action(source, Clip("clips/other"));
    EXPECT_FALSE(source->IsPlaying());
}
INSTANTIATE_TEST_SUITE_P(Actions, AnAudioSourceStopsOn, ::testing::ValuesIn(kStops),
                         [](const auto& info) { return std::string(info.param.name); });

using AudioSources = SilentAudio;

TEST_F(AudioSources, EachHaveAChannelAndADestroyedOneGivesItsBack) {
    AudioSource* a = NewSource();
    GameObject* bObject = GameObject::Create("b");
    AudioSource* b = bObject->AddComponent<AudioSource>();
    AudioSource* c = NewSource();
    EXPECT_NE(a->Channel(), b->Channel());
    EXPECT_NE(b->Channel(), c->Channel());
    EXPECT_NE(a->Channel(), c->Channel());
    // Read before the destruction, since b must not be used after it.
    int freed = b->Channel();
    Object::Destroy(bObject);
    // Destroy takes effect during the frame, so the channel is only free for the next source after
    // this step.
    app_.StepFrames(1);
    EXPECT_EQ(NewSource()->Channel(), freed);
}

// SDL_AUDIODRIVER=dummy opens without error but plays into nothing; the game should not pay for
// mixing then. Without any driver the open fails and ends the same way.
TEST(AudioInit, WithTheDummyDriverKeepsTheSilentBackend) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Installed before Init so that it catches the message logged while opening.
    LogCapture log;
    Audio::Init(false);
    EXPECT_FALSE(Audio::IsDeviceOpen());
    EXPECT_TRUE(log.Contains("silent"));
    Audio::Close();
    ::unsetenv("SDL_AUDIODRIVER");
}

// SDL's "disk" driver mixes into a file in real time, which runs the real SDL_mixer backend on a
// machine without a sound card. Nothing here waits for the mixer, so no test sleeps.
class AudioOnADiskDevice : public SilentAudio {
protected:
    // The base SetUp comes first because it writes the clips and starts the silent backend. The
    // variables must be set before the second Init, as SDL reads them when it opens the audio
    // device.
    void SetUp() override {
        SilentAudio::SetUp();
        out_ = mixDir_.File("mix.raw");
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", out_.c_str(), 1);
        LogCapture quiet;
        Audio::Init(false);
        if (!Audio::IsDeviceOpen()) {
            // Skipping in SetUp leaves out the test body, but TearDown still runs and removes the
            // variables.
            GTEST_SKIP() << "this SDL has no disk audio driver";
        }
    }
    // Closes the device while the fixture's members, including the folder that holds the mix file,
    // still exist.
    void TearDown() override {
        Audio::Close();
        ::unsetenv("SDL_AUDIODRIVER");
        ::unsetenv("SDL_DISKAUDIOFILE");
    }
    test::TempDir mixDir_{"brightlake-mix"};
    fs::path out_;
};

TEST_F(AudioOnADiskDevice, DecodesPlaysAndStopsOnMixerChannels) {
    std::shared_ptr<const AudioClip> clip = Clip("clips/short");
    ASSERT_NE(clip, nullptr);
    EXPECT_NEAR(clip->LengthSec(), 0.5, 1e-3);  // Now in the device's rate and format.
    // More sources than SDL_mixer's default eight channels: the pool grows the mixer as it goes.
    std::vector<AudioSource*> sources;
    for (int i = 0; i < 20; ++i) {
        sources.push_back(NewSource());
        sources.back()->SetClip(clip);
        sources.back()->SetLooping(true);
        sources.back()->Play();
    }
    // Checked only after all twenty have started, so a source silenced when the mixer grew for a
    // later one would be caught.
    for (AudioSource* source : sources) {
        EXPECT_TRUE(source->IsPlaying()) << "channel " << source->Channel();
    }
    // Stopping one source must leave its neighbour's channel playing.
    sources[3]->Stop();
    EXPECT_FALSE(sources[3]->IsPlaying());
    EXPECT_TRUE(sources[4]->IsPlaying());
}

TEST_F(AudioOnADiskDevice, ClosingItStopsEverySourceAndKeepsClipsSafeToDrop) {
    AudioSource* source = NewSource();
    source->SetClip(Clip("clips/short"));
    source->SetLooping(true);
    source->Play();
    // TearDown calls Close again after this, so closing twice has to be harmless.
    Audio::Close();
    EXPECT_FALSE(source->IsPlaying());
    source->SetClip(nullptr);  // Frees the chunk after the device has gone.
}

}  // namespace
}  // namespace eng
