// RewardUI: the cards, the two buttons and the one callback.
#include "game/shell/RewardUI.h"

#include <algorithm>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/resources/Template.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/gamedata/ItemsManager.h"
#include "game/gamedata/Utils.h"
#include "game/platform/SDKManager.h"
#include "game/server/HttpAdapter.h"

namespace game {
namespace {

// Shows a set of rewards as centred cards and reports through one callback whether the player
// watched a video. Show clears the previous use, so it has to run before InjectRewards, which
// stores the callback, builds the cards and places the buttons. Both buttons end in Close: OnFetch
// directly, OnAds once the video has finished. Close passes watchVideo to the callback once.
constexpr const char* kRowTemplate = "ui/RewardItem";
constexpr int kPerLine = 3;          // Cards side by side before a new line starts.
constexpr float kCardStepX = 178;    // Canvas units from one card's centre to the next.
constexpr float kCardStepY = 210;

}  // namespace

// Remembers the fetch button's designed x, because InjectRewards moves the button to 0 when no
// video is offered and needs the old place for a later use.
void RewardUI::Awake() {
    UIBase::Awake();
    eng::Transform* root = GetTransform();
    content = mFindChildRecursive(root, "content");
    FetchButton = FindPart<eng::Button>(root, "FetchButton");
    AdsButton = FindPart<eng::Button>(root, "AdsButton");
    const eng::ObjRef<RewardUI> self(this);
    if (eng::Button* b = FetchButton.Get()) {
        if (auto* rect = b->GetGameObject()->GetComponent<eng::RectTransform>()) {
            fetchX_ = rect->anchoredPosition.x;
        }
        b->onClick.AddListener([self] {
            if (RewardUI* ui = self.Get()) {
                ui->OnFetch();
            }
        });
    }
    if (eng::Button* b = AdsButton.Get()) {
        b->onClick.AddListener([self] {
            if (RewardUI* ui = self.Get()) {
                ui->OnAds();
            }
        });
    }
}

void RewardUI::Show() {
    UIBase::Show();
    cb = nullptr;
    watchVideo = false;
    rewards.clear();
    // Cards from the last use are destroyed here rather than in Close, so they remain in place
    // while the window closes.
    for (const auto& row : rows_) {
        if (eng::GameObject* obj = row.Get()) {
            eng::Object::Destroy(obj);
        }
    }
    rows_.clear();
    canRepat = true;
    cbRan_ = false;
}

void RewardUI::InjectRewards(std::vector<RewardElemet> arr, std::function<void(bool)> callback,
                             bool repeat) {
    cb = std::move(callback);
    canRepat = repeat;
    // Rewards are appended: a second call without Show in between adds its cards to those present,
    // and LayOutRows then places them all together.
    for (const RewardElemet& reward : arr) {
        rewards.push_back(reward);
        AddRow(reward);
    }
    LayOutRows();
    if (eng::Button* b = AdsButton.Get()) {
        b->GetGameObject()->SetActive(canRepat);
    }
    // Alone, the fetch button takes the middle of the panel.
    if (eng::Button* b = FetchButton.Get()) {
        if (auto* rect = b->GetGameObject()->GetComponent<eng::RectTransform>()) {
            rect->anchoredPosition.x = canRepat ? fetchX_ : 0.0f;
        }
    }
}

void RewardUI::InjectRewards(RewardElemet element, std::function<void(bool)> callback, bool repeat) {
    InjectRewards(std::vector<RewardElemet>{element}, std::move(callback), repeat);
}

// A card that cannot be built is logged and left out; its reward still stays in rewards.
void RewardUI::AddRow(const RewardElemet& reward) {
    eng::Transform* parent = content.Get();
    if (parent == nullptr) {
        return;
    }
    auto tmpl = eng::LoadTemplate(kRowTemplate);
    if (!tmpl) {
        eng::Log::Warning(fmt::format("RewardUI: {}", tmpl.error().message));
        return;
    }
    auto made = eng::Instantiate(**tmpl, parent);
    if (!made) {
        eng::Log::Warning(fmt::format("RewardUI: {}", made.error().message));
        return;
    }
    eng::GameObject* row = *made;
    // Recorded before the icon is looked up, so a card without one is still laid out and later
    // destroyed.
    rows_.emplace_back(row);
    eng::Transform* icon = mFindChildRecursive(row->GetTransform(), "icon");
    if (icon == nullptr) {
        return;
    }
    if (auto* image = icon->GetGameObject()->GetComponent<eng::Image>()) {
        // Without a sprite the image keeps what the template gave it.
        if (auto sprite = ItemsManager::GetItemSprite(reward.id, reward.id == kGoldItem)) {
            image->sprite = std::move(sprite);
        }
    }
    if (eng::Transform* amount = mFindChildRecursive(icon, "amout")) {
        if (auto* text = amount->GetGameObject()->GetComponent<eng::Text>()) {
            text->text = fmt::format("+{0}", reward.amt);
        }
    }
}

// Centres each line by its own number of cards and the block of lines around zero. Five cards make
// (5 + 2) / 3 = 2 lines: the first at x -178, 0, 178 and y 105, the second at x -89, 89 and y
// -105.
void RewardUI::LayOutRows() {
    const int count = static_cast<int>(rows_.size());
    const int lines = (count + kPerLine - 1) / kPerLine;
    for (int i = 0; i < count; ++i) {
        eng::GameObject* row = rows_[i].Get();
        auto* rect = row != nullptr ? row->GetComponent<eng::RectTransform>() : nullptr;
        if (rect == nullptr) {
            // A skipped card keeps its slot, so the others do not move up.
            continue;
        }
        const int line = i / kPerLine;
        const int inLine = std::min(kPerLine, count - line * kPerLine);
        const float x = (static_cast<float>(i % kPerLine) - static_cast<float>(inLine - 1) / 2) * kCardStepX;
        const float y = (static_cast<float>(lines - 1) / 2 - static_cast<float>(line)) * kCardStepY;
        rect->anchoredPosition = {x, y};
    }
}

void RewardUI::Close() {
    UIBase::Close();
    if (cbRan_) {
        return;
    }
    // Set before the callback runs, and cb is emptied by the exchange, so a Close made from inside
    // the callback cannot run it again.
    cbRan_ = true;
    if (auto callback = std::exchange(cb, nullptr)) {
        callback(watchVideo);
    }
}

void RewardUI::OnFetch() {
    Close();
}

// videoPending_ ignores further taps until the video reports back; both callbacks clear it, so the
// player can try again after a failure.
void RewardUI::OnAds() {
    if (videoPending_) {
        return;
    }
    videoPending_ = true;
    const eng::ObjRef<RewardUI> self(this);
    SDKManager::instance().WatchVideo(
        VideoType::reward,
        [self](bool finished) {
            RewardUI* ui = self.Get();
            if (ui != nullptr) {
                ui->videoPending_ = false;
            }
            if (!finished) {
                return;  // Nothing changes: the player may take the rewards plainly.
            }
            // Reported even when the window is gone, since the video was watched to the end; the
            // window's own steps below need it alive.
            HttpAdapter::instance().AddVideoTime(VideoType::reward, {}, {});
            if (ui != nullptr) {
                // Must come before Close, which hands this value to the callback.
                ui->watchVideo = true;
                ui->Close();
            }
        },
        [self](int /*code*/, const std::string& /*message*/) {
            if (RewardUI* ui = self.Get()) {
                ui->videoPending_ = false;
            }
        },
        true, true);
}

}  // namespace game
