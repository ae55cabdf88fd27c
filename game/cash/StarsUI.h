// StarsUI: the star box. Stars won in levels open a box (cost: global row 1) after a video; the
// server decides what it pays into the star balance. Shows that balance, the progress to the next
// box, the threshold for withdrawing and a countdown to the event's end (the record's
// starFinishDate, ms since 1970). A record whose end is empty or unreadable shows no countdown
// (and says so in the log) rather than "活动结束". Laid out on "ui/StarsUI". Game thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/ObjRef.h"
#include "engine/core/Routine.h"
#include "engine/ui/Animator.h"
#include "game/shell/PopUIBase.h"

namespace eng {
class Button;
class Text;
}  // namespace eng

namespace game {

// The event's countdown, one tick a second: "活动结束" once over; else a second less, then the
// days, hours, minutes and seconds left ("2天5时0秒": zero parts left out, but seconds always).
struct StarCountdown {
    int64_t leftSec = 0;
    bool activityOver = false;
    std::string Tick();
};

class StarsUI final : public PopUIBase {
public:
    eng::ObjRef<eng::Text> goldAmout, leijiAmout, activityTime, starProgress, curStage;
    eng::ObjRef<eng::Button> closeButton, openButton, lijiTxButton;
    StarCountdown countdown;

    void Show() override;
    void Close() override;
    void Render();
    void OnOpenBox();
    // The event's seconds left at nowUtcMs, or none when the end is empty or not a number.
    static std::optional<int64_t> LeftSeconds(const std::string& starFinishDate, int64_t nowUtcMs);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    eng::Routine CountDown();
    eng::RoutineHandle countdown_;
    uint64_t refresh_ = 0;
};

// The star box button of the main menu: the stars towards the next box ("starProgess", the
// menu's pill), the ready mark "notice" and a star that pops out ("starAnim", state "starPop")
// now and then. Refreshed whenever it is shown and again every 10 to 16 real seconds.
class StarBoxHelper final : public eng::Component {
public:
    eng::ObjRef<eng::Text> starProgess;
    eng::ObjRef<eng::GameObject> notice;
    eng::ObjRef<eng::Animator> starAnim;
    eng::RoutineHandle tween;  // The pending refresh.

    void Refresh(bool first);

protected:
    void Awake() override;
    void OnEnable() override;

private:
    void Apply(bool first);
    eng::Routine Later();
};

}  // namespace game
