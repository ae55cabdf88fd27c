/*
 * Animates gold labels when the balance changes. Both presenters subscribe in OnEnable and, in
 * OnDisable, unsubscribe and kill the running count, so a hidden one does no work. A CoinPresenter
 * event starts two independent things: a count that replaces the previous one, and a new tip
 * object that removes itself.
 */
#include "game/shell/CoinPresenter.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "game/gamedata/PlayerData.h"
#include "game/gamedata/Utils.h"
#include "game/shell/CoinCounter.h"
#include "game/shell/EventCenter.h"

namespace game {

void CoinTips::Init(int amt) {
    if (auto* text = GetGameObject()->GetComponent<eng::Text>()) {
        // Only the plus sign is added by hand, since to_string already writes the minus.
        text->text = amt >= 0 ? "+" + std::to_string(amt) : std::to_string(amt);
    }
    eng::Tweens::LocalMoveY(GetTransform(), kRiseY, kLifeSec).SetTarget(GetTransform());
    // The delay equals the length of the rise, so the tip goes as it reaches the top.
    eng::Object::Destroy(GetGameObject(), kLifeSec);
}

void CoinPresenter::Awake() {
    if (!num) {
        if (eng::Transform* t = mFindChildRecursive(GetTransform(), "num")) {
            num = t->GetGameObject()->GetComponent<eng::Text>();
        }
    }
    if (!tipsRoot) {
        eng::Transform* t = mFindChildRecursive(GetTransform(), "tipsRoot");
        tipsRoot = t != nullptr ? t : GetTransform();
    }
}

void CoinPresenter::OnEnable() {
    // Changes made while disabled were not heard, so the balance is read afresh each time.
    Show(PlayerData::Coin());
    const eng::ObjRef<CoinPresenter> self(this);
    token_ = EventCenter::AddGold.AddListener([self](int from, int to) {
        CoinPresenter* p = self.Get();
        if (p == nullptr) {
            return;
        }
        // Two counts running at once would write the same label in turn.
        p->count_.Kill();
        p->count_ = CountGold(p, from, to, kCountSec, [self](int v) {
            if (CoinPresenter* q = self.Get()) {
                q->Show(v);
            }
        });
        // The tip shows the whole change at once while the label still counts: 100 to 120 floats
        // "+20".
        p->Tip(to - from);
    });
}

void CoinPresenter::OnDisable() {
    EventCenter::AddGold.RemoveListener(token_);
    token_ = 0;
    count_.Kill();
}

void CoinPresenter::Show(int value) {
    if (eng::Text* t = num.Get()) {
        t->text = std::to_string(value);
    }
}

void CoinPresenter::Tip(int amt) {
    eng::GameObject* tip = nullptr;
    if (tipTemplate) {
        if (auto made = eng::Instantiate(*tipTemplate, tipsRoot.Get()); made) {
            tip = *made;
        }
    }
    // Reached both when no template is set and when instantiating it fails, so the change is still
    // shown. The plain tip borrows the label's size and colour if there is a label.
    if (tip == nullptr) {
        tip = eng::GameObject::Create("CoinTips", tipsRoot.Get());
        tip->AddComponent<eng::RectTransform>();
        eng::Text* text = tip->AddComponent<eng::Text>();
        if (eng::Text* shown = num.Get()) {
            text->fontSize = shown->fontSize;
            text->color = shown->color;
        }
    }
    // A template without a CoinTips gets one here, because Init is what sets the text, starts the
    // rise and schedules the removal.
    CoinTips* tips = tip->GetComponent<CoinTips>();
    if (tips == nullptr) {
        tips = tip->AddComponent<CoinTips>();
    }
    tips->Init(amt);
}

void GoldPresenter::Awake() {
    if (!goldText) {
        goldText = GetGameObject()->GetComponent<eng::Text>();
    }
}

// The label keeps its existing text until the first event, whose count then starts from the old
// balance.
void GoldPresenter::OnEnable() {
    const eng::ObjRef<GoldPresenter> self(this);
    token_ = EventCenter::AddGold.AddListener([self](int from, int to) {
        GoldPresenter* p = self.Get();
        if (p == nullptr) {
            return;
        }
        p->count_.Kill();
        p->count_ = CountGold(p, from, to, kCountSec, [self](int v) {
            // The label is tested apart from the presenter, as either may be missing when a value
            // arrives.
            if (GoldPresenter* q = self.Get(); q != nullptr && q->goldText) {
                q->goldText->text = std::to_string(v);
            }
        });
    });
}

void GoldPresenter::OnDisable() {
    EventCenter::AddGold.RemoveListener(token_);
    token_ = 0;
    count_.Kill();
}

}  // namespace game
