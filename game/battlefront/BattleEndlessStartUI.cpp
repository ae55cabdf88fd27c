// BattleEndlessStartUI: the ranking's top three, the own rank and the start buttons.
#include "game/battlefront/BattleEndlessStartUI.h"

#include <string>

#include <fmt/format.h>

#include "engine/app/Time.h"
#include "engine/core/Log.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/gamedata/GlobalData.h"
#include "game/gamedata/PlayerData.h"
#include "game/gamedata/Utils.h"
#include "game/platform/SDKManager.h"
#include "game/server/HttpAdapter.h"
#include "game/shell/UIManager.h"
#include "game/shell/startup/SceneManager.h"
#include "game/shell/startup/SceneNames.h"

namespace game {

namespace {

// Gets the ranking from the copy in GlobalData or, without one, from the server, and offers a
// start that depends on the player's trophyCount. Awake collects the parts, Start hides every way
// in and obtains the ranking, and Draw fills the rows and opens at most one start button. Both
// buttons end in StartGame, the video one only after a finished video. Callbacks hold an ObjRef
// and look the window up again, since it may be gone when they run.
constexpr int kTopRows = 3;
constexpr const char* kNoNetwork = "网络连接错误";

// A reference that holds no button is skipped, so callers need no check of their own.
void SetShown(const eng::ObjRef<eng::Button>& b, bool shown) {
    if (eng::Button* button = b.Get()) {
        button->GetGameObject()->SetActive(shown);
    }
}

}  // namespace

// Index i holds the medal of place i + 1. A failed load still adds a null entry: if medal2 is
// missing, medal3 stays at index 2 instead of moving up to second place.
std::vector<std::shared_ptr<const eng::Texture>> BattleEndlessStartUI::LoadMedals() {
    std::vector<std::shared_ptr<const eng::Texture>> medals;
    for (int i = 1; i <= kTopRows; ++i) {
        auto medal = eng::LoadTexture(fmt::format("ui/sprites/endless/medal{}", i));
        if (!medal) {
            ENG_LOG_WARN("game", "the ranking's medal: {}", medal.error().message);
        }
        medals.push_back(medal ? *medal : nullptr);
    }
    return medals;
}

void BattleEndlessStartUI::Awake() {
    UIBase::Awake();
    eng::Transform* root = GetTransform();
    closeBtn = FindPart<eng::Button>(root, "closeBtn");
    startBtn = FindPart<eng::Button>(root, "startBtn");
    startWatchBtn = FindPart<eng::Button>(root, "startWatchBtn");
    myRank = FindPart<eng::Text>(root, "myRank");
    tipMes = FindPart<eng::Text>(root, "tipMes");
    rankImgs = LoadMedals();
    items.clear();
    for (int i = 1; i <= kTopRows; ++i) {
        items.emplace_back(mFindChildRecursive(root, fmt::format("item{}", i)));
    }
}

// Both start buttons and the tip stay hidden until Draw has a ranking, so no run can begin while
// the request is pending. The close button is wired before that and works during the wait.
void BattleEndlessStartUI::Start() {
    SetShown(startBtn, false);
    SetShown(startWatchBtn, false);
    if (eng::Text* t = tipMes.Get()) {
        t->GetGameObject()->SetActive(false);
    }
    const eng::ObjRef<BattleEndlessStartUI> self(this);
    if (eng::Button* b = closeBtn.Get()) {
        b->onClick.AddListener([self] {
            if (BattleEndlessStartUI* ui = self.Get()) {
                ui->Close();
            }
        });
    }
    // With a stored ranking no request is sent, and the buttons follow the trophyCount stored with
    // it.
    if (const auto& cached = GlobalData::ranks()) {
        Draw(*cached);
        return;
    }
    HttpAdapter::instance().RequestRank(
        [self](const std::string& reply) {
            BattleEndlessStartUI* ui = self.Get();
            // A reply that arrives after the window is gone is dropped before SetRanks, so it
            // isn't stored either.
            if (ui == nullptr) {
                return;
            }
            // A refusal ({code, message}) would read as an empty ranking with no start left.
            eng::Result<RanksData> ranks = HttpAdapter::isValidResponse(reply)
                                               ? eng::Result<RanksData>(eng::Fail(reply))
                                               : RanksData::Parse(reply);
            // Two cases end here: a reply for which isValidResponse returns true, whose raw text
            // becomes the error message, and one that RanksData::Parse rejects. Neither reaches
            // SetRanks, so the next opening asks the server again.
            if (!ranks) {
                ENG_LOG_WARN("game", "BattleEndlessStartUI: the ranking: {}", ranks.error().message);
                ui->DestroySelf();
                UIManager::ShowMessage(kNoNetwork);
                return;
            }
            GlobalData::SetRanks(*ranks);
            ui->Draw(*GlobalData::ranks());
        },
        [self](const std::string& /*message*/) {
            if (BattleEndlessStartUI* ui = self.Get()) {
                ui->DestroySelf();
                UIManager::ShowMessage(kNoNetwork);
            }
        },
        kTopRows);
}

void BattleEndlessStartUI::Draw(const RanksData& ranks) {
    for (int i = 0; i < kTopRows && static_cast<size_t>(i) < items.size(); ++i) {
        eng::Transform* row = items[static_cast<size_t>(i)].Get();
        // Places without an entry get a filler row with score 0. With one entry in datas, rows 2
        // and 3 are fillers.
        const RankData entry = static_cast<size_t>(i) < ranks.datas.size()
                                   ? ranks.datas[static_cast<size_t>(i)]
                                   : RankData{"未上榜", 0};
        // myrank counts from 1 while i counts from 0, so a myrank of 2 marks the row at i = 1.
        Utils::UpdateRankItem(row, ranks.myrank == i + 1, i + 1, entry, &rankImgs, true, false);
    }
    if (eng::Text* t = myRank.Get()) {
        // A myrank of 0 stands for a player outside the ranking.
        t->text = ranks.myrank == 0 ? "100+" : std::to_string(ranks.myrank);
    }
    // Exactly one of three outcomes applies: 2 or more trophies show the plain start, exactly 1
    // shows the video start, and 0 or less shows only the tip.
    SetShown(startBtn, ranks.trophyCount > 1);
    SetShown(startWatchBtn, ranks.trophyCount == 1);
    if (eng::Text* t = tipMes.Get()) {
        t->GetGameObject()->SetActive(ranks.trophyCount <= 0);
    }
    const eng::ObjRef<BattleEndlessStartUI> self(this);
    if (eng::Button* b = startBtn.Get()) {
        // Clearing first keeps a second Draw from adding another listener, which would start the
        // game twice on one click.
        b->onClick.Clear();
        b->onClick.AddListener([self] {
            if (BattleEndlessStartUI* ui = self.Get()) {
                ui->StartGame();
            }
        });
    }
    if (eng::Button* b = startWatchBtn.Get()) {
        b->onClick.Clear();
        b->onClick.AddListener([self] {
            if (BattleEndlessStartUI* ui = self.Get()) {
                ui->StartByVideo();
            }
        });
    }
}

void BattleEndlessStartUI::StartGame() {
    startTime = eng::Time::RealtimeSinceStartup();
    // The mode is set before the scene load, so battle code that reads it while loading already
    // sees endless.
    PlayerData::battleType = BattleType::endless;
    SceneManager::LoadScene(std::string(SceneNames::battle));
}

void BattleEndlessStartUI::StartByVideo() {
    const eng::ObjRef<BattleEndlessStartUI> self(this);
    SDKManager::instance().WatchVideo(
        VideoType::Endless,
        [self](bool finished) {
            if (!finished) {
                return;
            }
            // Reported before the window is looked up, so a finished video counts even if the
            // window has gone; only the start depends on it.
            HttpAdapter::instance().AddVideoTime(VideoType::Endless, {}, {});
            if (BattleEndlessStartUI* ui = self.Get()) {
                ui->StartGame();
            }
        },
        {}, true, true);
}

}  // namespace game
