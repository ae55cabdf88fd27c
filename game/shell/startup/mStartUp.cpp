// mStartUp: the first scene load and its progress.
#include "game/shell/startup/mStartUp.h"

#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/shell/startup/SceneNames.h"

namespace game {
namespace {

float gLastProgress = 0;

}  // namespace

float mStartUp::LastProgress() {
    return gLastProgress;
}

void mStartUp::Awake() {
    gLastProgress = 0;
    if (eng::Transform* t = GetTransform()->Find("bar/progress")) {
        progress = t->GetGameObject()->GetComponent<eng::Image>();
    }
    if (eng::Transform* t = GetTransform()->Find("bar/text")) {
        text = t->GetGameObject()->GetComponent<eng::Text>();
    }
    op_ = eng::SceneLoader::LoadSceneAsync(std::string(SceneNames::loading));
    // The loading scene replaces this one in the frame it is built: the last word is said here.
    op_->onCompleted.AddListener([](const eng::AsyncOperation& op) {
        gLastProgress = op.Progress();
        eng::Log::Info(fmt::format("{}%", static_cast<int>(op.Progress() * 100)));
        if (op.HasError()) {
            eng::Log::Warning("【ERROR】" + op.Error().message);
        }
    });
    Show(0);
}

void mStartUp::Update() {
    if (op_) {
        Show(op_->Progress());
    }
}

void mStartUp::Show(float fraction) {
    gLastProgress = fraction;
    const std::string label = fmt::format("{}%", static_cast<int>(fraction * 100));
    if (eng::Image* p = progress.Get()) {
        p->fillAmount = fraction;
    }
    if (eng::Text* t = text.Get()) {
        t->text = label;
    }
    eng::Log::Info(label);
}

}  // namespace game
