// FlowMoneyHelper: a money label that can roll random amounts ("73.05元" every three frames)
// until the real amount is known. The red-packet windows hide it when they open and show it with
// the amount through SetContent. Game thread only.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/ObjRef.h"
#include "engine/core/Routine.h"
#include "engine/ui/Text.h"

namespace eng {
class Text;
}

namespace game {

class FlowMoneyHelper final : public eng::Component {
public:
    eng::ObjRef<eng::Text> flowAmout;  // The label it sits on.

    // Stops the rolling and shows content + "Y".
    void SetContent(const std::string& content);
    // Starts rolling (again); nothing when it already rolls.
    void StartRolling();
    bool IsRolling() const { return eng::Routines::IsRunning(rolling_); }
    // One rolled amount: "{0}{1}.{2}{3}元", the first digit 1 to 9, the others 0 to 9.
    static std::string RollText();

protected:
    void Awake() override;

private:
    eng::Routine ChangeFlowAmout();
    eng::RoutineHandle rolling_;
};

}  // namespace game
