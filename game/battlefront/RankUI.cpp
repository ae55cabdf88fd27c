// RankUI: loading the list, building its rows, the countdown and the score/reward toggle.
#include "game/battlefront/RankUI.h"

#include <cmath>

#include <fmt/format.h>

#include "engine/app/Clock.h"
#include "engine/app/Time.h"
#include "engine/core/Log.h"
#include "engine/render/Texture.h"
#include "engine/resources/Template.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/battlefront/BattleEndlessStartUI.h"
#include "game/gamedata/GlobalData.h"
#include "game/gamedata/PlayerData.h"
#include "game/gamedata/Utils.h"
#include "game/platform/SDKManager.h"
#include "game/server/HttpAdapter.h"
#include "game/shell/UIManager.h"

namespace game {

namespace {

// Shows a ranking list with a countdown to its reset. Load takes the list from GlobalData or asks
// the server, whose reply goes through OnRanks into the same cache; both paths end in the routine
// Use, which sets the countdown and builds one row per frame. Update runs the countdown down, then
// drops the cached list and calls Load again. The static rankDataTime is shared by successive
// windows, so a cached list's age is still known when the window is reopened.
constexpr const char* kRowTemplate = "ui/RankItem";
constexpr float kRowHeight = 84;
constexpr float kStaleSec = 0.001f;  // A list past its reset reloads on the next frame.
constexpr eng::Color kOwnRowTint{1, 0.65f, 0.85f, 1};

// Accepts a null row, which lets ChangeShow pass on references whose object is already gone.
void ShowChild(eng::Transform* row, const char* name, bool shown) {
    if (eng::Transform* t = row != nullptr ? mFindChildRecursive(row, name) : nullptr) {
        t->GetGameObject()->SetActive(shown);
    }
}

}  // namespace

// Each unit is what remains after the larger ones, and leftover seconds are dropped. For s =
// 93784: 1 day, 26 - 24 = 2 hours, 1563 - 60 * 26 = 3 minutes.
std::string RankUI::CountdownText(int s) {
    const int days = s / 86400;
    const int hours = s / 3600 - 24 * days;
    const int minutes = s / 60 - 60 * (s / 3600);
    return fmt::format(fmt::runtime(kCountdown), days, hours, minutes);
}

void RankUI::Awake() {
    UIBase::Awake();
    eng::Transform* root = GetTransform();
    closeBtn = FindPart<eng::Button>(root, "closeBtn");
    changeBtn = FindPart<eng::Button>(root, "changeBtn");
    myItem = mFindChildRecursive(root, "myItem");
    listRoot = mFindChildRecursive(root, "listRoot");
    time = FindPart<eng::Text>(root, "time");
    changeText = FindPart<eng::Text>(root, "changeText");
    rankImgs = BattleEndlessStartUI::LoadMedals();
    const eng::ObjRef<RankUI> self(this);
    if (eng::Button* b = changeBtn.Get()) {
        b->onClick.AddListener([self] {
            if (RankUI* ui = self.Get()) {
                ui->ChangeShow();
            }
        });
    }
}

void RankUI::Start() {
    // The player's own row stays hidden until Use has built the whole list and has figures to put
    // in it.
    if (eng::Transform* own = myItem.Get()) {
        own->GetGameObject()->SetActive(false);
    }
    const eng::ObjRef<RankUI> self(this);
    if (eng::Button* b = closeBtn.Get()) {
        b->onClick.AddListener([self] {
            if (RankUI* ui = self.Get()) {
                ui->Close();
            }
        });
    }
    Load();
}

void RankUI::Load() {
    // The comparison is strict: 11 cached rows are used, 10 lead to a new request.
    if (const auto& cached = GlobalData::ranks(); cached && cached->datas.size() > kCachedRows) {
        StartRoutine(Use(*cached));
        return;
    }
    // The reply may arrive after the window is destroyed, so both callbacks go through the ObjRef
    // and then do nothing.
    const eng::ObjRef<RankUI> self(this);
    HttpAdapter::instance().RequestRank(
        [self](const std::string& reply) {
            if (RankUI* ui = self.Get()) {
                ui->OnRanks(reply);
            }
        },
        [self](const std::string& /*message*/) {
            if (RankUI* ui = self.Get()) {
                ui->Close();
                UIManager::ShowMessage("网络连接不稳定");
            }
        },
        kLimit);
}

// Despite its name, isValidResponse returning true marks the reply as a refusal here; only other
// replies are parsed. A refusal and an unreadable list then share one failure path, which closes
// the window and leaves the cache as it was.
void RankUI::OnRanks(const std::string& reply) {
    // A refusal ({code, message}) is no list.
    eng::Result<RanksData> ranks = HttpAdapter::isValidResponse(reply)
                                       ? eng::Result<RanksData>(eng::Fail(reply))
                                       : RanksData::Parse(reply);
    if (!ranks) {
        ENG_LOG_WARN("game", "RankUI: the ranking: {}", ranks.error().message);
        Close();
        UIManager::ShowMessage("网络连接不稳定");
        return;
    }
    GlobalData::SetRanks(*ranks);
    SDKManager::instance().Report(EventName::rank,
                                  ReportParams{{"level", ranks->myrank}, {"trophy", ranks->trophy}});
    // Must be set before Use starts, because Use subtracts the list's age from secondFlush; with
    // an old time a new list would look partly expired.
    rankDataTime = static_cast<double>(eng::WallClock::NowUtcMs()) / 1000.0;
    StartRoutine(Use(*GlobalData::ranks()));
}

void RankUI::ClearRows() {
    for (const auto& row : rows) {
        if (eng::Transform* t = row.Get()) {
            eng::Object::Destroy(t->GetGameObject());
        }
    }
    rows.clear();
}

// Takes the list by value: the routine spans many frames, and Update may clear the cached list
// meanwhile.
eng::Routine RankUI::Use(RanksData ranks) {
    const eng::ObjRef<RankUI> self(this);
    const auto elapsed =
        static_cast<int>(std::floor(static_cast<double>(eng::WallClock::NowUtcMs()) / 1000.0 - rankDataTime));
    // secondFlush counts from the list's arrival. With 3600 and a list 600.5 seconds old, elapsed
    // is 600 and 3000 seconds remain.
    flushSecond = static_cast<float>(ranks.secondFlush - elapsed);
    if (flushSecond < 0) {
        // A small positive value, since Update ignores a countdown that is not above zero and
        // would never reload.
        flushSecond = kStaleSec;
    }
    ClearRows();
    auto tmpl = eng::LoadTemplate(kRowTemplate);
    if (!tmpl) {
        ENG_LOG_WARN("game", "RankUI: the row: {}", tmpl.error().message);
        co_return;
    }
    for (size_t i = 0; i < ranks.datas.size(); ++i) {
        // Looked up again on each pass, because the window or its list root may have been
        // destroyed during the wait at the end of the previous one.
        RankUI* ui = self.Get();
        eng::Transform* root = ui != nullptr ? ui->listRoot.Get() : nullptr;
        if (root == nullptr) {
            co_return;
        }
        auto made = eng::Instantiate(**tmpl, root);
        if (!made) {
            ENG_LOG_WARN("game", "RankUI: the row: {}", made.error().message);
            co_return;
        }
        eng::Transform* row = (*made)->GetTransform();
        if (auto* rt = (*made)->GetComponent<eng::RectTransform>()) {
            // Places the row by its middle: y is -42 for the first row and -126 for the second.
            rt->anchoredPosition = {0, -kRowHeight * (static_cast<float>(i) + 0.5f)};
        }
        if (auto* content = root->GetGameObject()->GetComponent<eng::RectTransform>()) {
            // The content grows along with the rows, reaching 168 after two, so its height fits
            // what has been built so far.
            content->sizeDelta = {content->sizeDelta.x, kRowHeight * static_cast<float>(i + 1)};
        }
        const int rank = static_cast<int>(i) + 1;
        Utils::UpdateRankItem(row, ranks.myrank == rank, rank, ranks.datas[i], &ui->rankImgs, ui->showScore,
                              !ui->showScore);
        ui->rows.emplace_back(row);
        co_await eng::Wait::NextFrame();
    }
    RankUI* ui = self.Get();
    eng::Transform* own = ui != nullptr ? ui->myItem.Get() : nullptr;
    if (own == nullptr) {
        co_return;
    }
    own->GetGameObject()->SetActive(true);
    Utils::UpdateRankItem(own, true, ranks.myrank, RankData{PlayerData::Name(), ranks.trophy}, &ui->rankImgs,
                          true, false);
    if (eng::Transform* bg = mFindChildRecursive(own, "bg")) {
        if (auto* img = bg->GetGameObject()->GetComponent<eng::Image>()) {
            img->color = kOwnRowTint;
        }
    }
}

void RankUI::Update() {
    if (flushSecond > 0) {
        flushSecond -= eng::Time::DeltaTime();
        if (flushSecond <= 0) {
            flushSecond = 0;
            // The cache has to be emptied before Load, which would otherwise take the expired list
            // again instead of asking the server.
            GlobalData::SetRanks(std::nullopt);
            Load();
        }
        if (eng::Text* t = time.Get()) {
            t->text = CountdownText(static_cast<int>(flushSecond));
        }
    }
}

// Switches the rows that exist now; rows Use builds later read showScore themselves, so a toggle
// during loading stays consistent across the list.
void RankUI::ChangeShow() {
    showScore = !showScore;
    std::vector<eng::Transform*> all;
    for (const auto& row : rows) {
        all.push_back(row.Get());
    }
    all.push_back(myItem.Get());
    for (eng::Transform* row : all) {
        ShowChild(row, "starNum", !showScore);
        ShowChild(row, "trophyNum", showScore);
    }
    if (eng::Text* t = changeText.Get()) {
        // The label names what the next click will show, not what is on screen.
        t->text = showScore ? "显示奖励" : "显示分数";
    }
}

}  // namespace game
