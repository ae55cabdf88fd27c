// LampTipsItem: one line of the lamp: it waits 0 to 2 s, slides in from the right over 1 s, stays
// 1 s, slides out to the left over 0.5 s and then runs its completion.
#pragma once

#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/ObjRef.h"
#include "engine/core/Routine.h"
#include "game/features/LampData.h"

namespace eng {
class RectTransform;
class Text;
}  // namespace eng

namespace game {

class LampTipsItem final : public eng::Component {
public:
    static constexpr float kStartX = 1000;
    static constexpr float kEndX = -1000;

    eng::ObjRef<eng::RectTransform> root;
    eng::ObjRef<eng::Text> content;

    // The rich text of a notice: "【红包】恭喜<name> 成功提现<amount>元!" with the tag, the name and
    // the amount in red.
    static std::string LineText(const LampData& data);
    void SetData(const LampData& data, std::function<void()> done);

protected:
    void Awake() override;

private:
    eng::Routine Run(std::function<void()> done);
    eng::Routine Slide(float from, float to, float sec, bool snap);
};

}  // namespace game
