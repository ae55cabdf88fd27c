// TipsUI: the rules dialog of the cash windows; exactly one of its three texts shows.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "game/shell/UIBase.h"

namespace game {

enum class eTipsType { ChangGui = 0, DailyReward = 1, MiaoSha = 2 };

class TipsUI final : public UIBase {
public:
    eng::ObjRef<eng::Button> closeBtn;
    eng::ObjRef<eng::GameObject> changgui, meirijiangli, zhengdianmiaosha;

    void SetData(eTipsType id);

protected:
    void Awake() override;
};

}  // namespace game
