/*
 * Presents the gold of a finished battle, lets the slot machine pick a multiplier and offers the
 * multiplied sum for a video. Start hands the machine two callbacks and starts Reveal: one
 * callback records goldScale, the other sets nextTime to 0, which ends Reveal's wait. Reveal then
 * shows the matching badge and films a coin rain into a texture shown inside the window. goldScale
 * must be settled by then, as the badge, the rain and later the video bonus all read it. Both
 * buttons end in OnReturn, which destroys this window and opens the normal settlement.
 */
#include "game/features/SettleRewardUI.h"

#include <fmt/format.h>

#include "engine/app/Time.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/battle/BattleBase.h"
#include "game/battle/BirthGold.h"
#include "game/features/TigerMachine.h"
#include "game/gamedata/GlobalData.h"
#include "game/gamedata/PlayerData.h"
#include "game/platform/SDKManager.h"
#include "game/server/HttpAdapter.h"
#include "game/shell/UIManager.h"
#include "game/shell/WindowParts.h"

namespace game {
namespace {

using parts::SetActive;
using parts::SetText;

// The coins fall far below the level's table, out of sight of every other camera.
constexpr eng::Vec3 kCoinsHome{0, -1000, 0};
// Counted from the moment the reward appears, so it includes kPopInSec.
constexpr float kBeforeRainSec = 1;
constexpr float kGoldBgBackSec = 0.5f;
constexpr float kPopInSec = 0.35f;  // The "NextUI" state's length.

int BattleGold() {
    return GlobalData::battleInfo ? GlobalData::battleInfo->Gold() : 0;
}

}  // namespace

// Sets only how dense the rain is, not what is paid: the count rises from 75 to 300 while the
// multiplier goes from x2 to x10. The sum itself travels in dstNum.
int SettleRewardUI::CoinCount(GoldScale scale) {
    switch (scale) {
        case GoldScale::x2:
            return 75;
        case GoldScale::x5:
            return 150;
        case GoldScale::x10:
            return 300;
    }
    // Reached only by a value outside the three named scales.
    return 75;
}

GoldScale SettleRewardUI::BadgeScale(size_t index) {
    static constexpr GoldScale kOrder[] = {GoldScale::x2, GoldScale::x5, GoldScale::x10};
    // The order repeats after three badges, so index 4 stands for x5 just as index 1 does.
    return kOrder[index % 3];
}

void SettleRewardUI::Awake() {
    UIBase::Awake();
    eng::Transform* root = GetTransform();
    slotMachineUI = parts::FindObject(root, "slotMachineUI");
    nextUI = parts::FindObject(root, "nextUI");
    goldBg = parts::FindObject(root, "goldBg");
    paytable = parts::FindObject(root, "paytable");
    // Badges are named multiply0, multiply1 and so on, and the search stops at the first missing
    // number, so the names must have no gaps. Their position in the list is what BadgeScale turns
    // into a scale.
    for (int i = 0;; ++i) {
        eng::ObjRef<eng::GameObject> badge = parts::FindObject(root, fmt::format("multiply{}", i).c_str());
        if (!badge) {
            break;
        }
        multiplys.push_back(badge);
    }
    goldAddText = FindPart<eng::Text>(root, "goldAddText");
    goldAddText2 = FindPart<eng::Text>(root, "goldAddText2");
    starAddText = FindPart<eng::Text>(root, "starAddText");
    getButton = FindPart<eng::Button>(root, "getButton");
    returnButton = FindPart<eng::Button>(root, "returnButton");
    if (eng::Transform* t = mFindChildRecursive(root, "tigerMachine")) {
        tigerMachine = t->GetGameObject()->GetComponent<TigerMachine>();
    }
    const eng::ObjRef<SettleRewardUI> self(this);
    if (eng::Button* b = getButton.Get()) {
        b->onClick.AddListener([self] {
            if (SettleRewardUI* ui = self.Get()) {
                ui->OnGet();
            }
        });
    }
    if (eng::Button* b = returnButton.Get()) {
        b->onClick.AddListener([self] {
            if (SettleRewardUI* ui = self.Get()) {
                ui->OnReturn();
            }
        });
    }
}

void SettleRewardUI::OnEnable() {
    UIBase::OnEnable();
    GlobalData::isPaused = true;
}

void SettleRewardUI::Start() {
    eng::Transform* root = GetTransform();
    // The coin set is placed before Reveal starts the rain. Its own child camera moves with it and
    // later films the coins for the window.
    if (eng::Transform* birth = mFindChildRecursive(root, "birthgold")) {
        birth->SetPosition(kCoinsHome);
        birth->SetRotation(eng::Quat::Identity());
        if (eng::Transform* cam = birth->Find("Camera")) {
            camera = cam->GetGameObject()->GetComponent<eng::Camera>();
        }
    }
    if (eng::GameObject* next = nextUI.Get()) {
        if (eng::Transform* gold = mFindChildRecursive(next->GetTransform(), "gold")) {
            dstRt = gold->GetGameObject()->GetComponent<eng::RawImage>();
        }
    }
    const int gold = BattleGold();
    SetText(goldAddText, fmt::format("+{}", gold));
    SetText(starAddText, fmt::format("+{}", GlobalData::battleInfo ? GlobalData::battleInfo->StarNum() : 0));
    StartRoutine(Reveal());
    const eng::ObjRef<SettleRewardUI> self(this);
    if (TigerMachine* machine = tigerMachine.Get()) {
        machine->Init(
            [self](GoldScale scale) {
                // The scale is kept in PlayerData even if the window is already gone; the window's
                // own copy is what Reveal and OnGet use.
                PlayerData::goldScale = scale;
                if (SettleRewardUI* ui = self.Get()) {
                    ui->goldScale = scale;
                }
            },
            [self] {
                if (SettleRewardUI* ui = self.Get()) {
                    ui->nextTime = 0;
                }
            });
    } else {
        ENG_LOG_WARN("game", "SettleRewardUI: the template has no tigerMachine");
        // With no machine nothing would cut the countdown short, so it is ended here and the
        // reward comes straight away.
        nextTime = 0;
    }
}

eng::Routine SettleRewardUI::Reveal() {
    // nextTime is both a time limit and a signal: it runs down frame by frame, and the machine's
    // second callback ends the wait early by setting it to 0. If the machine never reports, the
    // reward still appears when the time runs out.
    while (nextTime > 0) {
        nextTime -= eng::Time::DeltaTime();
        co_await eng::Wait::NextFrame();
    }
    revealed_ = true;
    SetActive(nextUI, true);
    PlayAnim("NextUI");
    for (size_t i = 0; i < multiplys.size(); ++i) {
        SetActive(multiplys[i], BadgeScale(i) == goldScale);
    }
    const int gold = BattleGold();
    if (eng::GameObject* next = nextUI.Get()) {
        // Searched below nextUI only, as a search from the root for the same name could find the
        // label outside it. This one shows the gold before multiplying.
        if (eng::Transform* t = mFindChildRecursive(next->GetTransform(), "goldAddText")) {
            if (auto* text = t->GetGameObject()->GetComponent<eng::Text>()) {
                text->text = fmt::format(" + {}", gold);
            }
        }
    }
    // The reward grows over the pay table, whose lowest row reaches past the coin tray: once the
    // reward stands at full size the table goes, or its edge would peek out under the tray.
    co_await eng::Wait::Seconds(kPopInSec);
    SetActive(paytable, false);
    // The rest of the second: 1 - 0.35 = 0.65.
    co_await eng::Wait::Seconds(kBeforeRainSec - kPopInSec);
    eng::Result<std::shared_ptr<eng::RenderTexture>> texture =
        eng::RenderTexture::Create(kTextureSize, kTextureSize, 24);
    if (texture) {
        // The camera draws into this texture and the image shows it, so all three hold the same
        // one. If it cannot be created, the failure is logged and the sequence still runs to its
        // end.
        rt = *texture;
        if (eng::Camera* cam = camera.Get()) {
            cam->targetTexture = rt;
        }
        if (eng::RawImage* image = dstRt.Get()) {
            image->texture = rt;
        }
    } else {
        ENG_LOG_WARN("game", "SettleRewardUI: {}", texture.error().message);
    }
    SetActive(goldBg, false);
    if (eng::Transform* birth = mFindChildRecursive(GetTransform(), "birthgold")) {
        if (BirthGold* rain = birth->GetGameObject()->GetComponentInChildren<BirthGold>(true)) {
            // Everything is set before the object is activated below, so the rain starts with its
            // values in place. With 120 gold and a scale of value 5, dstNum is 600, written to
            // goldAddText2.
            rain->count = CoinCount(goldScale);
            rain->dstNum = gold * static_cast<int>(goldScale);
            rain->numText = goldAddText2;
            // A start point already set in the template is kept.
            if (!rain->birthPos) {
                if (eng::Transform* at = birth->Find("birthPos")) {
                    rain->birthPos = at->GetGameObject();
                }
            }
            rain->GetGameObject()->SetActive(true);
        }
    }
    co_await eng::Wait::Seconds(kGoldBgBackSec);
    SetActive(goldBg, true);
}

void SettleRewardUI::OnGet() {
    const eng::ObjRef<SettleRewardUI> self(this);
    SDKManager::instance().WatchVideo(
        VideoType::battleEnd,
        [self](bool watched) {
            // Unlike a closed window, an unfinished video leaves everything as it is, and the
            // player can still press either button. If the window is gone by the end, no bonus is
            // added.
            SettleRewardUI* ui = self.Get();
            if (!watched || ui == nullptr) {
                return;
            }
            HttpAdapter::instance().AddVideoTime(VideoType::battleEnd, {}, {});
            if (const auto& battle = GlobalData::battleInfo) {
                battle->WatchSettleVideo = true;
                // Only the part above the base is added, since the battle's gold already counts
                // once: 120 gold at a scale of value 5 adds 120 x 4 = 480, which makes the 600 the
                // rain counted to.
                battle->earned.extrGold += battle->Gold() * (static_cast<int>(ui->goldScale) - 1);
            }
            ui->OnReturn();
        },
        {}, true, true);
}

// Reached from the return button without a bonus, and from OnGet after the bonus is booked, so the
// next window finds the final figures.
void SettleRewardUI::OnReturn() {
    DestroySelf();
    UIManager::instance()->Show(eUIType::SettleNormalUI);
}

void SettleRewardUI::OnDestroy() {
    if (eng::Camera* cam = camera.Get()) {
        // The camera, the image and rt share ownership of the texture, so all three let go here;
        // one left holding it would keep it in memory.
        cam->targetTexture.reset();
    }
    if (eng::RawImage* image = dstRt.Get()) {
        image->texture.reset();
    }
    rt.reset();
    UIBase::OnDestroy();
}

}  // namespace game
