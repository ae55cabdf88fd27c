// BattleLevel: the battle benchmarks' level. N toys (N / 3 kinds) dealt by the battle on the real
// battle scene (or the endless screen's first wave) and settled, with the start state saved so that
// each iteration restores it, and a recorded script of picks (a pick every kPickEvery frames, kind
// after kind). Shared by battle_bench and sim_bench, so that both time the very same frames. One
// per program.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "engine/app/Headless.h"
#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Routine.h"
#include "engine/core/Tween.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/Resources.h"
#include "engine/resources/SceneLoader.h"
#include "engine/resources/Template.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/ui/Canvas.h"
#include "game/battle/BattleBase.h"
#include "game/battle/BattleHelper.h"
#include "game/battle/EndlessBattle.h"
#include "game/battle/Layers.h"
#include "game/battlefront/BattleComponents.h"
#include "game/battlefront/BattleUI.h"
#include "game/gamedata/Configs.h"
#include "game/gamedata/GlobalData.h"
#include "game/gamedata/PlayerData.h"
#include "game/platform/SDKManager.h"
#include "game/shell/NotBuiltYet.h"
#include "game/shell/UIManager.h"

namespace bench {

using namespace game;

constexpr int kFrames = 120;   // Two seconds of play per iteration.
constexpr int kPickEvery = 4;  // Frames between picks: 30 picks, ten merges.
constexpr int kSettleFrames = 360;
// Fixed: the restore (excluded from the timing) costs far more than the timed frames, and
// Google Benchmark would otherwise run thousands of them for the fast StepFrame case.
constexpr int kIterations = 20;

class QuietSdk final : public SDKCoreBase {
public:
    std::string PlatformName() const override { return "bench"; }
    void StartRecord() override {}
    void StopRecord(bool) override {}
    void Vibrate(int) override {}
    void Report(EventName, OptionalReportParams) override {}
};

struct SavedToy {
    std::shared_ptr<const eng::Template> tmpl;
    std::string name;
    eng::Vec3 position;
    eng::Quat rotation;
    std::vector<eng::Vec3> childScales;
};

// Replaces field `index` (from 0, '&'-separated) of the first row of a section of Configs/base.
inline void SetBaseField(std::string& text, const char* section, int index, int value) {
    const size_t at = text.find(std::string("\n") + section);
    const size_t row = text.find("\n1&", at);
    size_t begin = row + 1;
    for (int i = 0; i < index; ++i) {
        begin = text.find('&', begin) + 1;
    }
    const size_t end = text.find_first_of("&\n", begin);
    text.replace(begin, end - begin, std::to_string(value));
}

// One level of N toys on the battle screen, settled, with its start state saved. Endless: the
// endless screen at level 15, its first wave N / 3 kinds with maxToy N / 3.
class Level {
public:
    explicit Level(int toys, bool endless = false) {
        eng::Log::SetMinLevel(eng::LogLevel::Warn);
        (void)eng::PlayerPrefs::Open(":memory:");
        eng::Audio::Init(true);
        eng::Random::Seed(7);
        (void)eng::PhysicsWorld::Get().LoadLayerSettings();
        eng::Physics::SetGravity({0, -9.81f, 0});
        eng::RegisterEngineComponents();
        RegisterBattleComponents();
        // Stage 1 dealt from every toy group: N / 3 kinds, sized to fit the table, time to spare.
        std::string text = eng::Resources::LoadText("Configs/base").value();
        const size_t section = text.find("\nstage");
        const size_t row = text.find("\n1&", section);
        const size_t end = text.find('\n', row + 1);
        text.replace(
            row, end - row,
            fmt::format(
                "\n1&0&0&1&{}&0|1&1|2|3|4|5|6|7|8|9|99&999&100&3001|3002|3003|3004|3005&3|1|2|1|1&2&85",
                toys / 3));
        if (endless) {
            SetBaseField(text, "endless", 4, toys / 3);   // toyNumber
            SetBaseField(text, "endless", 10, toys / 3);  // maxToy
        }
        eng::Resources::RegisterText("Configs/base", text);
        Configs::Update();
        PlayerData::ResetProcessState();
        PlayerData::serverData() = protocol::RedPacketServerData{};
        PlayerData::serverData()->stage = endless ? 15 : 1;
        if (endless) {
            PlayerData::battleType = BattleType::endless;
        }
        PlayerData::SetRestoreCount(7);
        SDKManager::ResetProcessState(std::make_unique<QuietSdk>());
        NotBuiltYet::SetObserver([](const std::string&) {});
        (void)eng::SceneLoader::LoadScene("battle");
        ui = UIManager::instance()->Show<BattleUI>(endless ? eUIType::BattleEndlessUI : eUIType::BattleUI);
        app.StepUntil([] { return GlobalData::InBattle; }, 1200);
        if (auto* run = dynamic_cast<EndlessBattle*>(GlobalData::battleInfo.get())) {
            app.StepUntil([run] { return !run->creating; }, 1200);  // The whole wave is on the table.
        }
        app.StepFrames(kSettleFrames);
        Battle().clock.time = 999;
        for (const auto& ref : *Battle().pile.allObjs) {
            eng::GameObject* g = ref.Get();
            SavedToy s;
            s.tmpl = eng::LoadTemplate("items/" + g->Name()).value();
            s.name = g->Name();
            s.position = g->GetTransform()->Position();
            s.rotation = g->GetTransform()->Rotation();
            for (int i = 0; i < g->GetTransform()->ChildCount(); ++i) {
                s.childScales.push_back(g->GetTransform()->GetChild(i)->LocalScale());
            }
            saved.push_back(std::move(s));
        }
        // The script: kind after kind, in the order of their first toy in the pile.
        for (const SavedToy& s : saved) {
            if (std::find(order.begin(), order.end(), s.name) == order.end()) {
                order.push_back(s.name);
            }
        }
    }
    ~Level() {
        eng::Resources::UnregisterText("Configs/base");
        Configs::Update();
        NotBuiltYet::SetObserver({});
    }

    BattleBase& Battle() { return *GlobalData::battleInfo; }

    // Back to the saved start: every toy made anew at its pose, the battle's lists and counters reset.
    void Restore() {
        BattleBase& b = Battle();
        b.Clear();
        eng::World::Get().EndOfFrame();
        eng::GameObject* root = eng::GameObject::Create("birthroot");
        b.pile.birthroot = root;
        std::vector<BattleBase::ToyRef> toys;
        for (const SavedToy& s : saved) {
            eng::GameObject* g = eng::Instantiate(*s.tmpl, root->GetTransform()).value();
            g->SetName(s.name);
            g->GetTransform()->SetPosition(s.position);
            g->GetTransform()->SetRotation(s.rotation);
            for (int i = 0; i < g->GetTransform()->ChildCount() && i < static_cast<int>(s.childScales.size());
                 ++i) {
                g->GetTransform()->GetChild(i)->SetLocalScale(s.childScales[static_cast<size_t>(i)]);
            }
            auto* body = g->GetComponent<eng::Rigidbody>();
            if (body == nullptr) {
                body = g->AddComponent<eng::Rigidbody>();
            }
            body->SetMass(10);
            body->SetDrag(1);
            BattleHelper::ChangeLayer(g, Layers::SceneObj());
            g->AddComponent<Toy>()->id = std::stoi(s.name);
            toys.emplace_back(g);
        }
        b.pile.allObjs = std::move(toys);
        b.pile.ledger = {};
        b.pile.ledger.spawned = static_cast<int>(saved.size());
        b.slots.restoreObjs.clear();
        b.slots.composeIDs.clear();
        b.slots.composeIngIDs.clear();
        b.slots.composeEffects.clear();
        b.combo.comboCount = 0;
        b.combo.comboProgress = 0;
        b.earned.gold = 0;
        b.clock.time = 999;
        b.pile.birthObj = eng::GameObject::Find("battle")->GetTransform()->Find("birth")->GetGameObject();
        GlobalData::InBattle = true;
        next = 0;
    }

    // The script's pick for frame f, if any.
    void PickAt(int f) {
        if (f % kPickEvery != 0) {
            return;
        }
        const std::string& kind = order[static_cast<size_t>(next / 3) % order.size()];
        ++next;
        for (const auto& ref : *Battle().pile.allObjs) {
            eng::GameObject* g = ref.Get();
            if (g != nullptr && g->Name() == kind &&
                std::none_of(Battle().slots.restoreObjs.begin(), Battle().slots.restoreObjs.end(),
                             [g](const auto& r) { return r.Get() == g; })) {
                Battle().SetObjectStat(g, true);
                return;
            }
        }
    }

    eng::Headless app;
    eng::ObjRef<BattleUI> ui;
    std::vector<SavedToy> saved;
    std::vector<std::string> order;
    int next = 0;
};

inline std::unique_ptr<Level>& LevelSlot() {
    static std::unique_ptr<Level> level;
    return level;
}

inline Level& TheLevel(int toys, bool endless = false) {
    std::unique_ptr<Level>& level = LevelSlot();
    static int made = 0;
    static bool madeEndless = false;
    if (!level || made != toys || madeEndless != endless) {
        level.reset();
        level = std::make_unique<Level>(toys, endless);
        made = toys;
        madeEndless = endless;
    }
    return *level;
}

// The recorded script played through whole frames of the app (physics, the battle, the screen):
// the cost the other battle cases and the simulator's bot are set beside.
inline void StepScriptedFrames(benchmark::State& state) {
    Level& level = TheLevel(static_cast<int>(state.range(0)));
    int merges = 0;
    for (auto _ : state) {
        state.PauseTiming();
        level.Restore();
        state.ResumeTiming();
        for (int f = 0; f < kFrames; ++f) {
            level.PickAt(f);
            level.app.StepFrames(1);
        }
        merges = level.Battle().pile.ledger.merged / 3;
    }
    state.counters["frames"] = kFrames;
    state.counters["merges"] = merges;
    state.SetItemsProcessed(state.iterations() * kFrames);
}

}  // namespace bench
