// LoginButtonAdapter: the login button's face for the platform: the Apple sign-in face on iOS,
// the WeChat authorization face everywhere else (children "ios" and "wechat").
#pragma once

#include "engine/core/Component.h"

namespace game {

class LoginButtonAdapter final : public eng::Component {
protected:
    void Awake() override;
};

}  // namespace game
