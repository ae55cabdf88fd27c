// UIBase: the base of every window. One component on the root of the window's template, made by
// the factory UIRegistry holds for the window's type (or named in the template itself). UIManager
// opens it: Initialize, then uiType is set, then Show ("PopUpIn", sound "openview"). Close plays
// "closeview" (or "click" for silent windows) on every call, but closes once: "PopUpOut", then a
// wait until the animator reaches "Finished", then OnCloseAnimationFinished destroys the window and
// takes it out of UIManager's registry. A window without an animator closes at once.
//
// A derived window binds its own buttons and subscribes to events in Awake (the template's children
// exist by then; find them with Find / mFindChildRecursive), unsubscribes in OnDestroy, and calls the
// base first when it overrides Show or Close. Game thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/ObjRef.h"
#include "engine/core/Transform.h"
#include "engine/ui/Animator.h"
#include "game/gamedata/Utils.h"
#include "game/shell/eUIType.h"

namespace game {

class UIBase : public eng::Component {
public:
    // Optional: the template's animator (on the root, found in Awake when not set). Absent: the
    // window opens and closes without animation.
    eng::ObjRef<eng::Animator> animator;
    // Optional: the dimmed background; a tap on it closes the window. Found in Awake as the child
    // "closeBg" (anywhere below the root) when not set.
    eng::ObjRef<eng::Transform> closeBg;
    // The coin counter that InjectCoin added, or none.
    eng::ObjRef<eng::Transform> coinTrans;

    eUIType uiType() const { return uiType_; }
    void SetUiType(eUIType type) { uiType_ = type; }
    // True from the first Close until the window is gone; Show clears it.
    bool isClosing() const { return isClosing_; }

    // When closeBg is set, gives it a button (adding one if it has none) whose click calls Close.
    virtual void Initialize();
    // Whether open and close play the window sounds: true unless the type is LoadingUI.
    virtual bool haveAudio() const;
    // Clears isClosing, plays "openview" when haveAudio, stops a running close-wait, plays "PopUpIn".
    virtual void Show();
    // See the top of this file. For UpdateAPKUI the request does nothing at all (no sound either),
    // so a forced update cannot be dismissed; that window leaves by DestroySelf.
    virtual void Close();
    // Destroys the window's object and tells UIManager (OnScreenClosed).
    virtual void OnCloseAnimationFinished();

    // "PopUpOut" and the wait for "Finished" (or the animator being disabled); at once without one.
    void CloseWithAnimation();
    // Destroys the window now, without the closing animation, and takes it out of the registry.
    void DestroySelf();
    // Plays the animator state of that name / hash (Animator::StringToHash), when an animator exists.
    void PlayAnim(std::string_view state);
    void PlayAnim(int32_t stateHash);
    void PlayClickSound();  // The sound "click".
    // Adds the coin counter (TemplateMapping id "coin") as a child of the window, in coinTrans.
    void InjectCoin();

protected:
    // The component T on the descendant called `name` (searched at any depth), or an empty ref.
    template <typename T>
    static eng::ObjRef<T> FindPart(eng::Transform* root, std::string_view name) {
        eng::Transform* t = mFindChildRecursive(root, name);
        return t == nullptr ? eng::ObjRef<T>() : eng::ObjRef<T>(t->GetGameObject()->GetComponent<T>());
    }

    void Awake() override;
    void OnDestroy() override;

private:
    eUIType uiType_ = eUIType::BattleUI;
    bool isClosing_ = false;
    bool unregistered_ = false;
    eng::RoutineHandle closeWait_;
};

}  // namespace game
