// engine_bench: the engine's hot paths beside bare baselines measured in the same run.
// Frames: one frame of N objects whose component moves its transform, with 200 routines and 200
// tweens running, against the same work as a plain vector of structs with one virtual call each.
// Store writes: one committed SetInt through KeyValueStore against the same statement on a bare
// sqlite3 handle with the same pragmas, both on a file in a fresh temporary folder.
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include "engine/app/Headless.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/core/Tween.h"
#include "engine/storage/KeyValueStore.h"

namespace {

// A fresh folder per benchmark run, removed afterwards, so runs never share a WAL.
class StoreBenchDir {
public:
    StoreBenchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "brightlake-bench-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data()) != nullptr ? pattern : "";
    }
    ~StoreBenchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    bool Ok() const { return !path_.empty(); }
    std::string File(const std::string& name) const { return (std::filesystem::path(path_) / name).string(); }

private:
    std::string path_;
};

void BM_KeyValueWrite(benchmark::State& state) {
    StoreBenchDir dir;
    eng::Result<eng::KeyValueStore> store = eng::KeyValueStore::Open(dir.File("prefs.db"));
    if (!dir.Ok() || !store) {
        state.SkipWithError("could not open the store");
        return;
    }
    const std::string key = "bench/coin";
    int value = 0;
    for (auto _ : state) {
        if (!store->SetInt(key, ++value)) {
            state.SkipWithError("SetInt failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KeyValueWrite);

// The floor: what SQLite itself costs for one committed upsert, with nothing of ours around it.
void BM_BareSqliteWrite(benchmark::State& state) {
    StoreBenchDir dir;
    sqlite3* db = nullptr;
    if (!dir.Ok() || sqlite3_open_v2(dir.File("bare.db").c_str(), &db,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        state.SkipWithError("could not open the database");
        return;
    }
    sqlite3_busy_timeout(db, 2000);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                 "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* upsert = nullptr;
    sqlite3_prepare_v3(db, "INSERT OR REPLACE INTO prefs(key, value) VALUES(?1, ?2)", -1,
                       SQLITE_PREPARE_PERSISTENT, &upsert, nullptr);
    const std::string key = "bench/coin";
    int value = 0;
    for (auto _ : state) {
        sqlite3_bind_text(upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_int(upsert, 2, ++value);
        if (sqlite3_step(upsert) != SQLITE_DONE) {
            state.SkipWithError(sqlite3_errmsg(db));
            break;
        }
        sqlite3_reset(upsert);
    }
    state.SetItemsProcessed(state.iterations());
    sqlite3_finalize(upsert);
    sqlite3_close_v2(db);
}
BENCHMARK(BM_BareSqliteWrite);

}  // namespace

namespace {

class Drifter : public eng::Component {
protected:
    void Update() override {
        eng::Vec3 p = GetTransform()->LocalPosition();
        GetTransform()->SetLocalPosition({p.x + 0.001f, p.y, p.z});
    }
};

eng::Routine Forever(int& ticks) {
    while (true) {
        co_await eng::Wait::NextFrame();
        ++ticks;
    }
}

constexpr int kRoutines = 200;
constexpr int kTweens = 200;
constexpr int kCallbacks = 200;  // The bare loop's stand-in for the routines and tweens.

void BM_Frame(benchmark::State& state) {
    eng::Headless app;
    const int count = static_cast<int>(state.range(0));
    int ticks = 0;
    float sink = 0;
    for (int i = 0; i < count; ++i) {
        eng::GameObject* obj = eng::GameObject::Create("toy");
        auto* d = obj->AddComponent<Drifter>();
        if (i < kRoutines) {
            d->StartRoutine(Forever(ticks));
        }
        if (i < kTweens) {
            eng::Tweens::Float(0, 1, 1, [&sink](float v) { sink += v; }).SetLoops(-1);
        }
    }
    app.StepFrames(2);  // Starts run once; measure the steady frame.
    for (auto _ : state) {
        app.StepFrames(1);
    }
    benchmark::DoNotOptimize(sink);
    state.counters["routineTicks"] = ticks;
}
BENCHMARK(BM_Frame)->Arg(2000);

struct BareThing {
    virtual ~BareThing() = default;
    virtual void Update() = 0;
};
struct BareDrifter final : BareThing {
    eng::Vec3 position;
    bool dirty = false;
    void Update() override {
        position = {position.x + 0.001f, position.y, position.z};
        dirty = true;
    }
};

// BareDrifter is the only type in this file's closed hierarchy, so g++ would turn t->Update() into
// an inlined store and the loop would measure no call at all. A game loop calls its entities'
// Update through the vtable from another translation unit, as the engine does: keep the call real.
__attribute__((optimize("no-devirtualize", "no-devirtualize-speculatively"))) void BM_BareLoop(
    benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<BareThing>> things;
    for (int i = 0; i < count; ++i) {
        things.push_back(std::make_unique<BareDrifter>());
    }
    float sink = 0;
    std::vector<std::function<void(float)>> callbacks(kCallbacks, [&sink](float v) { sink += v; });
    for (auto _ : state) {
        for (auto& t : things) {
            t->Update();
        }
        for (auto& cb : callbacks) {
            cb(0.5f);
        }
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_BareLoop)->Arg(2000);

}  // namespace

BENCHMARK_MAIN();
