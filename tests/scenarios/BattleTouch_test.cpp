// The battle screen through the pointer, as a finger plays it: presses, drags and releases at the
// screen point of a toy (its world position through the main camera) go through the event system
// into the battle screen, which picks from the pile, carries, throws or hands the toy to the slots;
// the locks on the slots sell a slot for a rewarded video; the item buttons are read by name.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "engine/app/Screen.h"
#include "engine/app/Settings.h"
#include "engine/core/Layers.h"
#include "engine/net/HttpClient.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/battle/ComposeSkill.h"
#include "game/battle/Layers.h"
#include "game/battlefront/PauseUI.h"
#include "game/gamedata/ItemsManager.h"
#include "game/shell/AudioManager.h"
#include "game/shell/startup/StartupComponents.h"
#include "tests/game/battle/support/BattleFixture.h"
#include "tests/scenarios/support/ToyFinger.h"
#include "tests/support/PhoneScreen.h"

namespace game::battle_test {
namespace {

using eng::GameObject;
using eng::Vec2;
using eng::Vec3;

// The platform adapter of a player who closes every video before its end.
class ClosingEarlySdk final : public SDKCoreBase {
public:
    std::string PlatformName() const override { return "test"; }
    void StartRecord() override {}
    // Answers inside the call and reports no error, so whatever the game does about an unfinished
    // video has happened by the time the tap returns and can be checked without stepping frames.
    void WatchVideo(const std::string& /*type*/, BoolCallback close, VideoErrorCallback /*error*/,
                    bool /*rewardVideo*/) override {
        if (close) {
            close(false);
        }
    }
};

class BattleTouch : public BattleFixture {
protected:
    void SetUp() override {
        // Requests fail at once instead of leaving the machine: the test reads what was sent.
        eng::Settings::Set("serverBaseUrl", "test://brightlake/");
    }

    static eng::Camera& Cam() { return *eng::Camera::Main(); }
    static Vec2 ScreenOf(Vec3 world) { return test::ScreenOf(world); }
    static Vec2 ScreenOf(const GameObject* obj) { return test::ScreenOf(obj); }
    static GameObject* PickAt(Vec2 s) { return test::PickAt(s); }
    GameObject* Reachable(const std::vector<std::string>& preferred) {
        return test::Reachable(B(), preferred);
    }
    std::vector<std::string> OpenGroups() { return test::OpenGroups(B()); }
    // A press at `from`, a drag through `steps` even moves to `to`, the release there.
    void Drag(Vec2 from, Vec2 to, int steps = 8) {
        // The finger is still down at `to` when this returns: each caller sends PointerUp itself
        // and can choose what to check around the release.
        app_.PointerDown(from);
        app_.StepFrames(1);
        for (int i = 1; i <= steps; ++i) {
            // With 8 steps the fourth move is halfway and the eighth has the factor 8/8 = 1, so
            // the last move lands exactly on `to`. A frame after each move lets the screen handle
            // them one by one instead of as a single jump.
            app_.PointerMove(from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps)));
            app_.StepFrames(1);
        }
    }
    // The server requests the game made (logged as it makes them; none leaves this machine).
    std::vector<std::string> Requests() {
        std::vector<std::string> out;
        for (const std::string& line : log_.Lines()) {
            // A line that holds the address but also says "nothing sent" is left out, so that a
            // note about a request that did not go out is not counted as a request.
            if (line.find("test://brightlake/") != std::string::npos &&
                line.find("nothing sent") == std::string::npos) {
                out.push_back(line);
            }
        }
        return out;
    }
    static bool SoundPlayed(const std::string& clip) {
        for (int i = 0; i < AudioManager::kEffectChannels; ++i) {
            eng::AudioSource* channel = AudioManager::sound(i);
            // Looks at the clip a channel holds, not at whether it is still sounding, so a short
            // sound can be found some frames after it was played. Once a later play gives the
            // channel another clip, the earlier one is no longer seen.
            if (channel != nullptr && channel->Clip() != nullptr && channel->Clip()->Name() == clip) {
                return true;
            }
        }
        return false;
    }
    // Effect channels holding the clip: each play takes the next channel of the ring.
    static int SoundCount(const std::string& clip) {
        int n = 0;
        for (int i = 0; i < AudioManager::kEffectChannels; ++i) {
            eng::AudioSource* channel = AudioManager::sound(i);
            // The conditional takes in the whole chain of &&, so an empty channel adds 0. The
            // result cannot exceed the number of channels, and a play whose channel has since been
            // reused is missed; it suits checks for none or one, made soon after the sound.
            n += channel != nullptr && channel->Clip() != nullptr && channel->Clip()->Name() == clip ? 1 : 0;
        }
        return n;
    }
    bool InSlots(const GameObject* g) {
        // Compares object identity, not the name: two toys of one kind are told apart.
        return std::any_of(B().slots.restoreObjs.begin(), B().slots.restoreObjs.end(),
                           [g](const auto& r) { return r.Get() == g; });
    }
    Vec2 ButtonCentre(const std::string& name) {
        eng::Transform* t = ui_->GetTransform()->Find("bottom/root/" + name);
        // A missing button gives the point (0, 0), and a tap there would silently miss. Tests that
        // use this either check first that the button exists or check an effect that a missed tap
        // would not have.
        return t != nullptr ? t->GetGameObject()->GetComponent<eng::RectTransform>()->ScreenCenter() : Vec2{};
    }
};

TEST_F(BattleTouch, ALevelIsWonByTappingToys) {
    Open(3);
    int taps = 0;
    // Rounds spent waiting for toys to rest count as taps too, so the limit of 120 ends the loop
    // even when no toy can ever be reached.
    while (!B().Win() && taps < 120 && GlobalData::InBattle) {
        GameObject* toy = Reachable(OpenGroups());
        if (toy == nullptr) {
            app_.StepFrames(10);  // Toys still moving: let them come to rest.
            ++taps;
            continue;
        }
        // Copied before the tap, because the tap may merge the toy away and its name is still
        // needed for the check below.
        const std::string kind = toy->Name();
        app_.Tap(ScreenOf(toy));
        ++taps;
        // Three outcomes are right: the toy waits in the slots, it was the one that completed its
        // kind and the kind is now being merged, or that merge has already won the battle.
        ASSERT_TRUE(InSlots(toy) || B().slots.composeIDs.contains(kind) || B().Win())
            << "a tap on a toy of kind " << kind << " sends that toy to the slots";
        ASSERT_EQ(ui_->selectObj.Get(), nullptr) << "nothing stays held after a tap";
        Settle();
    }
    // The win and the end of the battle need not fall in the same frame, so up to 300 frames are
    // allowed for the battle to close.
    app_.StepUntil([this] { return !GlobalData::InBattle; }, 300);
    EXPECT_TRUE(B().Win()) << "after " << taps
                           << " taps; slots: " << fmt::format("{}", fmt::join(SlotNames(), " "));
    EXPECT_EQ(B().combo.composeCount, B().pile.birthObjNums);
    EXPECT_TRUE(SoundPlayed("clicktoy")) << "a tap on a toy clicks";
    EXPECT_EQ(AuditToys(), "");
}

TEST_F(BattleTouch, APressHoldsTheToyFrozenAndLargeOnTheDragLayer) {
    Open(5);
    GameObject* toy = Reachable({});
    ASSERT_NE(toy, nullptr);
    // There is no release in this test: everything below, the audit of the toys included, is
    // checked while the finger is still down.
    app_.PointerDown(ScreenOf(toy));
    app_.StepFrames(1);
    ASSERT_EQ(ui_->selectObj.Get(), toy);
    EXPECT_EQ(toy->Layer(), Layers::DragObj());
    EXPECT_FLOAT_EQ(toy->GetTransform()->LocalScale().x, 1.2f);
    const auto* body = toy->GetComponent<eng::Rigidbody>();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->Constraints(), eng::RigidbodyConstraints::FreezePosition);
    EXPECT_EQ(toy->GetComponent<Toy>()->state, ToyState::Held);
    EXPECT_EQ(AuditToys(), "");
}

TEST_F(BattleTouch, ADragReleasedHighThrowsTheToyBackOntoTheTable) {
    Open(5);
    GameObject* toy = Reachable({});
    ASSERT_NE(toy, nullptr);
    // Screen points with y growing upwards: x is the left edge, y the top, z the right and w the
    // bottom. So area.w + 300 is 300 pixels above the lower edge.
    const eng::Vec4 area = ui_->safeRect;
    const Vec2 from = ScreenOf(toy);
    const Vec2 to{(area.x + area.z) / 2, area.w + 300};  // Well above the slot band.
    Drag(from, to);
    app_.PointerUp(to);
    app_.StepFrames(1);
    EXPECT_EQ(ui_->selectObj.Get(), nullptr);
    EXPECT_FALSE(InSlots(toy)) << "thrown, not collected";
    const auto* body = toy->GetComponent<eng::Rigidbody>();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->Constraints(), eng::RigidbodyConstraints::None);
    EXPECT_EQ(toy->Layer(), Layers::SceneObj());
    EXPECT_FALSE(SoundPlayed("clicktoy")) << "only a tap clicks";
    // Flung the way the finger went on screen (table depth follows the screen's up), no faster
    // than a drag vector of 40 allows.
    const Vec3 v = body->Velocity();
    // Both sides are truth values: a drag up the screen must give a positive z, and a drag down or
    // level must not.
    EXPECT_EQ(v.z > 0, to.y > from.y) << v.z;
    // 0.5 times the longest drag vector, 40, is a speed of 20 across the table; the extra 1 is
    // tolerance.
    EXPECT_LE(std::hypot(v.x, v.z), 0.5f * 40 + 1) << v.x << "," << v.z;
    // Time for the toy to land and come to rest, since the position and the Pile state below hold
    // for a settled toy and not for one in flight.
    app_.StepSeconds(3);
    // Back on the table: inside the drag area on screen and resting above the table's surface.
    const Vec2 rest = ScreenOf(toy);
    EXPECT_GE(rest.x, area.x - 20);
    EXPECT_LE(rest.x, area.z + 20);
    EXPECT_LE(rest.y, area.y + 20);
    EXPECT_GE(rest.y, area.w - 20);
    EXPECT_EQ(toy->GetComponent<Toy>()->state, ToyState::Pile);
    EXPECT_EQ(AuditToys(), "");
}

TEST_F(BattleTouch, ADragReleasedLowSendsTheToyToTheSlotsSilently) {
    Open(5);
    GameObject* toy = Reachable({});
    ASSERT_NE(toy, nullptr);
    const eng::Vec4 area = ui_->safeRect;
    // The same drag released 300 pixels above the edge throws the toy, and at 60 it is collected,
    // so the border between the two lies somewhere between these heights.
    const Vec2 to{(area.x + area.z) / 2, area.w + 60};  // Inside the band above the slots.
    Drag(ScreenOf(toy), to);
    app_.PointerUp(to);
    app_.StepFrames(1);
    EXPECT_TRUE(InSlots(toy));
    EXPECT_FALSE(SoundPlayed("clicktoy"));
}

TEST_F(BattleTouch, ADragBeyondTheDragAreaKeepsTheToyAtItsEdge) {
    Open(5);
    GameObject* toy = Reachable({});
    ASSERT_NE(toy, nullptr);
    const eng::Vec4 area = ui_->safeRect;
    struct Case {
        const char* name;
        Vec2 pointer;  // Outside the area.
        Vec2 edge;     // Where the toy must be held.
    };
    // Cases that leave the area on one axis keep the other coordinate at the middle, so just one
    // edge acts on them; the corner case goes past two edges at once.
    const Vec2 mid{(area.x + area.z) / 2, (area.y + area.w) / 2};
    const std::vector<Case> cases = {
        {"past the left edge", {area.x - 200, mid.y}, {area.x, mid.y}},
        {"past the top-right corner", {area.z + 300, area.y + 400}, {area.z, area.y}},
        {"below the bottom edge", {mid.x, area.w - 150}, {mid.x, area.w}},
    };
    // One press serves all the cases: the toy stays held while the pointer goes from one outside
    // point to the next.
    app_.PointerDown(ScreenOf(toy));
    app_.StepFrames(1);
    ASSERT_EQ(ui_->selectObj.Get(), toy);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pointer stays at the point for three frames before the check, so the toy need not
        // reach the edge in the very first one.
        for (int i = 0; i < 3; ++i) {
            app_.PointerMove(c.pointer);
            app_.StepFrames(1);
        }
        const Vec3 expected = BattleHelper::ScreenToWorldPos(c.edge);
        const Vec3 held = toy->GetTransform()->Position();
        EXPECT_NEAR(held.x, expected.x, 0.02f);
        EXPECT_NEAR(held.y, expected.y, 0.02f);
        EXPECT_NEAR(held.z, expected.z, 0.02f);
        // The screen's own record of the drag must hold the edge point and not the raw pointer:
        // for a pointer at area.x - 200 it is area.x.
        EXPECT_NEAR(ui_->predragPos.x, c.edge.x, 0.5f);
        EXPECT_NEAR(ui_->predragPos.y, c.edge.y, 0.5f);
    }
    // The last case must stay the one below the bottom edge, because its pointer is also the
    // release point, and the check that follows expects a release under the area.
    app_.PointerUp(cases.back().pointer);
    app_.StepFrames(1);
    EXPECT_TRUE(InSlots(toy)) << "released under the drag area: to the slots";
}

TEST_F(BattleTouch, TheNearestOfTwoOverlappingToysIsPicked) {
    Open(5);
    const auto kinds = Kinds();
    ASSERT_GE(kinds.size(), 2u);
    const Vec3 forward = Cam().GetTransform()->Forward();
    eng::Transform* birth = B().pile.birthObj->GetTransform();
    // Both orders are played, so a pick that went by the order of the toys in the pile instead of
    // their distance would fail one of the rounds.
    for (int upperFirst = 0; upperFirst < 2; ++upperFirst) {
        SCOPED_TRACE(upperFirst != 0 ? "the first toy on top" : "the second toy on top");
        // Looked up again in each round, because the release at the end of the first may have sent
        // the upper toy to the slots.
        GameObject* a = Pile(kinds[0]).front();
        GameObject* b = Pile(kinds[1]).front();
        GameObject* upper = upperFirst != 0 ? a : b;
        GameObject* lower = upperFirst != 0 ? b : a;
        // Both over the pile, one 1.5 units nearer the camera, on the same camera ray.
        const Vec3 base = birth->Position() - forward * 3.0f;
        lower->GetTransform()->SetPosition(base);
        // The lower toy is 3 units from the birth point towards the camera and the upper one 4.5.
        // Moving along the camera's forward direction keeps both under one screen point, as
        // picking rays run parallel to that direction.
        upper->GetTransform()->SetPosition(base - forward * 1.5f);
        // The positions were set by hand, so physics must take them over before the press casts
        // its ray. No frame is stepped in between, or the toys would begin to fall.
        eng::Physics::SyncTransforms();
        app_.PointerDown(ScreenOf(base));
        app_.StepFrames(1);
        EXPECT_EQ(ui_->selectObj.Get(), upper)
            << "picked " << (ui_->selectObj ? ui_->selectObj->Name() : "nothing");
        app_.PointerUp(ScreenOf(base));
        app_.StepFrames(1);
        Settle();
    }
}

// Where a toy has sunk into the table, its top just under the table's top, a player sees only
// table there: a press on it takes nothing. The same toy resting on the table there is taken.
TEST_F(BattleTouch, APressOnTheTableTakesNoToySunkBelowItsTop) {
    Open(5);
    GameObject* toy = Pile().front();
    // With the toy upright, half a box's height is its reach along the world's y axis, which the
    // measurement below depends on.
    toy->GetTransform()->SetRotation(eng::Quat::Identity());
    // How far the toy's boxes reach above its pivot.
    float top = -1e9f;
    for (const auto* box : toy->GetComponentsInChildren<eng::BoxCollider>()) {
        const eng::Transform* t = box->GetTransform();
        // A box centred 0.2 above the pivot with a scaled height of 0.6 reaches 0.2 + 0.3 = 0.5.
        // The largest such value over the boxes is the toy's top.
        top = std::max(top, t->TransformPoint(box->Center()).y + 0.5f * box->Size().y * t->LossyScale().y -
                                toy->GetTransform()->Position().y);
    }
    auto* body = toy->GetComponent<eng::Rigidbody>();
    ASSERT_NE(body, nullptr);
    const auto onRay = [](Vec2 s, uint32_t mask) {
        const Vec3 p = Cam().ScreenToWorldPoint({s.x, s.y, 0});
        return eng::Physics::RaycastAll(p, Cam().GetTransform()->Forward(), 255, mask);
    };
    const auto isToy = [toy](const GameObject* g) {
        // The colliders may sit on the toy itself or on its direct children, and a hit on either
        // counts as the toy.
        return g != nullptr && (g == toy || g->GetTransform()->Parent() == toy->GetTransform());
    };
    const auto placeAt = [&](Vec3 spot, float pivotY) {
        toy->GetTransform()->SetPosition({spot.x, pivotY, spot.z});
        // Keeps the toy where it was put through the frames that follow; otherwise gravity or the
        // contact with the table would move it off the height under test.
        body->SetConstraints(eng::RigidbodyConstraints::FreezeAll);
        eng::Physics::SyncTransforms();
    };
    // A spot of the table away from the pile, where the camera's ray through the toy (held up
    // there) meets the toy and then the table, nothing else.
    const auto aloneOverTable = [&] {
        // The hits are read from the camera outwards. Reaching the ground before anything foreign
        // means the spot is bare; a ray that meets another object first, or no ground at all,
        // rules it out.
        for (const eng::RaycastHit& hit :
             onRay(ScreenOf(toy), Layers::SceneObjMask() | Layers::GroundMask())) {
            if (hit.gameObject && hit.gameObject->Layer() == Layers::Ground()) {
                // The ray alone is not enough: the picking helper must also choose this toy at
                // that point, so that the later case of the resting toy can succeed.
                return test::PickAt(ScreenOf(toy)) == toy;
            }
            if (!isToy(hit.gameObject.Get())) {
                return false;
            }
        }
        return false;
    };
    std::optional<Vec3> spot;
    for (float z : {4.0f, -2.4f, 3.0f}) {
        for (float x : {-2.6f, 2.6f, 0.0f}) {
            // Nine spots are tried and the first that fits is kept; after that the remaining
            // rounds do nothing.
            if (!spot) {
                // A pivot at 1 - top puts the toy's highest point at y = 1, clear of the table
                // whose top is at 0.
                placeAt({x, 0, z}, 1.0f - top);
                spot = aloneOverTable() ? std::optional<Vec3>(Vec3{x, 0, z}) : std::nullopt;
            }
        }
    }
    ASSERT_TRUE(spot) << "a bare spot of the table";
    struct Case {
        const char* name;
        float topY;  // Of the toy's highest box; the table's top is at 0.
        bool taken;
    };
    // The sunk case must come first: it leaves the toy in the pile, while the second one sends it
    // to the slots.
    const Case cases[] = {{"sunk below the table's top", -0.05f, false},
                          {"resting on the table", 0.9f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With a top of 0.5, the sunk case puts the pivot at -0.55 and the resting case at 0.4.
        placeAt(*spot, c.topY - top);
        const Vec2 point = ScreenOf(toy);
        const auto toys = onRay(point, Layers::SceneObjMask());
        // Without this the sunk case could pass for the wrong reason, with the press simply
        // missing the toy.
        ASSERT_TRUE(!toys.empty() && isToy(toys.front().gameObject.Get())) << "the toy is on the press's ray";
        app_.PointerDown(point);
        app_.StepFrames(1);
        EXPECT_EQ(ui_->selectObj.Get() == toy, c.taken);
        // Undone before the release, so that the freeze set by this test does not stay on the toy
        // once the battle handles it again.
        body->SetConstraints(eng::RigidbodyConstraints::None);
        app_.PointerUp(point);
        app_.StepFrames(1);
        // A press and release at one point is a tap, so a toy that was taken ends in the slots,
        // and one that was not stays out of them.
        EXPECT_EQ(InSlots(toy), c.taken);
        EXPECT_EQ(AuditToys(), "");
    }
}

TEST_F(BattleTouch, ANewPlayerSeesFiveSlotsAndTwoLocksAndBuysOneWithAVideo) {
    Open(5, /*restoreCount=*/1);  // A new player's stored value: read as the least, 5.
    ASSERT_EQ(PlayerData::RestoreCount(), 5);
    ASSERT_EQ(ui_->locks.size(), 2u);
    for (size_t i = 0; i < ui_->locks.size(); ++i) {
        // Slots are counted from 0 and the first five are open, so the locks stand on indices 5
        // and 6, which the message calls slots 6 and 7.
        const Vec3 slot = B().slots.restoreStartPos + B().slots.restoreOffPos * static_cast<float>(5 + i);
        const Vec3 at = ui_->locks[i]->GetTransform()->Position();
        EXPECT_NEAR(at.x, slot.x, 0.01f) << "lock " << i << " on slot " << 6 + i;
    }
    // A player who closes the video early keeps the locks.
    SDKManager::ResetProcessState(std::make_unique<ClosingEarlySdk>());
    app_.Tap(ScreenOf(ui_->locks[0].Get()));
    EXPECT_EQ(PlayerData::RestoreCount(), 5);
    EXPECT_EQ(ui_->locks.size(), 2u);
    EXPECT_TRUE(Requests().empty());

    // Puts back the recording adapter, under which the same tap on the same lock earns the slot.
    // The difference between the two taps is thus the outcome of the video alone.
    SDKManager::ResetProcessState(std::make_unique<RecordingSdk>(&reports_, &sdkCalls_));
    app_.Tap(ScreenOf(ui_->locks[0].Get()));
    EXPECT_EQ(PlayerData::RestoreCount(), 6);
    ASSERT_EQ(ui_->locks.size(), 1u);
    const auto sent = Requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find("&type=9&from=4"), std::string::npos)
        << sent[0] << ": the unlock video is counted";
    EXPECT_EQ(ui_->selectObj.Get(), nullptr) << "a lock is never held";

    // Five toys of five kinds no longer fill the slots.
    const auto kinds = Kinds();
    ASSERT_GE(kinds.size(), 5u);
    // Five different kinds cannot merge, so each toy keeps a slot of its own and five slots would
    // now be full.
    for (size_t i = 0; i < 5; ++i) {
        PickKind(kinds[i]);
    }
    app_.StepFrames(2);
    EXPECT_TRUE(GlobalData::InBattle) << "five toys in six slots: play goes on";

    app_.Tap(ScreenOf(ui_->locks[0].Get()));
    EXPECT_EQ(PlayerData::RestoreCount(), 7);
    EXPECT_TRUE(ui_->locks.empty()) << "seven open slots: no lock";
}

TEST_F(BattleTouch, ItemButtonsAreReadByNameAndOnlyTheBattlesItemsCount) {
    Open(5);
    const int items = static_cast<int>(B().items.UseItemsID.size());
    ASSERT_GT(items, 0);
    eng::Transform* buttons = ui_->GetTransform()->Find("bottom/root");
    ASSERT_NE(buttons, nullptr);
    for (int n = 1; n <= buttons->ChildCount(); ++n) {
        // Buttons are named from btn1 without gaps, and a template that breaks this fails here.
        // Those numbered above the battle's item count must be hidden.
        eng::Transform* b = buttons->Find("btn" + std::to_string(n));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->GetGameObject()->ActiveSelf(), n <= items) << "btn" << n;
    }
    EXPECT_EQ(static_cast<int>(ui_->btnTexts.size()), items);

    std::vector<std::string> messages;
    auto heard = EventCenter::ShowMessage.Subscribe([&](const std::string& m) { messages.push_back(m); });
    // A use clicks and goes to the battle (which owns what the item does).
    app_.Tap(ButtonCentre("btn1"));
    EXPECT_EQ(SoundCount("click"), 1) << "the first button is used";
    EXPECT_TRUE(messages.empty());

    // btn1 stands for index 0 in the item lists. Setting its use count equal to its maximum makes
    // the next tap the one that is refused.
    B().items.UseItemCount[0] = B().items.UseItemMax[0];
    app_.Tap(ButtonCentre("btn1"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "本场战斗使用已达上限");
    EXPECT_EQ(SoundCount("click"), 1) << "at its limit the button uses nothing";

    // A button beyond the battle's items (a battle of three under a template of five) uses nothing.
    B().items.UseItemsID.resize(3);
    B().items.UseItemCount.resize(3);
    B().items.UseItemMax.resize(3);
    messages.clear();
    app_.Tap(ButtonCentre("btn4"));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(SoundCount("click"), 1) << "btn4 of a three-item battle uses nothing";
}

TEST_F(BattleTouch, ItemBadgesShowTheOwnedCountAndTheVideoMarkAtNone) {
    Open(5);
    const std::vector<int>& ids = B().items.UseItemsID;
    // The list's size stands for "not found": if no item has the freeze effect, the check after
    // the loop fails before the value is used as an index.
    size_t freeze = ids.size();
    for (size_t i = 0; i < ids.size(); ++i) {
        const auto row = Configs::item().find(ids[i]);
        if (row != Configs::item().end() && row->second.effect == static_cast<int>(ComposeSkill::freeze)) {
            freeze = i;
        }
    }
    ASSERT_LT(freeze, ids.size()) << "level 5 offers the freeze";
    const std::string button = "btn" + std::to_string(freeze + 1);
    auto badge = [&](const std::string& name) {
        eng::Transform* num = ui_->GetTransform()->Find("bottom/root/" + name + "/num");
        // A lambda that returns a value cannot use ASSERT, so a missing badge is recorded here and
        // the lines below guard against null themselves.
        EXPECT_NE(num, nullptr);
        const std::string count =
            num != nullptr ? num->Find("count")->GetGameObject()->GetComponent<eng::Text>()->text : "";
        const bool video = num != nullptr && num->Find("video")->GetGameObject()->ActiveSelf();
        // Puts the number and the video mark into one string, so each comparison checks both: "2"
        // means two owned and no mark, "[video]" means the mark with an empty count.
        return fmt::format("{}{}", count, video ? "[video]" : "");
    };
    EXPECT_EQ(badge(button), "[video]") << "a new player owns no items: a use asks for a video";

    ItemsManager::SetItem(ids[freeze], 2);
    app_.StepFrames(1);
    EXPECT_EQ(badge(button), "2");
    app_.Tap(ButtonCentre(button));
    app_.StepFrames(2);
    EXPECT_EQ(ItemsManager::GetItemNum(ids[freeze]), 1) << "the tap used one";
    EXPECT_EQ(badge(button), "1") << "the badge follows the use";
    ASSERT_TRUE(ItemsManager::SubItem(ids[freeze], 1));
    app_.StepFrames(1);
    EXPECT_EQ(badge(button), "[video]") << "the last one used";
    // The count is 0 at this point, so adding 3 must show "3" and take the video mark away.
    ItemsManager::AddItem(ids[freeze], 3);
    app_.StepFrames(1);
    EXPECT_EQ(badge(button), "3") << "a purchase shows at once";
    // The other items were not touched, so a change to one item must not have reached their
    // badges.
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i != freeze) {
            EXPECT_EQ(badge("btn" + std::to_string(i + 1)), "[video]") << "item " << ids[i];
        }
    }
}

TEST_F(BattleTouch, TheTopBarShowsTheLevelApartFromTheGoldAndEndsWhereTheTableBegins) {
    Open(5);
    auto rectOf = [&](const std::string& path) {
        eng::Transform* t = ui_->GetTransform()->Find(path);
        EXPECT_NE(t, nullptr) << path;
        std::array<Vec2, 4> c{};
        if (t != nullptr) {
            // Corners 0 and 2 are opposite each other, so the smaller and larger coordinates of
            // the two give left, bottom, right and top, in that order. A path that is not found
            // fails the check above and yields a rectangle of zeros.
            t->GetGameObject()->GetComponent<eng::RectTransform>()->GetWorldCorners(c.data());
        }
        return std::array<float, 4>{std::min(c[0].x, c[2].x), std::min(c[0].y, c[2].y),
                                    std::max(c[0].x, c[2].x), std::max(c[0].y, c[2].y)};
    };
    ASSERT_NE(ui_->stage.Get(), nullptr);
    EXPECT_EQ(ui_->stage->text, "5G");
    const auto level = rectOf("top/stage");
    const auto gold = rectOf("top/gold");
    // Two rectangles are apart when one ends before the other begins on at least one axis, which
    // gives four ways to pass.
    const bool apart = level[2] < gold[0] || gold[2] < level[0] || level[3] < gold[1] || gold[3] < level[1];
    EXPECT_TRUE(apart) << "the level label keeps clear of the gold counter";
    EXPECT_LT(level[2], static_cast<float>(eng::Screen::Width()) / 3)
        << "the level sits at the left, by the pause button";

    // The table begins at the far edge of its top rim board.
    GameObject* rim = GameObject::Find("battle/rimTop");
    ASSERT_NE(rim, nullptr);
    const Vec3 pos = rim->GetTransform()->Position();
    const Vec3 size = rim->GetTransform()->LossyScale();
    // The far edge is half the board's depth beyond its centre, taken at the height of the board,
    // because a higher point shows at a different place on the screen.
    const float tableTop = ScreenOf(Vec3{0, size.y, pos.z + size.z / 2}).y;
    const auto header = rectOf("top");
    // Index 1 is the bottom of the header's band; it may reach 2 pixels below the far edge of the
    // table.
    EXPECT_GE(header[1], tableTop - 2) << "the header's band does not lie over the table";
    EXPECT_LE(header[1], level[1]) << "the header holds the level label";
}

TEST_F(BattleTouch, OutsideABattleAPressHoldsNothing) {
    Open(5);
    GameObject* toy = Reachable({});
    ASSERT_NE(toy, nullptr);
    // Switched off after the toy was chosen, so the tap goes to a toy that could be reached and
    // the refusal comes from the battle being over.
    GlobalData::InBattle = false;
    app_.Tap(ScreenOf(toy));
    EXPECT_EQ(ui_->selectObj.Get(), nullptr);
    EXPECT_FALSE(InSlots(toy));
}

TEST_F(BattleTouch, ThePauseDialogStopsTheClockAndRestartsTheSameLevel) {
    Open(5, /*restoreCount=*/6);
    eng::Transform* pause = ui_->GetTransform()->Find("top/PauseButton");
    ASSERT_NE(pause, nullptr);
    ASSERT_TRUE(pause->GetGameObject()->ActiveInHierarchy()) << "shown above level 1";
    // Kept for the checks after the restart, which compare the new battle with this one and still
    // read the level id from it.
    const auto first = GlobalData::battleInfo;
    app_.Tap(pause->GetGameObject()->GetComponent<eng::RectTransform>()->ScreenCenter());
    auto* dialog = dynamic_cast<PauseUI*>(UIManager::instance()->GetShowInstance(eUIType::PauseUI));
    ASSERT_NE(dialog, nullptr) << "the pause button opens the dialog";
    EXPECT_TRUE(GlobalData::isPaused);
    ASSERT_NE(dialog->title.Get(), nullptr);
    EXPECT_EQ(dialog->title->text, "关卡 - 5");
    const float clock = B().clock.time;
    app_.StepSeconds(1);
    EXPECT_FLOAT_EQ(B().clock.time, clock) << "the clock stands while paused";

    auto tapButton = [&](const eng::ObjRef<eng::Button>& b) {
        // A failed ASSERT leaves this lambda and not the test, so the failure is recorded but the
        // steps after the call still run.
        ASSERT_NE(b.Get(), nullptr);
        app_.Tap(b->GetGameObject()->GetComponent<eng::RectTransform>()->ScreenCenter());
    };
    tapButton(dialog->ContinueButton);
    EXPECT_FALSE(GlobalData::isPaused);
    app_.StepSeconds(1);
    EXPECT_LT(B().clock.time, clock) << "the clock runs again";

    // The dialog is opened a second time below. Waiting until the closed one is gone makes sure
    // that the next lookup finds the new dialog and not the old.
    app_.StepUntil([] { return UIManager::instance()->GetShowInstance(eUIType::PauseUI) == nullptr; }, 120);
    app_.Tap(pause->GetGameObject()->GetComponent<eng::RectTransform>()->ScreenCenter());
    dialog = dynamic_cast<PauseUI*>(UIManager::instance()->GetShowInstance(eUIType::PauseUI));
    ASSERT_NE(dialog, nullptr);
    app_.StepSeconds(0.5f);
    tapButton(dialog->RestartButton);
    EXPECT_FALSE(GlobalData::isPaused);
    ASSERT_NE(GlobalData::battleInfo, nullptr);
    EXPECT_NE(GlobalData::battleInfo, first) << "a fresh battle";
    EXPECT_EQ(B().stageCfg.id, first->stageCfg.id) << "of the same level";
    // The battle was opened with 6 slots out of 7, so one lock must remain after the restart.
    EXPECT_EQ(ui_->locks.size(), 1u) << "with the same slots";
    ASSERT_TRUE(app_.StepUntil([] { return GlobalData::InBattle; }, 900)) << "dealt again";
    // Leaving a level through the dialog is reported as a completed level with the parameter
    // restart set to "1"; the test of the Home button expects the same.
    const bool reported = std::any_of(reports_.begin(), reports_.end(), [](const RecordingSdk::Sent& r) {
        return r.name == EventName::level_complete && Param(r.params, "restart") == "1";
    });
    EXPECT_TRUE(reported) << "the restart ends the level's report";
}

TEST_F(BattleTouch, LevelOneHasNoPauseButton) {
    Open(1);
    eng::Transform* pause = ui_->GetTransform()->Find("top/PauseButton");
    // The button exists in the hierarchy and is merely switched off, so the test looks for it
    // first and then checks that it is not shown.
    ASSERT_NE(pause, nullptr);
    EXPECT_FALSE(pause->GetGameObject()->ActiveInHierarchy());
}

// The pause dialog as the GL renderer draws it over the battle, for a person to look at
// (<build>/artifacts/battle-pause.png); the check makes sure the panel is drawn, not blank.
class BattleTouchDrawn : public BattleTouch {
protected:
    void SetUp() override {
        // The battle fixture is set up first and the screen after it. If the screen cannot be
        // opened, the failed ASSERT keeps the test body from running.
        BattleTouch::SetUp();
        screen_ = eng::test::OpenPhoneScreen();
        ASSERT_TRUE(screen_.Ready()) << screen_.error;
    }
    void TearDown() override {
        // The battle comes down while the screen is still there, and the screen is let go last.
        BattleTouch::TearDown();
        screen_ = {};
    }
    eng::test::PhoneScreen screen_;
};

TEST_F(BattleTouchDrawn, ThePauseDialogIsDrawnOverTheBattle) {
    Open(5);
    app_.StepSeconds(1);
    // The same view without the dialog, against which the dimming is measured at the end of the
    // test.
    const eng::CapturedImage before = screen_.Shoot("battle-before-pause.png");
    ASSERT_GT(before.width, 0);
    eng::Transform* pause = ui_->GetTransform()->Find("top/PauseButton");
    ASSERT_NE(pause, nullptr);
    app_.Tap(pause->GetGameObject()->GetComponent<eng::RectTransform>()->ScreenCenter());
    app_.StepSeconds(1);
    ASSERT_NE(UIManager::instance()->GetShowInstance(eUIType::PauseUI), nullptr);
    const eng::CapturedImage img = screen_.Shoot("battle-pause.png");
    ASSERT_GT(img.width, 0);
    // The dialog's white panel fills the middle of the screen.
    int white = 0, seen = 0;
    // Samples every fourth pixel in both directions, over the rows from 30% to 70% of the height
    // and the columns from 20% to 80% of the width.
    for (int y = img.height * 3 / 10; y < img.height * 7 / 10; y += 4) {
        for (int x = img.width / 5; x < img.width * 4 / 5; x += 4) {
            // Four bytes per pixel, row after row. The cast comes before the multiplication so
            // that the index is computed in size_t.
            const uint8_t* p = &img.rgba[(static_cast<size_t>(y) * img.width + x) * 4];
            // The three channels add up to 765 at most, so 240 + 235 + 230 = 705 still counts as
            // near-white.
            white += p[0] + p[1] + p[2] > 700 ? 1 : 0;
            ++seen;
        }
    }
    // More than a third of the samples must be near-white, which leaves room for the title and the
    // buttons on the panel.
    EXPECT_GT(white * 3, seen) << white << " of " << seen << " near-white";
    // The half-transparent backdrop dims the table between the top bar and the panel to about
    // half its brightness; it must not hide it.
    ASSERT_EQ(before.width, img.width);
    for (int x : {150, 375, 600}) {
        const size_t at = (static_cast<size_t>(260) * img.width + x) * 4;
        for (int c = 0; c < 3; ++c) {
            const int lit = before.rgba[at + c], dimmed = img.rgba[at + c];
            // The table must be bright before the dialog opens: with a dark starting value, half
            // of it would be near black and a hidden table would pass too.
            EXPECT_GT(lit, 120) << "the bare table at x " << x << " before the dialog, channel " << c;
            // A channel at 200 must fall to 100, give or take 33. One that stays at 200 is not
            // dimmed, and one near 0 is hidden; both fail.
            EXPECT_NEAR(dimmed, lit / 2, lit / 6)
                << "the table at x " << x << " under the backdrop, channel " << c << " (" << lit << " lit)";
        }
    }
}

TEST_F(BattleTouch, TheClockTurnsRedOnceWithOneWarningAt30Seconds) {
    Open(5);
    ASSERT_NE(ui_->timeTxt.Get(), nullptr);
    // The clock is set directly instead of playing up to this moment. One frame takes only a
    // fraction of a second, so the time is still above 30 when the colour is read.
    B().clock.time = 31;
    app_.StepFrames(1);
    EXPECT_GT(ui_->timeTxt->color.g, 0.5f) << "white with 31 s left";
    EXPECT_EQ(SoundCount("timeout"), 0);
    B().clock.time = 30;
    app_.StepFrames(1);
    // Green tells the colours apart: it is high in white and low in red, while the red channel is
    // high in both.
    EXPECT_LT(ui_->timeTxt->color.g, 0.5f) << "red at 30 s";
    // For two more seconds each frame finds the time below 30, so a warning tied to the time alone
    // would sound again and take up further channels.
    app_.StepSeconds(2);
    EXPECT_EQ(SoundCount("timeout"), 1) << "the warning sounds once";
}

TEST_F(BattleTouch, HomeFromThePauseDialogReportsTheLevelAndLeavesForTheMenu) {
    // Must come before the Home button is tapped, because that tap leads to the main scene being
    // loaded.
    RegisterStartupComponents();  // The main scene names the start-up flow's components.
    Open(5);
    eng::Transform* pause = ui_->GetTransform()->Find("top/PauseButton");
    ASSERT_NE(pause, nullptr);
    app_.Tap(pause->GetGameObject()->GetComponent<eng::RectTransform>()->ScreenCenter());
    auto* dialog = dynamic_cast<PauseUI*>(UIManager::instance()->GetShowInstance(eUIType::PauseUI));
    ASSERT_NE(dialog, nullptr);
    // Gives the dialog half a second to finish opening before its button is looked up and tapped.
    app_.StepSeconds(0.5f);
    ASSERT_NE(dialog->HomeButton.Get(), nullptr);
    app_.Tap(dialog->HomeButton->GetGameObject()->GetComponent<eng::RectTransform>()->ScreenCenter());
    EXPECT_FALSE(GlobalData::isPaused);
    const bool reported = std::any_of(reports_.begin(), reports_.end(), [](const RecordingSdk::Sent& r) {
        return r.name == EventName::level_complete && Param(r.params, "restart") == "1";
    });
    EXPECT_TRUE(reported);
    // The scene changes some frames after the tap, so the test steps until the main scene is
    // active, for 300 frames at most.
    EXPECT_TRUE(app_.StepUntil([] { return eng::SceneLoader::ActiveSceneName() == "main"; }, 300))
        << eng::SceneLoader::ActiveSceneName();
}

}  // namespace
}  // namespace game::battle_test
