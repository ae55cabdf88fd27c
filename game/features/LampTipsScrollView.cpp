// LampTipsScrollView: the banner's endless chain of lines.
#include "game/features/LampTipsScrollView.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/resources/Template.h"
#include "game/features/LampTipsManager.h"
#include "game/gamedata/PlayerData.h"
#include "game/gamedata/Utils.h"

namespace game {

void LampTipsScrollView::Awake() {
    if (!contentRect) {
        contentRect = eng::ObjRef<eng::Transform>(mFindChildRecursive(GetTransform(), "contentRect"));
    }
    // A missing server record counts as closed, and it is tested first because redOpen is read
    // through it.
    const bool redOpen = PlayerData::serverData() && PlayerData::serverData()->redOpen;
    if (!redOpen) {
        GetGameObject()->SetActive(false);
    }
}

void LampTipsScrollView::Start() {
    if (eng::Transform* c = contentRect.Get()) {
        // Clears whatever children the template carries under contentRect before the first line is
        // made.
        mRemoveChildren(c);
    }
    lampTipsItems.clear();
    ShowNext();
}

// Makes one line and leaves the next to that line's completion, so just one chain runs. An early
// return ends the chain, as no completion is then left to call this again.
void LampTipsScrollView::ShowNext() {
    eng::Transform* parent = contentRect.Get();
    if (parent == nullptr) {
        return;
    }
    // Finished lines left the screen; dropping them keeps the banner from growing without end.
    std::erase_if(lampTipsItems, [](const eng::ObjRef<LampTipsItem>& i) { return !i; });
    auto tmpl = eng::LoadTemplate(kLineTemplate);
    if (!tmpl) {
        ENG_LOG_WARN("game", "LampTipsScrollView: the line: {}", tmpl.error().message);
        return;
    }
    auto made = eng::Instantiate(**tmpl, parent);
    if (!made) {
        ENG_LOG_WARN("game", "LampTipsScrollView: the line: {}", made.error().message);
        return;
    }
    LampTipsItem* item = (*made)->GetComponent<LampTipsItem>();
    if (item == nullptr) {
        return;
    }
    lampTipsItems.emplace_back(item);
    const eng::ObjRef<LampTipsScrollView> self(this);
    const eng::ObjRef<eng::GameObject> line(*made);
    // Each completion handles line and view apart: the finished line is destroyed even if the
    // banner is gone, and a next line is started only if the banner still exists. The chain goes
    // through the routine's end, not through nested calls here, so it doesn't deepen the stack
    // from SetData.
    item->SetData(LampTipsManager::instance()->PopLampData(), [self, line] {
        if (eng::GameObject* l = line.Get()) {
            eng::Object::Destroy(l);
        }
        if (LampTipsScrollView* view = self.Get()) {
            view->ShowNext();
        }
    });
}

}  // namespace game
