// BattleReplay: the per-battle seed, the pointer log and the replay file.
#include "game/battle/BattleReplay.h"

#include <bit>
#include <charconv>
#include <climits>
#include <fstream>

#include <fmt/format.h>

#include "engine/app/FrameLoop.h"
#include "engine/app/Settings.h"
#include "engine/app/Time.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "game/gamedata/Configs.h"

namespace game {
namespace {

// Logs a battle's pointer events by frame and turns them into text and back. BeginBattle reseeds
// the random generator and hooks the frame loop's input phase; from then on LogThisFrame stores
// that frame's events, in the replay while recording and in a side list once EndBattle has closed
// it. ContinueBattle merges that side list and reopens the log. The battle calls share the one
// State behind S(), while FormatReplay and ParseReplay work on their arguments alone and must
// agree on the line format.
constexpr std::string_view kHeader = "brightlake-replay";
constexpr const char* kFileName = "last-battle.replay";

struct State {
    std::optional<uint32_t> forcedSeed;
    Replay replay;
    bool recording = false;
    // Negative means no battle since start-up or Reset; BattleFrame and ContinueBattle test for
    // it.
    int startFrame = -1;
    eng::FrameLoop* loop = nullptr;
    uint64_t hook = 0;
    int lastLogged = -1;  // The last frame whose events are in the log.
    // The events after a result, kept while the battle may still be continued (a revival after a
    // loss): its taps on the result's window are how the run goes on.
    std::vector<ReplayEvent> afterResult;
};

State& S() {
    static State state;
    return state;
}

void Unhook() {
    State& s = S();
    // A loop that is gone (a headless run ended) took its hooks with it.
    if (s.loop != nullptr && s.loop == eng::FrameLoop::Current()) {
        s.loop->RemoveHook(s.hook);
    }
    // A null loop also tells ContinueBattle that no taps are being collected.
    s.loop = nullptr;
}

void LogThisFrame() {
    State& s = S();
    // Set even when the frame has no events, since the hook and EndBattle compare it with the
    // current frame to avoid logging one twice.
    s.lastLogged = eng::Time::FrameCount();
    // The recording flag alone picks the list, so a caller that changes it must log the current
    // frame on the right side of the change.
    std::vector<ReplayEvent>& log = s.recording ? s.replay.events : s.afterResult;
    for (const eng::PointerEvent& e : eng::Input::FramePointerEvents()) {
        // With the battle begun at frame 500, an event in frame 530 is stored as 30.
        log.push_back({s.lastLogged - s.startFrame, e.type, e.position});
    }
}

char TypeLetter(eng::PointerEvent::Type type) {
    switch (type) {
        case eng::PointerEvent::Type::Down:
            return 'D';
        case eng::PointerEvent::Type::Move:
            return 'M';
        case eng::PointerEvent::Type::Up:
            return 'U';
    }
    // ParseReplay rejects this letter, so an event type added to the enum needs a case here and
    // one there.
    return '?';
}

template <typename T>
bool ParseNumber(std::string_view text, T& out, int base = 10) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, base);
    // The whole word must be used up: "12x" and an empty word fail. "-1" passes for an int, which
    // a result line without a result needs, but fails for an unsigned field.
    return ec == std::errc{} && end == text.data() + text.size();
}

std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    while (!line.empty()) {
        // Runs of spaces count as one separator. The returned views point into the caller's text
        // and are valid only as long as it is.
        const size_t start = line.find_first_not_of(' ');
        if (start == std::string_view::npos) {
            break;
        }
        line.remove_prefix(start);
        const size_t end = line.find(' ');
        words.push_back(line.substr(0, end));
        line.remove_prefix(end == std::string_view::npos ? line.size() : end);
    }
    return words;
}

bool ParseFloatBits(std::string_view text, float& out) {
    uint32_t bits = 0;
    if (!ParseNumber(text, bits, 16)) {
        return false;
    }
    // The word holds the float's bits in hex without a prefix: 3f800000 reads as 1.0.
    out = std::bit_cast<float>(bits);
    return true;
}

}  // namespace

std::string FormatReplay(const Replay& r) {
    // An empty tables hash is written as "-", because the parser wants exactly two words on that
    // line.
    std::string out =
        fmt::format("{} {}\nseed {}\nstage {}\ntables {}\nresult {} {}\n", kHeader, Replay::kVersion, r.seed,
                    r.stage, r.tables.empty() ? "-" : r.tables, r.resultFrame, r.win ? "win" : "loss");
    for (const ReplayEvent& e : r.events) {
        // A press at (1, 2) in frame 30 becomes "30 D 3f800000 40000000".
        out += fmt::format("{} {} {:08x} {:08x}\n", e.frame, TypeLetter(e.type),
                           std::bit_cast<uint32_t>(e.position.x), std::bit_cast<uint32_t>(e.position.y));
    }
    return out;
}

eng::Result<Replay> ParseReplay(std::string_view text) {
    Replay r;
    int lineNo = 0;
    bool seenHeader = false, seenSeed = false, seenStage = false, seenTables = false;
    while (!text.empty()) {
        // The last line may lack its newline; npos then takes the rest of the text.
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNo;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        const std::vector<std::string_view> w = Words(line);
        // Blank lines are skipped, even ahead of the header, but still counted, so error messages
        // give the true line number.
        if (w.empty()) {
            continue;
        }
        auto bad = [&] { return eng::Fail(fmt::format("replay, line {}: cannot read '{}'", lineNo, line)); };
        if (!seenHeader) {
            int version = 0;
            if (w.size() != 2 || w[0] != kHeader || !ParseNumber(w[1], version)) {
                return eng::Fail("replay: not a replay file (no header line)");
            }
            if (version != Replay::kVersion) {
                return eng::Fail(
                    fmt::format("replay: version {}, this game reads version {}", version, Replay::kVersion));
            }
            seenHeader = true;
        } else if (w[0] == "seed") {
            if (w.size() != 2 || !ParseNumber(w[1], r.seed)) {
                return bad();
            }
            seenSeed = true;
        } else if (w[0] == "stage") {
            if (w.size() != 2 || !ParseNumber(w[1], r.stage)) {
                return bad();
            }
            seenStage = true;
        } else if (w[0] == "tables") {
            if (w.size() != 2) {
                return bad();
            }
            r.tables = w[1] == "-" ? "" : std::string(w[1]);
            seenTables = true;
        } else if (w[0] == "result") {
            if (w.size() != 3 || !ParseNumber(w[1], r.resultFrame) || (w[2] != "win" && w[2] != "loss")) {
                return bad();
            }
            r.win = w[2] == "win";
        } else {
            // Whatever is no known key must be an event, so an unknown key ends here as a
            // malformed line.
            ReplayEvent e;
            if (w.size() != 4 || !ParseNumber(w[0], e.frame) || w[1].size() != 1 ||
                !ParseFloatBits(w[2], e.position.x) || !ParseFloatBits(w[3], e.position.y)) {
                return bad();
            }
            switch (w[1][0]) {
                case 'D':
                    e.type = eng::PointerEvent::Type::Down;
                    break;
                case 'M':
                    e.type = eng::PointerEvent::Type::Move;
                    break;
                case 'U':
                    e.type = eng::PointerEvent::Type::Up;
                    break;
                default:
                    return bad();
            }
            // Equal frames are fine, as one frame can hold several events, and they keep their
            // order in the file.
            if (!r.events.empty() && e.frame < r.events.back().frame) {
                return eng::Fail(
                    fmt::format("replay, line {}: frame {} comes before the line above's", lineNo, e.frame));
            }
            r.events.push_back(e);
        }
    }
    // The result line is not required: without it the replay keeps frame -1 and win false.
    if (!seenHeader || !seenSeed || !seenStage || !seenTables) {
        return eng::Fail("replay: the seed, stage or tables line is missing");
    }
    return r;
}

void BattleReplay::ForceSeed(std::optional<uint32_t> seed) {
    S().forcedSeed = seed;
}

void BattleReplay::BeginBattle(int stage) {
    State& s = S();
    // Without this, a second battle would leave the first one's hook in the loop.
    Unhook();
    // Drawn from the running sequence when not forced, so that battles in a row differ.
    const uint32_t seed =
        s.forcedSeed ? *s.forcedSeed : static_cast<uint32_t>(eng::Random::Range(INT_MIN, INT_MAX));
    s.forcedSeed.reset();
    eng::Random::Seed(seed);
    s.replay = Replay{};
    s.replay.seed = seed;
    s.replay.stage = stage;
    s.replay.tables = Configs::TablesHash();
    s.recording = true;
    s.startFrame = eng::Time::FrameCount();
    s.lastLogged = s.startFrame;  // This frame's events came before the reseed.
    // Without a frame loop the battle still counts as recording, but only EndBattle logs events,
    // those of its own frame.
    if (eng::FrameLoop* loop = eng::FrameLoop::Current()) {
        s.loop = loop;
        s.hook = loop->AddHook(eng::FramePhase::Input, [] {
            // The result's frame may have been logged already, by EndBattle.
            if (S().lastLogged != eng::Time::FrameCount()) {
                LogThisFrame();
            }
        });
    }
}

void BattleReplay::BeginWave(int wave) {
    const State& s = S();
    // Outside a recording the generator is left as it is.
    if (!s.recording) {
        return;
    }
    // splitmix64 of (seed, wave): neighbouring waves get unrelated sequences.
    uint64_t z =
        (static_cast<uint64_t>(s.replay.seed) << 32 | static_cast<uint32_t>(wave)) + 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    // The seed fills the upper 32 bits and the wave the lower, so two pairs cannot start from the
    // same value. The products wrap by design, and the low 32 bits of the mix become the seed.
    eng::Random::Seed(static_cast<uint32_t>(z ^ (z >> 31)));
}

void BattleReplay::EndBattle(bool win) {
    State& s = S();
    if (!s.recording) {
        return;
    }
    // The release that wins a level ends it from the UI's input hook, which may run before ours:
    // the events of the result's frame are logged all the same.
    if (s.lastLogged != eng::Time::FrameCount()) {
        LogThisFrame();
    }
    s.recording = false;
    s.replay.resultFrame = eng::Time::FrameCount() - s.startFrame;
    s.replay.win = win;
    s.afterResult.clear();  // The log stays hooked: the battle may yet be continued.
    if (!eng::Settings::GetBool("writeReplay")) {
        return;
    }
    const std::string path = eng::Settings::GetString("dataDir") + "/" + kFileName;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << FormatReplay(s.replay);
    // Closing flushes the buffer, so the one check below catches a failed open, write or flush.
    out.close();
    if (!out) {
        ENG_LOG_WARN("game", "BattleReplay: cannot write {}", path);
    }
}

void BattleReplay::ContinueBattle() {
    State& s = S();
    // Needs an ended battle whose hook was installed; a second call in a row finds recording on
    // and does nothing.
    if (s.recording || s.startFrame < 0 || s.loop == nullptr) {
        return;
    }
    // The frames stay in order: EndBattle has logged the result's frame, so the kept events are
    // all later. After a loss at 900 and a revival at 1100, the taps between them follow the old
    // log.
    s.replay.events.insert(s.replay.events.end(), s.afterResult.begin(), s.afterResult.end());
    s.afterResult.clear();
    s.replay.resultFrame = -1;
    s.replay.win = false;
    s.recording = true;
}

bool BattleReplay::Recording() {
    return S().recording;
}

int BattleReplay::BattleFrame() {
    return S().startFrame < 0 ? -1 : eng::Time::FrameCount() - S().startFrame;
}

const Replay& BattleReplay::Last() {
    return S().replay;
}

void BattleReplay::Reset() {
    // Must come first, since the assignment below discards the loop and hook id it needs.
    Unhook();
    S() = State{};
}

}  // namespace game
