// SimBattle: the level set up as the battle fixture of the tests sets it up, owned by a tool.
#include "tools/sim/SimBattle.h"

#include <bit>

#include <fmt/format.h>

#include "engine/app/Time.h"
#include "engine/audio/Audio.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/SceneLoader.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/ui/EventSystem.h"
#include "game/battle/BattleHelper.h"
#include "game/battlefront/BattleComponents.h"
#include "game/battlefront/BattleUI.h"
#include "game/gamedata/Configs.h"
#include "game/gamedata/GlobalData.h"
#include "game/gamedata/ItemsManager.h"
#include "game/gamedata/PlayerData.h"
#include "game/platform/SDKManager.h"
#include "game/shell/EventCenter.h"
#include "game/shell/UIManager.h"

namespace game::sim {

// The cast starts ten thousand units up and points away, one unit long, so it is meant for its
// side effect and the hits are thrown away.
SimBattle::SimBattle() : app_(std::make_unique<eng::Headless>()) {
    // A ray cast brings hand-moved bodies into the physics world before it looks. Done at the end
    // of every frame, the perception between frames (the bot's, a test's) finds nothing left to
    // bring in, so looking never changes how the pile moves and a replay plays as it was recorded.
    app_->Loop().AddHook(eng::FramePhase::Render, [] {
        (void)eng::Physics::RaycastAll({0, 1e4f, 0}, {0, 1, 0}, 1, eng::Physics::kAllLayers);
    });
}

eng::Result<std::unique_ptr<SimBattle>> SimBattle::Open(int stage, uint32_t seed) {
    return OpenAs(stage, seed, false);
}

// The mode comes from the battle type OpenAs sets; stage 1 is only the number written to the
// player's record.
eng::Result<std::unique_ptr<SimBattle>> SimBattle::OpenEndless(uint32_t seed) {
    return OpenAs(1, seed, true);
}

// The level is built first so that every early return below destroys it, which runs the full
// teardown on a half-opened battle.
eng::Result<std::unique_ptr<SimBattle>> SimBattle::OpenAs(int stage, uint32_t seed, bool endless) {
    std::unique_ptr<SimBattle> level(new SimBattle());
    if (!eng::PlayerPrefs::Open(":memory:")) {
        return eng::Fail("SimBattle: cannot open an in-memory store");
    }
    eng::Audio::Init(true);
    if (!eng::PhysicsWorld::Get().LoadLayerSettings()) {
        return eng::Fail("SimBattle: cannot load the physics layers");
    }
    eng::Physics::SetGravity({0, -9.81f, 0});
    eng::RegisterEngineComponents();
    RegisterBattleComponents();
    Configs::Update();
    if (eng::Result<void> tables = Configs::LoadAll(); !tables) {
        return eng::Fail("SimBattle: " + tables.error().message);
    }
    // State from an earlier level in this process goes first. The stage, battle type and seed are
    // set after these resets, so that no reset can wipe them.
    PlayerData::ResetProcessState();
    GlobalData::ResetProcessState();
    ItemsManager::Unload();
    PlayerData::serverData() = protocol::RedPacketServerData{};
    PlayerData::serverData()->stage = stage;
    SDKManager::ResetProcessState();
    PlayerData::battleType = endless ? BattleType::endless : BattleType::normal;
    // The seed must be in place before the scene loads and the screen opens, since the deal
    // follows from them. PlayReplay later compares it with the recorded one.
    BattleReplay::ForceSeed(seed);
    if (eng::Result<void> loaded = eng::SceneLoader::LoadScene("battle"); !loaded) {
        return eng::Fail("SimBattle: " + loaded.error().message);
    }
    if (UIManager::instance()->Show<BattleUI>(endless ? eUIType::BattleEndlessUI : eUIType::BattleUI) ==
        nullptr) {
        return eng::Fail("SimBattle: the battle screen did not open");
    }
    // The deal takes frames to happen, so the app is stepped until the battle reports itself
    // running, with 900 as the bound.
    if (!level->app_->StepUntil([] { return GlobalData::InBattle; }, 900)) {
        return eng::Fail(fmt::format("SimBattle: stage {} was not dealt", stage));
    }
    return level;
}

// The state cleared here is process-wide, so destroying one level also wipes the state of any
// other still open. The app is reset by hand because members die only after this body, which would
// be after the store and audio it ran with had closed.
SimBattle::~SimBattle() {
    BattleHelper::Clear();
    GlobalData::ResetProcessState();
    EventCenter::ClearAll();
    SDKManager::ResetProcessState();
    PlayerData::ResetProcessState();
    ItemsManager::Unload();
    eng::EventSystem::Reset();
    BattleReplay::Reset();
    app_.reset();
    eng::PlayerPrefs::Close();
    eng::Audio::Close();
}

// Borrowed, and null when there is no battle; a caller that needs it past a reset must hold its
// own shared pointer, as Bot::Play does.
BattleBase* SimBattle::Battle() const {
    return GlobalData::battleInfo.get();
}

bool SimBattle::InBattle() const {
    return GlobalData::InBattle;
}

namespace {

// 64-bit FNV-1a: each byte is xored in, then multiplied, so the order of the calls matters as much
// as their values.
struct Fnv {
    uint64_t h = 14695981039346656037ull;
    void Bytes(const void* data, size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) {
            h = (h ^ p[i]) * 1099511628211ull;
        }
    }
    void Int(int64_t v) { Bytes(&v, sizeof v); }
    // Hashes the exact bits, so the smallest drift in a position changes the result, and 0.0 and
    // -0.0 differ.
    void Float(float v) { Int(std::bit_cast<uint32_t>(v)); }
    // The length goes in first, so "ab" then "c" does not hash like "a" then "bc".
    void Text(std::string_view s) {
        Int(static_cast<int64_t>(s.size()));
        Bytes(s.data(), s.size());
    }
};

}  // namespace

// Must be taken before the level is destroyed, as the destructor resets what it reads. With no
// battle, only the player's progress and items count.
std::string FinalStateHash() {
    Fnv f;
    f.Int(PlayerData::Stage());
    f.Int(PlayerData::Coin());
    f.Int(PlayerData::StarNum());
    for (const Item& item : ItemsManager::items().items) {
        f.Int(item.id);
        f.Int(item.num);
    }
    if (const BattleBase* b = GlobalData::battleInfo.get()) {
        f.Float(b->clock.time);
        f.Int(b->Gold());
        f.Int(b->StarNum());
        f.Int(b->combo.composeCount);
        f.Int(b->pile.ledger.spawned);
        f.Int(b->pile.ledger.merged);
        f.Int(b->pile.ledger.pulled);
        for (const auto& ref : b->slots.restoreObjs) {
            f.Text(ref ? ref->Name() : "-");
        }
        if (b->pile.allObjs) {
            for (const auto& ref : *b->pile.allObjs) {
                const eng::GameObject* g = ref.Get();
                // A toy that is gone still leaves a mark, so its place in the list counts.
                if (g == nullptr) {
                    f.Text("-");
                    continue;
                }
                f.Text(g->Name());
                if (const Toy* toy = g->GetComponent<Toy>()) {
                    f.Int(static_cast<int>(toy->state));
                }
                const eng::Vec3 p = g->GetTransform()->Position();
                f.Float(p.x);
                f.Float(p.y);
                f.Float(p.z);
            }
        }
    }
    return fmt::format("{:016x}", f.h);
}

// Expects a level just opened with the replay's stage and seed. Running out of maxFrames sets no
// error.
ReplayRun PlayReplay(SimBattle& level, const Replay& replay, int maxFrames) {
    ReplayRun run;
    const Replay& live = BattleReplay::Last();
    // Other tables could deal or score the level differently, so the same taps would prove
    // nothing.
    if (replay.tables != Configs::TablesHash()) {
        run.error = fmt::format("the replay was recorded against tables {}, these are {}", replay.tables,
                                Configs::TablesHash());
        return run;
    }
    if (live.seed != replay.seed || live.stage != replay.stage) {
        run.error = fmt::format("the level was opened as stage {} seed {}, the replay is stage {} seed {}",
                                live.stage, live.seed, replay.stage, replay.seed);
        return run;
    }
    size_t next = 0;
    // Past a result while events remain: a lost battle continued goes on with the taps after it.
    for (int i = 0; i < maxFrames && (BattleReplay::Recording() || next < replay.events.size()); ++i) {
        // The frame the next step will run: with BattleFrame at 41, the events of frame 42 are
        // queued now.
        const int frame = BattleReplay::BattleFrame() + 1;
        // Events are taken in frame order. One already passed could never match the equality below
        // and would hold back all after it, so the run stops here.
        if (next < replay.events.size() && replay.events[next].frame < frame) {
            run.error = fmt::format("the event of frame {} came too late (frame {})",
                                    replay.events[next].frame, frame);
            return run;
        }
        for (; next < replay.events.size() && replay.events[next].frame == frame; ++next) {
            const ReplayEvent& e = replay.events[next];
            eng::Input::QueuePointer({e.type, e.position, 0});
        }
        level.App().StepFrames(1);
    }
    // Still recording means no result came, and the result fields keep their defaults.
    if (!BattleReplay::Recording()) {
        run.resultFrame = BattleReplay::Last().resultFrame;
        run.win = BattleReplay::Last().win;
    }
    return run;
}

}  // namespace game::sim
