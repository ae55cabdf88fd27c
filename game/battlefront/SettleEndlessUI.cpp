// SettleEndlessUI: the trophy update, the typed figures, the rows' trophies flying into the run's
// counter and the run's total onto the previous total.
#include "game/battlefront/SettleEndlessUI.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

#include <fmt/format.h>

#include "engine/app/Time.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/battle/EndlessBattle.h"
#include "game/battlefront/BattleEndlessStartUI.h"
#include "game/battlefront/BattleUI.h"
#include "game/battlefront/PauseEndlessUI.h"
#include "game/gamedata/GlobalData.h"
#include "game/gamedata/PlayerData.h"
#include "game/gamedata/RanksData.h"
#include "game/gamedata/Utils.h"
#include "game/platform/SDKManager.h"
#include "game/server/HttpAdapter.h"
#include "game/shell/AudioManager.h"
#include "game/shell/AudioNames.h"
#include "game/shell/ConfirmUI.h"
#include "game/shell/UIManager.h"
#include "game/shell/startup/SceneManager.h"
#include "game/shell/startup/SceneNames.h"

namespace game {

namespace {

// Settles a finished endless run around one shared vector, trophyNums. Start collects the figures
// and sends the update; Update shows no figures until OnUpdated has accepted an answer and filled
// the vector. After that the Transfer routine and its flight callbacks move trophies between the
// entries, while Update copies the entries into the texts every frame. Update also types infomes,
// and each completed line lets another row fade in, which Transfer waits for. A failed or refused
// update goes to OnFailed, which can lead back to SendUpdate.
constexpr int kMinShareGold = 1000;
constexpr double kStartDelaySec = 1;
constexpr double kBadgeDelaySec = 0.5;
constexpr float kFlightSec = 2;
constexpr int kStepDivisor = 30;
constexpr int kVibrateMs = 50;
constexpr int kBadgeDivisor = 60;
constexpr const char* kRetryMessage = "网络异常，奖杯还没有记上，是否重试？";

// The listener keeps a reference, not a raw pointer, and looks the window up at each click, so a
// click after the window has gone does nothing. A button the layout lacks is skipped.
template <typename Fn>
void Bind(const eng::ObjRef<eng::Button>& button, eng::ObjRef<SettleEndlessUI> self, Fn fn) {
    if (eng::Button* b = button.Get()) {
        b->onClick.AddListener([self, fn] {
            if (SettleEndlessUI* ui = self.Get()) {
                (ui->*fn)();
            }
        });
    }
}

void SetShown(const eng::Component* c, bool shown) {
    if (c != nullptr) {
        c->GetGameObject()->SetActive(shown);
    }
}

// Bytes of the UTF-8 character that starts at `at`.
size_t CharBytes(const std::string& s, size_t at) {
    const auto c = static_cast<unsigned char>(s[at]);
    // The lead byte's high bits give the length: 0xE5, the first byte of "奖", shifted right by 4
    // is 0xE, so 3 bytes. A stray continuation byte counts as 1, so typing still moves on.
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    // Cuts the length for a character truncated at the end of the string. `at` must lie inside the
    // string: at its end this would be 0, and a caller stepping by it would stand still.
    return std::min(n, s.size() - at);
}

// Start and end points for the flying icons. A missing node, or one without a RectTransform, gives
// a default Vec2, so the flight still runs and its trophies are still counted.
eng::Vec2 ScreenOf(const eng::ObjRef<eng::Transform>& t) {
    const eng::Transform* node = t.Get();
    const auto* rt = node != nullptr ? node->GetGameObject()->GetComponent<eng::RectTransform>() : nullptr;
    return rt != nullptr ? rt->ScreenCenter() : eng::Vec2{};
}

}  // namespace

int SettleEndlessUI::ShareGold() {
    const auto& stages = Configs::stage();
    const auto row = stages.find(PlayerData::GetRealStage());
    // A stage without a row counts as 0 gold, so it pays the minimum: gold 800 or no row gives
    // 1000, gold 2500 gives 2500.
    return std::max(kMinShareGold, row != stages.end() ? row->second.gold : 0);
}

void SettleEndlessUI::Awake() {
    UIBase::Awake();
    eng::Transform* root = GetTransform();
    returnBtn = FindPart<eng::Button>(root, "returnBtn");
    shareBtn = FindPart<eng::Button>(root, "shareBtn");
    addShareGoldText = FindPart<eng::Text>(root, "addShareGoldText");
    waveText = FindPart<eng::Text>(root, "waveText");
    infoMes = FindPart<eng::Text>(root, "infoMes");
    starMove = mFindChildRecursive(root, "starMove");
    trophyTexts.clear();
    trophyPoses.clear();
    // Runs up to and including kTotalCounter, so both lists get five entries. A part that is not
    // found still takes its place as an empty reference, which keeps the indexes in step with
    // trophyNums.
    for (int i = 0; i <= kTotalCounter; ++i) {
        trophyTexts.push_back(FindPart<eng::Text>(root, fmt::format("trophyText{}", i)));
        trophyPoses.emplace_back(mFindChildRecursive(root, fmt::format("trophyPos{}", i)));
    }
    // Return stays hidden until OnUpdated accepts an answer, so this button cannot take the player
    // away while the trophies are still unrecorded.
    SetShown(returnBtn.Get(), false);
    const eng::ObjRef<SettleEndlessUI> self(this);
    Bind(returnBtn, self, &SettleEndlessUI::OnReturn);
    Bind(shareBtn, self, &SettleEndlessUI::OnShare);
}

void SettleEndlessUI::Start() {
    SDKManager::instance().StopRecord(true);
    const auto* battle = dynamic_cast<const EndlessBattle*>(GlobalData::battleInfo.get());
    // Four zeros stand in when there is no endless battle. The later code indexes three rows and
    // the run's counter, so gains needs four entries in either case.
    std::vector<int> gains(4, 0);
    const auto row = Configs::endless().find(1);
    // Default text for a missing battle, with the combo number of endless row 1, or 0 without that
    // row. The newline added here and below ends the last line, so Update counts that line too.
    infomes =
        PauseEndlessUI::InfoText(0, row != Configs::endless().end() ? row->second.comboNum : 0, 0, 0) + "\n";
    if (battle != nullptr) {
        wave_ = battle->wave;
        gains = battle->GetTrophys();
        infomes = PauseEndlessUI::InfoText(*battle) + "\n";
    } else {
        ENG_LOG_WARN("game", "SettleEndlessUI: no endless run to settle; it sends nothing gained");
    }
    // Rounds to the nearest second: 83.6 seconds are reported as 84.
    runSeconds_ =
        static_cast<int>(std::lround(eng::Time::RealtimeSinceStartup() - BattleEndlessStartUI::startTime));
    if (eng::Text* t = waveText.Get()) {
        t->text = std::to_string(wave_);
    }
    // Sums all four gains, including the fourth, which no row flies in because the run's counter
    // starts with it. Gains of 60, 31, 5 and 10 send 106.
    addtrophy = std::accumulate(gains.begin(), gains.end(), 0);
    mesid = std::to_string(eng::Random::Range(0, kMaxMesid));
    SetShown(shareBtn.Get(), SDKManager::instance().SupportShare());
    addsharegold = ShareGold();
    if (eng::Text* t = addShareGoldText.Get()) {
        t->text = fmt::format("+{}", addsharegold);
    }
    // The previous total is the one the game last had from the server before this run: the
    // answer's total less this run's gain is wrong once the server caps a run's trophies.
    previousTotal = GlobalData::ranks() ? std::max(0, GlobalData::ranks()->trophy) : 0;
    // Must come after previousTotal is read, since it drops the ranking that value comes from.
    GlobalData::SetRanks(std::nullopt);
    cgroups.clear();
    for (int i = 0; i < kRows; ++i) {
        eng::Transform* pos = trophyPoses[static_cast<size_t>(i)].Get();
        eng::CanvasGroup* group =
            pos != nullptr ? pos->GetGameObject()->GetComponentInParent<eng::CanvasGroup>() : nullptr;
        // Rows start invisible; Update fades them in. A row without a group still gets an empty
        // entry, and Transfer treats it as visible.
        if (group != nullptr) {
            group->alpha = 0;
        }
        cgroups.emplace_back(group);
    }
    gains_ = gains;
    SendUpdate();
}

void SettleEndlessUI::SendUpdate() {
    const eng::ObjRef<SettleEndlessUI> self(this);
    HttpAdapter::instance().UpdateRank(
        addtrophy, mesid,
        [self](const std::string& reply) {
            if (SettleEndlessUI* ui = self.Get()) {
                ui->OnUpdated(reply);
            }
        },
        [self](const std::string& /*message*/) {
            if (SettleEndlessUI* ui = self.Get()) {
                ui->OnFailed();
            }
        });
}

void SettleEndlessUI::OnUpdated(const std::string& reply) {
    // A refusal ({code, message}) did not count the trophies: it is a failed update, not a total of 0.
    eng::Result<RanksData> ranks = HttpAdapter::isValidResponse(reply)
                                       ? eng::Result<RanksData>(eng::Fail(reply))
                                       : RanksData::Parse(reply);
    if (!ranks) {
        ENG_LOG_WARN("game", "SettleEndlessUI: the trophy update's answer: {}", ranks.error().message);
        OnFailed();
        return;
    }
    // Sent only after an accepted answer, so failed attempts report no end of the run. "trophy" is
    // the total before this run, not the new one.
    SDKManager::instance().Report(
        EventName::battleEndlessEnd,
        ReportParams{
            {"wave", wave_}, {"time", runSeconds_}, {"trophy", previousTotal}, {"addtrophy", addtrophy}});
    SetShown(returnBtn.Get(), true);
    std::vector<int> nums = gains_;
    // The previous total must land at index 4, kTotalCounter, which holds only while gains_ has
    // exactly four entries.
    nums.push_back(previousTotal);
    trophyNums = nums;
    SetShown(starMove.Get(), false);
    if (eng::Text* t = infoMes.Get()) {
        t->text.clear();
    }
    // Started after trophyNums is set, because Transfer reads the vector without checking that it
    // is there.
    StartRoutine(Transfer());
}

void SettleEndlessUI::OnFailed() {
    auto* confirm = UIManager::instance()->Show<ConfirmUI>(eUIType::ConfirmUI);
    // Without the dialog there is no way to ask for a retry, and Return is still hidden, so the
    // game goes to the menu instead.
    if (confirm == nullptr) {
        SceneManager::LoadScene(std::string(SceneNames::main));
        return;
    }
    if (eng::Text* t = confirm->content.Get()) {
        t->text = kRetryMessage;
    }
    const eng::ObjRef<SettleEndlessUI> self(this);
    confirm->SetAction(
        [self] {
            if (SettleEndlessUI* ui = self.Get()) {
                ui->SendUpdate();
            }
        },
        [] { SceneManager::LoadScene(std::string(SceneNames::main)); });
}

void SettleEndlessUI::Update() {
    // Typing, fading and counters all wait for the server's accepted answer.
    if (!trophyNums) {
        return;
    }
    const float dt = eng::Time::DeltaTime();
    for (size_t i = 0; i < trophyTexts.size() && i < trophyNums->size(); ++i) {
        if (eng::Text* t = trophyTexts[i].Get()) {
            t->text = fmt::format("+{}", (*trophyNums)[i]);
        }
    }
    time += dt;
    // Types as many characters as the elapsed time covers and keeps the remainder: from 0, a frame
    // of 0.2 seconds types three (0.18) and leaves 0.02. A slow frame therefore does not slow the
    // typing.
    while (time >= kTypeSec && typed_ < infomes.size()) {
        time -= kTypeSec;
        const size_t n = CharBytes(infomes, typed_);
        if (infomes[typed_] == '\n') {
            ++linenum;
        }
        typed_ += n;
        if (eng::Text* t = infoMes.Get()) {
            t->text = infomes.substr(0, typed_);
        }
    }
    for (int i = 0; i < kRows && i < static_cast<int>(cgroups.size()); ++i) {
        // Row 0 appears after the first newline, row 1 after the second, row 2 after the third. At
        // 2 alpha per second a fade takes half a second.
        if (eng::CanvasGroup* g = cgroups[static_cast<size_t>(i)].Get(); g != nullptr && i < linenum) {
            g->alpha = std::min(1.0f, g->alpha + kFadePerSec * dt);
        }
    }
}

eng::Routine SettleEndlessUI::Transfer() {
    co_await eng::Wait::Seconds(kStartDelaySec);
    steps.assign(kRows, 1);
    for (int i = 0; i < kRows; ++i) {
        // Fixed once from the starting count, so a row empties in at most 30 moving frames: 60
        // trophies go 3 at a time in 20 frames, 31 go 2 at a time in 16, and 5 go singly. The
        // added 1 keeps small counts from getting a step of 0.
        steps[static_cast<size_t>(i)] = (*trophyNums)[static_cast<size_t>(i)] / kStepDivisor + 1;
    }
    const eng::ObjRef<SettleEndlessUI> self(this);
    for (;;) {
        bool waiting = false;
        for (int i = 0; i < kRows; ++i) {
            const auto row = static_cast<size_t>(i);
            const eng::CanvasGroup* g = row < cgroups.size() ? cgroups[row].Get() : nullptr;
            if (g != nullptr && g->alpha < 1) {
                waiting = true;  // Not yet fully visible: the animation waits for it.
                continue;
            }
            int& counter = (*trophyNums)[row];
            if (counter <= 0) {
                continue;
            }
            waiting = true;
            // The last move takes only what is left: 31 in steps of 2 ends with a 1, so the
            // counter never drops below 0.
            const int move = std::min(steps[row], counter);
            counter -= move;
            // Counted before the effect is created, so a landing callback always finds its icon
            // included. The trophies have left the row but reach the run's counter only on
            // landing.
            ++inFlight_;
            Utils::EffectCreate("trophy", ScreenOf(trophyPoses[row]), ScreenOf(trophyPoses[kRunCounter]), {},
                                kFlightSec, 0, 1, [self, move] {
                                    SettleEndlessUI* ui = self.Get();
                                    AudioManager::PlaySound(AudioNames::star);
                                    SDKManager::instance().Vibrate(kVibrateMs);
                                    if (ui != nullptr) {
                                        --ui->inFlight_;
                                        (*ui->trophyNums)[kRunCounter] += move;
                                    }
                                });
        }
        // Empty rows are not enough: icons may still be in the air, and the badge must show the
        // complete sum. With gains 60, 31, 5 and 10 the counter ends at 106.
        if (!waiting && inFlight_ <= 0) {
            break;
        }
        co_await eng::Wait::NextFrame();
    }
    co_await eng::Wait::Seconds(kBadgeDelaySec);
    // A run that gained nothing has no badge to fly, and the total stays as it is.
    if ((*trophyNums)[kRunCounter] == 0) {
        finished = true;
        co_return;
    }
    eng::Transform* badge = starMove.Get();
    auto* rt = badge != nullptr ? badge->GetGameObject()->GetComponent<eng::RectTransform>() : nullptr;
    if (rt != nullptr) {
        badgeShown = true;
        badge->GetGameObject()->SetActive(true);
        if (auto* text = badge->GetGameObject()->GetComponentInChildren<eng::Text>(true)) {
            text->text = fmt::format("+{}", (*trophyNums)[kRunCounter]);
        }
        const eng::Vec3 from = BattleUI::CanvasPosition(trophyPoses[kRunCounter].Get());
        const eng::Vec3 to = BattleUI::CanvasPosition(trophyPoses[kTotalCounter].Get());
        const eng::Vec3 at = BattleUI::CanvasPosition(badge);
        // Shifts the badge by the difference between two canvas positions, which puts it on the
        // run's counter without assuming where its own anchor lies.
        rt->anchoredPosition = rt->anchoredPosition + eng::Vec2{from.x - at.x, from.y - at.y};
        // A sixtieth of the way per frame, of which 57 are played: over a distance of 600 the
        // badge moves 10 a frame and stops at 570, just short of the total.
        const eng::Vec2 step{(to.x - from.x) / kBadgeDivisor, (to.y - from.y) / kBadgeDivisor};
        for (int f = 0; f < kBadgeFrames; ++f) {
            co_await eng::Wait::NextFrame();
            // Looked up again after each wait, because the badge may have been destroyed between
            // frames.
            eng::Transform* moving = starMove.Get();
            if (auto* r = moving != nullptr ? moving->GetGameObject()->GetComponent<eng::RectTransform>()
                                            : nullptr) {
                r->anchoredPosition = r->anchoredPosition + step;
            }
        }
    }
    // Reached even without a badge, so the total is raised whether or not the flight could be
    // shown.
    AudioManager::PlaySound(AudioNames::caixing);
    (*trophyNums)[kTotalCounter] += (*trophyNums)[kRunCounter];
    SetShown(starMove.Get(), false);
    finished = true;
}

void SettleEndlessUI::OnReturn() {
    SceneManager::LoadScene(std::string(SceneNames::main));
}

void SettleEndlessUI::OnShare() {
    const eng::ObjRef<SettleEndlessUI> self(this);
    Utils::RecordShared([self] {
        SettleEndlessUI* ui = self.Get();
        if (ui == nullptr || ui->addsharegold <= 0) {
            return;  // Paid already.
        }
        // The reward is set to 0 in the same step that pays it, so a second callback stops at the
        // check above and pays nothing.
        PlayerData::AddCoin(std::exchange(ui->addsharegold, 0));
        if (eng::Text* t = ui->addShareGoldText.Get()) {
            t->text = "+0";
        }
    });
}

}  // namespace game
