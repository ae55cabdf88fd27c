// FreeUseUI: offers one special toy (group 99) for free use. The first special toy, 2308, comes
// at once and for free; once it is owned, the offer is a random special toy behind the "unlockToy"
// rewarded video, reported by this window itself (ad_click, ad_open, ad_success with the toy's id).
// The offered toy turns in the window's own 3-D view (rt_camera into rt); its name plate and
// skill badge are the sprites of nameImgs and roleImgs whose names hold the toy id. Closing runs
// the callback with the toy taken, or -1 when the player skipped. No flow opens it yet: the battle
// only reads what it unlocks. Laid out on "ui/FreeUseUI". Game thread only.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/ObjRef.h"
#include "game/shell/UIBase.h"

namespace eng {
class Button;
class Camera;
class Image;
class RawImage;
class Text;
struct RenderTexture;
struct Texture;
}  // namespace eng

namespace game {

class FreeUseUI final : public UIBase {
public:
    static constexpr int aisha = 2308;  // The first special toy: free, no video.
    static constexpr int kSpecialGroup = 99;
    static constexpr int kTextureSize = 512;
    static constexpr float kSpinDegreesPerSecond = 60;

    eng::ObjRef<eng::Camera> rt_camera;
    eng::ObjRef<eng::Button> Skip;
    eng::ObjRef<eng::Button> VideoGet;  // Children "fetch" (its label) and "video" (the mark).
    eng::ObjRef<eng::Image> title;
    eng::ObjRef<eng::Image> roleImage;
    eng::ObjRef<eng::RawImage> view;  // Shows rt.
    int showId = 0;                   // The toy on offer; -1 once declined.
    std::function<void(int)> action;
    std::shared_ptr<eng::RenderTexture> rt;
    eng::ObjRef<eng::Text> unlockMes;
    eng::ObjRef<eng::Text> unlockText;  // Shown when the toy on offer is already owned.
    std::vector<std::shared_ptr<const eng::Texture>> roleImgs;
    std::vector<std::shared_ptr<const eng::Texture>> nameImgs;
    bool hasAiSha = false;

    // Runs once, on close, with showId.
    void SetCallback(std::function<void(int)> callback) { action = std::move(callback); }
    void Show() override;
    void Close() override;
    void Fetch();
    void Decline();

    // The first sprite whose name holds the toy id, or null.
    static std::shared_ptr<const eng::Texture> SpriteFor(
        const std::vector<std::shared_ptr<const eng::Texture>>& sprites, int toyId);

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void ShowToy();

    eng::ObjRef<eng::Transform> toy_;
};

}  // namespace game
