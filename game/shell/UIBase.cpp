/*
 * Carries a window from opening to removal. Show starts the opening animation; Close starts the
 * closing one and leaves a routine waiting for its end, which then leads through
 * OnCloseAnimationFinished to DestroySelf. Two flags guard the path: isClosing_ lets a close begin
 * once, and unregistered_ lets the window report its end to UIManager once, whether DestroySelf or
 * an outside destruction comes first.
 */
#include "game/shell/UIBase.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/resources/Template.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "game/gamedata/Utils.h"
#include "game/shell/AudioManager.h"
#include "game/shell/AudioNames.h"
#include "game/shell/UIManager.h"
#include "game/shell/UIMapping.h"

namespace game {

namespace {

// Waits until the animator is gone or disabled, or stands in "Finished", then ends the close.
eng::Routine CloseWait(eng::ObjRef<UIBase> self, eng::ObjRef<eng::Animator> anim) {
    // The animator is fetched anew at each check because it can vanish during the wait. One that
    // is gone or disabled also ends the wait, since it would not get to "Finished".
    co_await eng::Wait::Until([anim] {
        eng::Animator* a = anim.Get();
        return a == nullptr || !a->IsActiveAndEnabled() || a->IsInState(eng::UIAnimHash::kFinished);
    });
    // The window may have been destroyed while the routine waited; the reference then yields null
    // and nothing is left to finish.
    if (UIBase* window = self.Get()) {
        window->OnCloseAnimationFinished();
    }
}

}  // namespace

void UIBase::Awake() {
    if (!animator) {
        animator = GetGameObject()->GetComponent<eng::Animator>();
    }
    if (!closeBg) {
        closeBg = mFindChildRecursive(GetTransform(), "closeBg");
    }
}

void UIBase::OnDestroy() {
    // Destroyed by someone else (a scene change, CloseAll of the root): the registry must not keep
    // a dead entry. OnScreenClosed ignores a window it does not hold.
    if (!unregistered_) {
        unregistered_ = true;
        // existing() is used because instance() would build a new window root in the middle of a
        // teardown.
        if (UIManager* manager = UIManager::existing()) {
            manager->OnScreenClosed(this);
        }
    }
}

void UIBase::Initialize() {
    eng::Transform* bg = closeBg.Get();
    if (bg == nullptr) {
        return;
    }
    eng::Button* button = mGetComponentOrAdd<eng::Button>(bg->GetGameObject());
    // The close sound comes from Close; the button's own click sound would double it.
    button->playClickSound = false;
    button->pressedScale = 1;  // A backdrop does not shrink under the finger.
    // The listener holds a reference instead of a bare this, so a click that arrives after the
    // window is gone finds null.
    eng::ObjRef<UIBase> self(this);
    button->onClick.AddListener([self] {
        if (UIBase* window = self.Get()) {
            window->Close();
        }
    });
}

bool UIBase::haveAudio() const {
    return uiType_ != eUIType::LoadingUI;
}

void UIBase::Show() {
    isClosing_ = false;
    if (haveAudio()) {
        AudioManager::PlaySound(AudioNames::openview);
    }
    // A window shown again during its close must drop the pending wait, or that wait would still
    // destroy it.
    if (closeWait_) {
        StopRoutine(closeWait_);
        closeWait_ = {};
    }
    PlayAnim(eng::UIAnimHash::kPopUpIn);
}

void UIBase::Close() {
    if (uiType_ == eUIType::UpdateAPKUI) {
        return;  // A forced update cannot be dismissed; the window leaves through DestroySelf.
    }
    // The sound comes before the isClosing_ test, so a second tap during the closing animation is
    // heard but starts no second close.
    AudioManager::PlaySound(haveAudio() ? AudioNames::closeview : AudioNames::click);
    if (isClosing_) {
        return;
    }
    isClosing_ = true;
    CloseWithAnimation();
}

void UIBase::CloseWithAnimation() {
    eng::Animator* anim = animator.Get();
    // When there is no usable animator, or Play reports that "PopUpOut" did not start, the window
    // ends here, because a wait for "Finished" might not return.
    if (anim == nullptr || !anim->IsActiveAndEnabled() || !anim->Play(eng::UIAnimHash::kPopUpOut)) {
        OnCloseAnimationFinished();
        return;
    }
    closeWait_ = StartRoutine(CloseWait(this, anim));
}

void UIBase::OnCloseAnimationFinished() {
    DestroySelf();
}

void UIBase::DestroySelf() {
    if (closeWait_) {
        StopRoutine(closeWait_);
        closeWait_ = {};
    }
    eng::Object::Destroy(GetGameObject());
    // Setting the flag here keeps OnDestroy, which follows from the Destroy above, from reporting
    // the window a second time.
    if (!unregistered_) {
        unregistered_ = true;
        if (UIManager* manager = UIManager::existing()) {
            manager->OnScreenClosed(this);
        }
    }
}

void UIBase::PlayAnim(std::string_view state) {
    if (eng::Animator* anim = animator.Get()) {
        anim->Play(state);
    }
}

void UIBase::PlayAnim(int32_t stateHash) {
    eng::Animator* anim = animator.Get();
    if (anim == nullptr) {
        return;
    }
    // A hash cannot be turned back into a name, so these six names are hashed in turn and
    // compared. Any other state has to be played by name.
    for (std::string_view name :
         {eng::UIAnimHash::kPopUpIdle, eng::UIAnimHash::kPopUpIn, eng::UIAnimHash::kPopUpOut,
          eng::UIAnimHash::kFinished, eng::UIAnimHash::kArrowShake, eng::UIAnimHash::kArrowIdle}) {
        if (eng::Animator::StringToHash(name) == stateHash) {
            anim->Play(name);
            return;
        }
    }
    eng::Log::Warning(fmt::format("{}: no animator state with hash {}", Name(), stateHash));
}

void UIBase::PlayClickSound() {
    AudioManager::PlaySound(AudioNames::click);
}

void UIBase::InjectCoin() {
    auto tmpl = TemplateMapping::GetTemplate(TemplateMapping::kCoin);
    auto made = eng::Instantiate(*tmpl, GetTransform());
    if (!made) {
        eng::Log::Warning(made.error().message);
        return;
    }
    // Set only on success; after a failed build coinTrans keeps its earlier value.
    coinTrans = (*made)->GetTransform();
}

}  // namespace game
