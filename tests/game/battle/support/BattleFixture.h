// BattleFixture: a level of the real game headless: the shipped tables, the battle scene loaded
// directly, the battle screen opened through UIManager, real physics at 60 Hz, and a player whose
// record says `stage`. A recording platform adapter keeps the reports; the seam observer keeps the
// calls into what is not built yet. Helpers pick toys the way the screen hands them over
// (SetObjectStat) and audit where every dealt toy is. Header only.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/app/Headless.h"
#include "engine/app/Screen.h"
#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessReset.h"
#include "engine/core/Random.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/SceneLoader.h"
#include "engine/storage/PlayerPrefs.h"
#include "game/battle/BattleBase.h"
#include "game/battle/BattleHelper.h"
#include "game/battle/BattleReplay.h"
#include "game/battlefront/BattleComponents.h"
#include "game/battlefront/BattleUI.h"
#include "game/battlefront/UnlockToy.h"
#include "game/gamedata/Configs.h"
#include "game/gamedata/GlobalData.h"
#include "game/gamedata/PlayerData.h"
#include "game/platform/SDKManager.h"
#include "game/shell/EventCenter.h"
#include "game/shell/NotBuiltYet.h"
#include "game/shell/UIManager.h"

namespace game::battle_test {

// The platform adapter as a recorder of reports and recordings.
class RecordingSdk final : public SDKCoreBase {
public:
    // One Report call as it was received. A call made without parameters is stored with an empty
    // list, so a test can search params without first testing an optional.
    struct Sent {
        EventName name;
        ReportParams params;
    };
    // Both vectors are borrowed and must outlive the adapter. In the fixture they are members, so
    // TearDown resets SDKManager before they are destroyed.
    explicit RecordingSdk(std::vector<Sent>* reports, std::vector<std::string>* calls)
        : reports_(reports), calls_(calls) {}
    std::string PlatformName() const override { return "test"; }
    void StartRecord() override { calls_->push_back("StartRecord"); }
    // fmt writes a bool as a word, so a won level is recorded as "StopRecord(true)".
    void StopRecord(bool win) override { calls_->push_back(fmt::format("StopRecord({})", win)); }
    void Vibrate(int ms) override { calls_->push_back(fmt::format("Vibrate({})", ms)); }
    void Report(EventName name, OptionalReportParams params) override {
        reports_->push_back({name, params.value_or(ReportParams{})});
    }

private:
    std::vector<Sent>* reports_;
    std::vector<std::string>* calls_;
};

class BattleFixture : public ::testing::Test {
protected:
    // Call from the test (or a derived SetUp) once the stage is chosen. An endless run opens its
    // own screen (eUIType::BattleEndlessUI) with PlayerData::battleType set to endless.
    void Open(int stage, int restoreCount = 5, eUIType screen = eUIType::BattleUI) {
        ASSERT_TRUE(eng::PlayerPrefs::Open(":memory:"));
        eng::Audio::Init(true);
        eng::Random::Seed(seed_);
        BattleReplay::ForceSeed(seed_);  // The deal follows from the fixture's seed alone.
        ASSERT_TRUE(eng::PhysicsWorld::Get().LoadLayerSettings());
        eng::Physics::SetGravity({0, -9.81f, 0});
        eng::RegisterEngineComponents();
        RegisterBattleComponents();
        Configs::Update();
        PlayerData::serverData() = protocol::RedPacketServerData{};
        PlayerData::serverData()->stage = stage;
        PlayerData::SetRestoreCount(restoreCount);
        if (screen == eUIType::BattleEndlessUI) {
            PlayerData::battleType = BattleType::endless;
        }
        SDKManager::ResetProcessState(std::make_unique<RecordingSdk>(&reports_, &sdkCalls_));
        NotBuiltYet::SetObserver([this](const std::string& call) { seams_.push_back(call); });
        eng::Result<void> loaded = eng::SceneLoader::LoadScene("battle");
        ASSERT_TRUE(loaded) << loaded.error().message;
        ui_ = UIManager::instance()->Show<BattleUI>(screen);
        ASSERT_NE(ui_.Get(), nullptr) << "the battle screen opens through UIManager";
        const bool dealt = app_.StepUntil([] { return GlobalData::InBattle; }, 900);
        if (!dealt) {
            for (const std::string& line : log_.Lines()) {
                ADD_FAILURE() << line;
            }
        }
        ASSERT_TRUE(dealt) << "the pile is dealt and play starts";
        RememberToys();
    }

    void TearDown() override {
        eng::ProcessReset::All();
        eng::PlayerPrefs::Close();
    }

    // Needs a battle to exist. The battle is looked up on each call because a restart builds a new
    // one; don't keep the reference across a restart.
    BattleBase& B() { return *GlobalData::battleInfo; }

    void RememberToys() {
        dealt_.clear();
        if (GlobalData::battleInfo && B().pile.allObjs) {
            dealt_ = *B().pile.allObjs;
        }
    }

    // Toys in the pile (not in the slots), optionally of one kind.
    std::vector<eng::GameObject*> Pile(const std::string& kind = "") {
        std::vector<eng::GameObject*> out;
        if (!B().pile.allObjs) {
            return out;
        }
        for (const auto& ref : *B().pile.allObjs) {
            eng::GameObject* g = ref.Get();
            if (g == nullptr) {
                continue;
            }
            const bool inSlot = std::any_of(B().slots.restoreObjs.begin(), B().slots.restoreObjs.end(),
                                            [g](const auto& r) { return r.Get() == g; });
            if (!inSlot && (kind.empty() || g->Name() == kind)) {
                out.push_back(g);
            }
        }
        return out;
    }
    // The kinds of the pile, in the order of their first toy.
    std::vector<std::string> Kinds() {
        std::vector<std::string> kinds;
        for (eng::GameObject* g : Pile()) {
            if (std::find(kinds.begin(), kinds.end(), g->Name()) == kinds.end()) {
                kinds.push_back(g->Name());
            }
        }
        return kinds;
    }
    void Pick(eng::GameObject* toy) { B().SetObjectStat(toy, true); }
    void PickKind(const std::string& kind, int n = 1) {
        for (int i = 0; i < n; ++i) {
            auto toys = Pile(kind);
            ASSERT_FALSE(toys.empty()) << "no toy of kind " << kind << " left in the pile";
            Pick(toys.front());
        }
    }
    std::vector<std::string> SlotNames() {
        std::vector<std::string> names;
        for (const auto& r : B().slots.restoreObjs) {
            names.push_back(r ? r->Name() : "<gone>");
        }
        return names;
    }
    bool Seam(const std::string& call) const {
        return std::find(seams_.begin(), seams_.end(), call) != seams_.end();
    }
    // The window of that type is open now; for a window not built yet, its opening reached the seam.
    bool Shown(eUIType type) const {
        return UIManager::instance()->GetShowInstance(type) != nullptr ||
               Seam(fmt::format("UIManager::Show({})", ToString(type)));
    }
    // After a win: waits for the toy-unlock window or the summary; when the window shows new toys,
    // lets them appear and taps it away (as a player does) so that the summary opens.
    void TapPastTheToyUnlock(int maxFrames = 600) {
        auto* ui = UIManager::instance();
        // What follows the toys: the summary, or the win's red packet when packets are on.
        const auto next = [ui] {
            return ui->GetShowInstance(eUIType::SettleNormalUI) != nullptr ||
                   ui->GetShowInstance(eUIType::NormalRedPacketUI) != nullptr;
        };
        app_.StepUntil([ui, next] { return ui->GetShowInstance(eUIType::UnlockToy) != nullptr || next(); },
                       maxFrames);
        if (dynamic_cast<UnlockToy*>(ui->GetShowInstance(eUIType::UnlockToy)) != nullptr) {
            app_.StepSeconds(0.5f);
            app_.Tap({eng::Screen::Width() / 2.0f, eng::Screen::Height() / 2.0f});
            app_.StepUntil(next, maxFrames);
        }
    }
    // Steps until the slots hold no merging group and every toy sits in its slot.
    void Settle(int maxFrames = 600) {
        app_.StepUntil([this] { return B().slots.composeIngIDs.empty() && B().slots.composeIDs.empty(); },
                       maxFrames);
    }

    // Every toy dealt is in exactly one state that agrees with the battle's lists, and the toys
    // alive plus those merged and those pulled away make up the whole deal. Empty when all holds.
    std::string AuditToys() {
        std::string problems;
        auto note = [&](const std::string& s) { problems += s + "; "; };
        BattleBase& b = B();
        if (b.pile.ledger.spawned != b.pile.birthObjNums * PlayerData::composeNum) {
            note(fmt::format("dealt {} toys for {} kinds", b.pile.ledger.spawned, b.pile.birthObjNums));
        }
        auto count = [](const std::vector<BattleBase::ToyRef>& list, const eng::GameObject* g) {
            return std::count_if(list.begin(), list.end(), [g](const auto& r) { return r.Get() == g; });
        };
        int alive = 0;
        for (const auto& ref : dealt_) {
            eng::GameObject* g = ref.Get();
            if (g == nullptr || g->IsDestroying()) {
                continue;
            }
            ++alive;
            Toy* toy = g->GetComponent<Toy>();
            if (toy == nullptr) {
                note(g->Name() + " has no Toy");
                continue;
            }
            const auto inAll = b.pile.allObjs ? count(*b.pile.allObjs, g) : 0;
            const auto inSlots = count(b.slots.restoreObjs, g) + count(b.slots.heldAside, g);
            if (inAll > 1 || inSlots > 1) {
                note(g->Name() + " listed twice");
            }
            const bool body = g->GetComponent<eng::Rigidbody>() != nullptr;
            switch (toy->state) {
                case ToyState::Pile:
                case ToyState::Held:
                    if (inAll != 1 || inSlots != 0 || !body) {
                        note(fmt::format("{} in the pile: all {} slots {} body {}", g->Name(), inAll, inSlots,
                                         body));
                    }
                    break;
                case ToyState::Slot: {
                    const bool complete = b.slots.composeIDs.contains(g->Name());
                    if (inSlots != 1 || body || (inAll == 1) == complete) {
                        note(fmt::format("{} in a slot: all {} slots {} body {} complete {}", g->Name(),
                                         inAll, inSlots, body, complete));
                    }
                    break;
                }
                case ToyState::Merging:
                    if (inSlots != 1 || inAll != 0 || !b.slots.composeIngIDs.contains(g->Name())) {
                        note(fmt::format("{} merging: all {} slots {}", g->Name(), inAll, inSlots));
                    }
                    break;
                case ToyState::Pulled:
                    if (inSlots != 0 || inAll != 0) {
                        note(g->Name() + " pulled but still listed");
                    }
                    break;
            }
        }
        if (alive + b.pile.ledger.merged + b.pile.ledger.pulled != b.pile.ledger.spawned) {
            note(fmt::format("{} alive + {} merged + {} pulled != {} dealt", alive, b.pile.ledger.merged,
                             b.pile.ledger.pulled, b.pile.ledger.spawned));
        }
        if (b.pile.allObjs) {
            for (const auto& r : *b.pile.allObjs) {
                if (r && std::none_of(dealt_.begin(), dealt_.end(), [&](const auto& d) { return d == r; })) {
                    note(r->Name() + " listed but never dealt");
                }
            }
        }
        return problems;
    }

    uint32_t seed_ = 20261223;
    // Declared before app_, so it is built first and destroyed last, and can catch what the app
    // logs while starting and stopping.
    eng::LogCapture log_;
    eng::Headless app_;
    eng::ObjRef<BattleUI> ui_;
    std::vector<RecordingSdk::Sent> reports_;
    std::vector<std::string> sdkCalls_;
    std::vector<std::string> seams_;
    std::vector<BattleBase::ToyRef> dealt_;
};

// The value of one report parameter as text ("" when absent).
inline std::string Param(const ReportParams& params, const std::string& key) {
    // The first match wins; an absent key and an empty value look the same to the caller.
    for (const auto& [k, v] : params) {
        if (k == key) {
            return ToText(v);
        }
    }
    return "";
}

}  // namespace game::battle_test
