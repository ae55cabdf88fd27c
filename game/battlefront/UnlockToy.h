// UnlockToy: the window that shows the toys a newly reached stage brings, before the level summary.
// The window's own camera renders the toys (on the "UI" layer, far below the scene) into a square
// render texture shown by the child "RawImage"; the markers in `births` (children of that image)
// say where each toy stands, the last two being for skill toys. A tap anywhere closes it; the
// summary opens when it goes. Laid out on "ui/UnlockToy". Game thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/ObjRef.h"
#include "game/shell/UIBase.h"

namespace eng {
class Camera;
class GameObject;
class RawImage;
class RectTransform;
struct RenderTexture;
}  // namespace eng

namespace game {

class UnlockToy final : public UIBase {
public:
    static constexpr int kTextureSize = 1024;
    static constexpr float kSpinDegreesPerSecond = 100;
    static constexpr float kSetDataDelaySec = 0.1f;
    static constexpr float kToyDistance = 30;  // In front of the camera.
    static constexpr float kToyScale = 1.5f;   // Times the toy row's scale percent / 100.
    static constexpr float kLightBgScale = 4;

    eng::ObjRef<eng::Camera> camera;
    std::vector<eng::ObjRef<eng::RectTransform>> births;
    eng::ObjRef<eng::RawImage> renderImg;
    std::function<void()> closeAction;
    std::vector<eng::ObjRef<eng::Transform>> toys;
    std::shared_ptr<eng::RenderTexture> rt;

    // The toy groups the new stage adds and the action that opens the level summary. The action
    // is kept at once (a tap that closes the window early still reaches the summary); the toys
    // come 100 ms later.
    void SetData(std::vector<int> toygroups, std::function<void()> closeAction);

    // The toy id for each of `markers` places (0: empty): the first markers - 2 ordinary toys of
    // the groups by id, then up to two skill toys on the last two places.
    static std::vector<int> ToysForMarkers(const std::vector<int>& toygroups, int markers);

    // The toy model "items/<id>" under `parent` for a window's own camera to show: its bodies
    // kinematic (it only turns) and every part on the "UI" layer. Null, with a warning, when the
    // model is missing. The object is the parent's, like any child.
    static eng::GameObject* MakeShowcaseToy(int id, eng::Transform* parent);

protected:
    void Awake() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void PlaceToys(const std::vector<int>& toygroups);
};

}  // namespace game
