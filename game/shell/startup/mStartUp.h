// mStartUp: the component of the unnamed start-up scene. It loads the scene "loading" and, until
// that is there, shows the load's progress: the bar's fill and the percentage ("50%"), which also
// goes to the log. Its bar and text are the children "bar/progress" and "bar/text".
#pragma once

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/ObjRef.h"
#include "engine/resources/SceneLoader.h"
#include "engine/ui/Canvas.h"

namespace game {

class mStartUp final : public eng::Component {
public:
    eng::ObjRef<eng::Image> progress;
    eng::ObjRef<eng::Text> text;

    // The load this start-up began; null before Awake.
    const std::shared_ptr<eng::AsyncOperation>& Operation() const { return op_; }
    // The fraction shown last (0..1); 1 once the loading scene is there.
    static float LastProgress();

protected:
    void Awake() override;
    void Update() override;

private:
    void Show(float fraction);
    std::shared_ptr<eng::AsyncOperation> op_;
};

}  // namespace game
