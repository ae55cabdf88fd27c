// DailyRewardUI: the daily reward. A ladder of cash rewards fills with experience (which lives on
// the server, as does the day's video allowance); a full one is withdrawn, after a video unless it
// is exactly 0.3 yuan. A video button earns experience. The window also shows a level made from
// the total experience, today's prize pool and the list of recent winners (DailyRewardRankUI),
// which the game makes up itself. Laid out on "ui/DailyRewardUI", rows on "ui/DailyRewardItem",
// the winners on "ui/DailyRewardRankUI". Game thread only.
#pragma once

#include <limits>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/ObjRef.h"
#include "engine/core/Routine.h"
#include "game/gamedata/ConfigRecords.h"
#include "game/gamedata/DailyRankData.h"
#include "game/shell/PopUIBase.h"
#include "protocol/RedPacketServerData.h"

namespace eng {
class Button;
class Image;
class Text;
}  // namespace eng

namespace game {

// The player's level from the total experience: steps of 1000 L² + 15000 taken while they fit.
struct DailyLevel {
    int level = 0;
    float fill = 0;  // Of the step being climbed, 0 to 1.
};
DailyLevel DailyLevelOf(float dailyExp);
std::string PercentText(float fill);  // 0.9999333 -> "99.99%".

class DailyRewardItem final : public eng::Component {
public:
    eng::ObjRef<eng::Text> money, money2, ProText;
    eng::ObjRef<eng::Image> ProImage;
    eng::ObjRef<eng::Button> WeiDaBiao, DaBiao;
    protocol::DailyRewardData data;
    ConfigRecords::dailyRewardItem config;
    // Game time of the last withdrawal tap; far in the past at first, so the first tap is never
    // "too soon" however early in the run it comes.
    double lastTime = -std::numeric_limits<double>::infinity();

    void Render(const protocol::DailyRewardData& entry);
    void OnDaBiao();

protected:
    void Awake() override;

private:
    eng::Routine Fill(float from, float to);
    eng::RoutineHandle fill_;
};

class DailyRewardUI final : public PopUIBase {
public:
    eng::ObjRef<eng::Button> closeButton, tipsButton, rewardRank, FetchBigReward, AdsButton;
    eng::ObjRef<eng::Text> AdsTimes, level, levelProText, todayMoney;
    eng::ObjRef<eng::Transform> content;
    eng::ObjRef<eng::Image> levelPro;
    std::vector<eng::ObjRef<DailyRewardItem>> dailyRewardItems;

    void Show() override;
    void Render();
    void OnAds();

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    uint64_t refresh_ = 0;
};

class DailyRankItem final : public eng::Component {
public:
    eng::ObjRef<eng::GameObject> bg;
    eng::ObjRef<eng::Image> icon;  // Hidden until its picture has loaded.
    eng::ObjRef<eng::Text> rankNo, userName, timeDay, timeMin;
    DailyRankData data;

    void Render(const DailyRankData& entry);

protected:
    void Awake() override;

private:
    eng::RoutineHandle load_;
};

class DailyRewardRankUI final : public UIBase {
public:
    static constexpr int kPages = 5, kRows = 10;
    eng::ObjRef<eng::Button> CloseButton, prePage, nextPage;
    eng::ObjRef<eng::Text> pageText, totalCount;
    eng::ObjRef<eng::Transform> content;
    int pageIndex = 0;
    int preIndex = -1;
    std::vector<DailyRankData> rankDatas;

    void Show() override;
    void Render();
    void Turn(int by);

protected:
    void Awake() override;
};

}  // namespace game
