/*
 * Runs the rules dialog: Awake looks up the three texts and the two closing buttons by name in the
 * window's template, and SetData then activates the text of the given type and hides the others.
 * SetData works on the references Awake stored, so it has nothing to switch before Awake has run.
 */
#include "game/shell/TipsUI.h"

#include "game/gamedata/Utils.h"

namespace game {

namespace {
eng::Button* FindButton(eng::Transform* root, std::string_view name) {
    eng::Transform* t = mFindChildRecursive(root, name);
    return t == nullptr ? nullptr : t->GetGameObject()->GetComponent<eng::Button>();
}
}  // namespace

void TipsUI::Awake() {
    UIBase::Awake();
    eng::Transform* root = GetTransform();
    auto object = [root](std::string_view name) {
        eng::Transform* t = mFindChildRecursive(root, name);
        return eng::ObjRef<eng::GameObject>(t == nullptr ? nullptr : t->GetGameObject());
    };
    changgui = object("changgui");
    meirijiangli = object("meirijiangli");
    zhengdianmiaosha = object("zhengdianmiaosha");
    if (eng::Transform* t = mFindChildRecursive(root, "closeBtn")) {
        closeBtn = t->GetGameObject()->GetComponent<eng::Button>();
    }
    eng::ObjRef<TipsUI> self(this);
    // The corner cross and the "我知道了" button both close; Close plays the close sound.
    for (eng::Button* b : {closeBtn.Get(), FindButton(root, "okBtn")}) {
        // A template may lack either button; the other one still gets its listener.
        if (b == nullptr) {
            continue;
        }
        b->playClickSound = false;
        b->onClick.AddListener([self] {
            if (TipsUI* ui = self.Get()) {
                ui->Close();
            }
        });
    }
}

void TipsUI::SetData(eTipsType id) {
    auto show = [](const eng::ObjRef<eng::GameObject>& obj, bool on) {
        if (eng::GameObject* o = obj.Get()) {
            o->SetActive(on);
        }
    };
    // Comparing the type for all three texts means a second call needs no reset: going from
    // ChangGui to MiaoSha hides changgui and shows zhengdianmiaosha.
    show(changgui, id == eTipsType::ChangGui);
    show(meirijiangli, id == eTipsType::DailyReward);
    show(zhengdianmiaosha, id == eTipsType::MiaoSha);
}

}  // namespace game
