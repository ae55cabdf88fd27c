// ZhengDianKaiQiangUI: the on-the-hour flash draw. In any clock hour the player registers for one
// of three prizes by a video (prizes unlock with 1, 3 and 7 consecutive sign-in days); once that
// hour has passed the window asks the server whether the registration won, and a winner
// withdraws at once. Around it: a countdown to the next full hour and a scrolling list of other
// players' withdrawals made up locally.
//
// "MiaoShaHour" holds the registration's local hour counted from 1970 (date and hour in one
// number), so a registration of yesterday's 10:00 never blocks today's. The window notes every
// hour it has seen (checkHour), so the list is rebuilt once an hour and not every frame, and a
// check that found the draw still to come leaves no mark behind: it is asked again when the hour
// has passed.
// Laid out on "ui/ZhengDianKaiQiangUI". Game thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/ObjRef.h"
#include "game/platform/PlatformTypes.h"
#include "game/shell/PopUIBase.h"

namespace eng {
class Button;
class RectTransform;
class Text;
}  // namespace eng

namespace game {

// The local hour of a UTC time, counted from 1970 (local midnight of day 0 is hour 0).
int64_t LocalHourStamp(int64_t utcMs, int offsetSec);
int64_t CurrentHourStamp();
// The countdown to the next full hour: "{mm}分{ss}秒" with 59 - minute and 59 - second.
std::string LeftTimeText(int minute, int second);

// One message of the withdrawals list.
struct MiaoShaData {
    bool isMe = false;
    std::string message;

    explicit MiaoShaData(bool me);
    // The amount pool: eight of prize 1, six of prize 2, two of prize 3 (built once).
    static const std::vector<float>& moneys();
    // The shared pool of the list; the next message moves the last to the front and returns it.
    static std::vector<MiaoShaData>& pool();
    static MiaoShaData Next();
    static void Refill(int count);  // Replaces the pool with new messages of other players.
};

// One prize of the window; `id` (1 to 3) comes from the template.
class MiaoShaItem final : public eng::Component {
public:
    eng::ObjRef<eng::Text> money;
    eng::ObjRef<eng::GameObject> baoming, clickbaoming, selected, locked;
    eng::ObjRef<eng::Button> button;
    int id = 1;
    bool open = false;
    VideoType vType = VideoType::MiaoSha1Reg;

    int RequiredDays() const;  // 1, 3, 7; 999 for any other id.
    void Refresh();
    void OnClicked();  // Registers for this prize.

    [[nodiscard]] eng::Result<void> Load(const nlohmann::json& fields) override;

protected:
    void Awake() override;
};

// One line of the list: it rises at `speed` and calls back when it leaves the top.
class MiaoShaMessage final : public eng::Component {
public:
    float speed = 20;
    float liveLong = 0;
    float due = 10;
    eng::ObjRef<eng::GameObject> self;  // The highlight of the player's own message.
    eng::ObjRef<eng::Text> text;
    std::function<void(MiaoShaMessage*)> cb;
    eng::RectTransform* rect() const;

    void Refresh(const MiaoShaData& data, float x, float y, std::function<void(MiaoShaMessage*)> callback);
    void Step(float dt);  // Moves it up; runs cb once it is above the top.

protected:
    void Awake() override;
};

// The list: eight lines made from the child "line", 71 units apart, cycling through the pool.
class MiaoShaSlideContent final : public eng::Component {
public:
    static constexpr float kTop = 270, kGap = 71;
    eng::ObjRef<eng::GameObject> lineTemplate;
    std::vector<eng::ObjRef<MiaoShaMessage>> miaoShaItems;

    void PlaceAtEnd(MiaoShaMessage* line);

protected:
    void Awake() override;
    void Update() override;
};

class ZhengDianKaiQiangUI final : public PopUIBase {
public:
    eng::ObjRef<eng::Button> CloseButton, TipsButton, TiXianButton, TiXianButtonFree, CloseSuccessButton,
        CloseFailButton;
    eng::ObjRef<eng::GameObject> statusOK, statusNo, miaoShaSuccess, miaoShaFail;
    eng::ObjRef<eng::Text> leftTime, miaoShaMoney;
    eng::ObjRef<MiaoShaItem> red1Comp, red2Comp, red3Comp;
    int64_t checkHour = 0;
    bool isRequesting = false;
    int tixianIndex = -1;
    bool hasFetched = false;
    bool hasVideo = false;

    void Show() override;
    void Close() override;
    void Render();
    void DetectPasshour();
    void ShowMiaoShaSuccess(bool success);
    void TiXian(bool withVideo);
    void OnCloseSuccess();
    // Frames that rebuilt the list (once an hour at most; the frame benchmark watches it).
    int rebuilds() const { return rebuilds_; }

protected:
    void Awake() override;
    void OnDestroy() override;
    void Update() override;

private:
    uint64_t refresh_ = 0;
    int rebuilds_ = 0;
};

}  // namespace game
