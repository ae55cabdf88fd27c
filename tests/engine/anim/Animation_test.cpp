// Tests for Animation: track sampling, playback length at a speed, loops, child tracks, clips from
// template fields, and the errors that name the bad member.
#include "engine/anim/Animation.h"

#include <cmath>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/app/Headless.h"
#include "engine/app/Time.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/RenderComponents.h"
#include "engine/resources/Template.h"

namespace eng {
namespace {

// Checks animation at three levels: sampling one track by time, playing clips on real objects
// frame by frame, and building clips from JSON. The sampling cases share one three-key scale
// track. The playback tests build a parent with a child and step a headless app at a fixed rate,
// so elapsed time is a frame count and results can be worked out by hand. The JSON cases expect an
// error that points at the member at fault.
AnimationTrack ScaleTrack() {
    AnimationTrack t;
    t.property = TrackProperty::Scale;
    t.keys = {{0.0f, {0, 0, 0}}, {0.2f, {1.2f, 1.2f, 1.2f}}, {0.5f, {1, 1, 1}}};
    return t;
}

struct SampleCase {
    const char* name;
    float timeSec;
    float expected;
};
// The expected values follow from the keys 0 at 0 s, 1.2 at 0.2 s and 1 at 0.5 s. Time 0.1 is
// halfway through the first span, giving 0.6; 0.35 is halfway through the second, giving (1.2 + 1)
// / 2 = 1.1.
const SampleCase kSamples[] = {
    {"BeforeTheFirstKeyHoldsIt", -1.0f, 0.0f}, {"OnAKeyIsTheKey", 0.2f, 1.2f},
    {"HalfwayIsTheMidpoint", 0.1f, 0.6f},      {"BetweenLaterKeys", 0.35f, 1.1f},
    {"AfterTheLastKeyHoldsIt", 9.0f, 1.0f},
};

class TrackSampling : public ::testing::TestWithParam<SampleCase> {};

TEST_P(TrackSampling, InterpolatesLinearlyAndClampsAtTheEnds) {
    // Each key has equal x, y and z, so looking at y alone is enough.
    EXPECT_NEAR(ScaleTrack().Sample(GetParam().timeSec).y, GetParam().expected, 1e-5f);
}
INSTANTIATE_TEST_SUITE_P(Times, TrackSampling, ::testing::ValuesIn(kSamples),
                         [](const auto& info) { return std::string(info.param.name); });

class AnimationTest : public ::testing::Test {
protected:
    // Builds a parent with a child named "lid" and a clip whose track path names that child, so
    // the rotation lands on the child and not on the animated object. The turn is a full 360
    // degrees over lengthSec, which makes the expected angle at any moment 360 * time / length.
    // Nothing plays until the test calls Play.
    Animation* MakeAnimated(float lengthSec, bool loop = false) {
        GameObject* obj = GameObject::Create("chest");
        GameObject::Create("lid", obj->GetTransform());
        Animation* anim = obj->AddComponent<Animation>();
        AnimationClip clip;
        clip.name = "open";
        clip.lengthSec = lengthSec;
        clip.loop = loop;
        AnimationTrack lid;
        lid.path = "lid";
        lid.property = TrackProperty::Rotation;
        lid.keys = {{0, {0, 0, 0}}, {lengthSec, {0, 360, 0}}};
        clip.tracks.push_back(lid);
        anim->AddClip(clip);
        return anim;
    }
    Headless app;  // 60 frames per second.
};

TEST_F(AnimationTest, AClipPlayedAt0Point7LastsItsLengthOver0Point7) {
    Animation* anim = MakeAnimated(0.7f);
    EXPECT_FLOAT_EQ(anim->ClipLength("open"), 0.7f);
    ASSERT_TRUE(anim->Play("open", 0.7f));
    int frames = 0;
    // The cap of 1000 frames turns a clip that never ends into a failed count instead of a hung
    // test.
    while (anim->IsPlaying() && frames < 1000) {
        app.StepFrames(1);
        ++frames;
    }
    EXPECT_EQ(frames, 60);  // 0.7 s / 0.7 = 1 s.
}

TEST_F(AnimationTest, RotationKeysSpinPerAxisAndTheEndPoseStays) {
    Animation* anim = MakeAnimated(1.0f);
    Transform* lid = anim->GetTransform()->Find("lid");
    anim->Play("open");
    app.StepFrames(15);  // A quarter: 90 degrees, which a quaternion blend of 0 and 360 could not give.
    EXPECT_NEAR(lid->LocalEulerAngles().y, 90.0f, 0.5f);
    bool finishedHeard = false;
    // Subscribed at frame 15, before the clip's end at frame 60, so the event is still to come.
    // The 60 frames stepped next carry playback past the end, to frame 75 in total.
    Connection c =
        anim->onFinished.Subscribe([&](const std::string& name) { finishedHeard = name == "open"; });
    app.StepFrames(60);
    EXPECT_FALSE(anim->IsPlaying());
    EXPECT_TRUE(finishedHeard);
    // fmod makes an end angle of 360 count the same as 0, since both are the same pose.
    EXPECT_NEAR(std::fmod(lid->LocalEulerAngles().y, 360.0f), 0.0f, 0.5f);
}

TEST_F(AnimationTest, ALoopKeepsPlayingAndWraps) {
    // The length is 0.5 s so that 20 frames at double speed pass the end once but not twice.
    Animation* anim = MakeAnimated(0.5f, true);
    anim->Play("open", 2.0f);
    app.StepFrames(20);  // 20/60 s at 2x = 0.667 s of clip: wrapped once, 0.167 s in.
    EXPECT_TRUE(anim->IsPlaying("open"));
    EXPECT_NEAR(anim->PlayingTimeSec(), 2.0f / 3.0f - 0.5f, 1e-3f);
}

TEST_F(AnimationTest, UnknownClipIsRefusedWithAWarning) {
    Animation* anim = MakeAnimated(1.0f);
    // Capturing starts before Play, or the warning would be missed.
    LogCapture log;
    EXPECT_FALSE(anim->Play("close"));
    EXPECT_FALSE(anim->IsPlaying());
    EXPECT_TRUE(log.Contains("close"));
    // An unknown clip has length -1, which cannot be confused with a real clip of zero length.
    EXPECT_FLOAT_EQ(anim->ClipLength("close"), -1.0f);
}

TEST_F(AnimationTest, ATemplateClipPlaysAutomatically) {
    // Registration comes before the template is used, because the template names its component by
    // the type string "Animation".
    RegisterRenderComponents();
    auto tmpl = Template::Parse(R"({"name": "birthani", "components": [{"type": "Animation",
        "playAutomatically": "pop", "clips": [{"name": "pop", "tracks": [{"property": "scale",
        "keys": [[0, 0, 0, 0], [0.25, 1, 1, 1]]}]}]}]})",
                                "effect/birthani");
    ASSERT_TRUE(tmpl.has_value()) << tmpl.error().message;
    Result<GameObject*> obj = Instantiate(**tmpl);
    ASSERT_TRUE(obj.has_value()) << obj.error().message;
    auto* anim = (*obj)->GetComponent<Animation>();
    ASSERT_NE(anim, nullptr);
    EXPECT_FLOAT_EQ(anim->ClipLength("pop"), 0.25f);  // From the last key.
    app.StepFrames(1);
    EXPECT_TRUE(anim->IsPlaying("pop"));
    // With the frame already stepped this makes 16 frames, about 0.267 s, just past the clip's
    // 0.25 s.
    app.StepFrames(15);
    EXPECT_FALSE(anim->IsPlaying());
    // Compared exactly: the final pose has to be the last key's own value, not a sample taken
    // shortly before it.
    EXPECT_EQ((*obj)->GetTransform()->LocalScale(), Vec3::One());
}

TEST(AnimationClipFromJson, NamesTheBadMember) {
    struct Bad {
        const char* text;
        const char* names;
    };
    // Errors locate a member by a slash-separated path with zero-based indexes, so tracks/0/keys/0
    // is the first key of the first track. That key has three numbers where a time and three
    // components are needed. The last case is well formed but its key times run from 1 back to 0,
    // so the message speaks of order instead.
    for (Bad bad :
         {Bad{R"({"tracks": []})", "name"},
          Bad{R"({"name": "a", "tracks": [{"property": "colour", "keys": []}]})", "tracks/0/property"},
          Bad{R"({"name": "a", "tracks": [{"keys": [[0, 1, 2]]}]})", "tracks/0/keys/0"},
          Bad{R"({"name": "a", "tracks": [{"keys": [[1, 0, 0, 0], [0, 0, 0, 0]]}]})", "ascending"}}) {
        Result<AnimationClip> clip = AnimationClip::FromJson(nlohmann::json::parse(bad.text));
        ASSERT_FALSE(clip.has_value()) << bad.text;
        EXPECT_THAT(clip.error().message, ::testing::HasSubstr(bad.names));
    }
}

}  // namespace
}  // namespace eng
