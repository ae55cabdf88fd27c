// PopUIBase: the pop-ups the main menu can chain one after another. cb runs right after the window's
// close has begun (the next pop-up of the chain opens while this one plays "PopUpOut"). Two optional
// backgrounds, bgPop and bgNormal (children of those names when not set): exactly one shows; Show
// switches to the normal one, an opener that chains pop-ups calls ChangePopBg(true) afterwards.
#pragma once

#include <functional>

#include "engine/core/GameObject.h"
#include "game/shell/UIBase.h"

namespace game {

class PopUIBase : public UIBase {
public:
    std::function<void()> cb;  // Empty: nothing runs.
    eng::ObjRef<eng::GameObject> bgPop;
    eng::ObjRef<eng::GameObject> bgNormal;

    void Show() override;   // UIBase::Show, then ChangePopBg(false).
    void Close() override;  // UIBase::Close, then cb (once: a second Close does not run it again).

    virtual void SetCallBack(std::function<void()> callback);
    virtual void ChangePopBg(bool active);  // active: bgPop shows; else bgNormal.

protected:
    void Awake() override;

private:
    bool cbRan_ = false;
};

}  // namespace game
