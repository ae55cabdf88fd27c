// FreeUseUI: the offer, the free first toy, the video for the others, and the callback on close.
#include "game/features/FreeUseUI.h"

#include <algorithm>
#include <string>

#include "engine/app/Time.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/battlefront/UnlockToy.h"
#include "game/gamedata/Configs.h"
#include "game/gamedata/PlayerData.h"
#include "game/platform/SDKManager.h"

namespace game {
namespace {

// Far from every scene's camera and from the toy-unlock window's view (y = -500), so only this
// window's camera sees the toy.
constexpr eng::Vec3 kCameraHome{0, -800, 0};
// Added along z to the point ShowToy gets from the camera.
constexpr float kToyDistance = 30;
constexpr float kToyScale = 1.5f;  // Times the toy row's scale percent / 100.

// The sprites of the images below the holder `name` (a hidden child of the template), in order.
std::vector<std::shared_ptr<const eng::Texture>> SpritesUnder(eng::Transform* root, const char* name) {
    // Children without an Image, or whose Image has no sprite, are skipped, so an index in the
    // result need not equal the child's index. A missing holder gives an empty list.
    std::vector<std::shared_ptr<const eng::Texture>> sprites;
    eng::Transform* holder = mFindChildRecursive(root, name);
    if (holder == nullptr) {
        return sprites;
    }
    for (int i = 0; i < holder->ChildCount(); ++i) {
        if (auto* image = holder->GetChild(i)->GetGameObject()->GetComponent<eng::Image>();
            image != nullptr && image->sprite) {
            sprites.push_back(image->sprite);
        }
    }
    return sprites;
}

// A failed read of the owned list counts as not owned, so Show then falls back to offering the
// free first toy.
bool Owns(int toyId) {
    eng::Result<std::vector<int>> owned = PlayerData::specialToeis();
    return owned && std::find(owned->begin(), owned->end(), toyId) != owned->end();
}

// Shared by the click, open and success reports, so all three carry the same type and toy id.
ReportParams VideoParams(int toyId) {
    return {{"type", Name(VideoType::unlockToy)}, {"id", toyId}};
}

}  // namespace

// Matches the id's digits anywhere in the sprite name: 2308 finds "name_2308" but would also find
// "12308". The earliest match in the list wins, so sprite names must keep ids distinct.
std::shared_ptr<const eng::Texture> FreeUseUI::SpriteFor(
    const std::vector<std::shared_ptr<const eng::Texture>>& sprites, int toyId) {
    const std::string id = std::to_string(toyId);
    for (const auto& sprite : sprites) {
        if (sprite && sprite->name.find(id) != std::string::npos) {
            return sprite;
        }
    }
    return nullptr;
}

void FreeUseUI::Awake() {
    UIBase::Awake();
    eng::Transform* root = GetTransform();
    rt_camera = FindPart<eng::Camera>(root, "rt_camera");
    Skip = FindPart<eng::Button>(root, "Skip");
    VideoGet = FindPart<eng::Button>(root, "VideoGet");
    title = FindPart<eng::Image>(root, "title");
    roleImage = FindPart<eng::Image>(root, "roleImage");
    view = FindPart<eng::RawImage>(root, "RawImage");
    unlockMes = FindPart<eng::Text>(root, "unlockMes");
    unlockText = FindPart<eng::Text>(root, "unlockText");
    roleImgs = SpritesUnder(root, "roleImgs");
    nameImgs = SpritesUnder(root, "nameImgs");
    InjectCoin();
    const eng::ObjRef<FreeUseUI> self(this);
    // Binds a button to a member function. A button absent from the template is skipped, and the
    // ObjRef is resolved at click time so a destroyed window is never called.
    const auto bind = [&self](const eng::ObjRef<eng::Button>& button, void (FreeUseUI::*fn)()) {
        if (eng::Button* b = button.Get()) {
            b->onClick.AddListener([self, fn] {
                if (FreeUseUI* ui = self.Get()) {
                    (ui->*fn)();
                }
            });
        }
    };
    bind(VideoGet, &FreeUseUI::Fetch);
    bind(Skip, &FreeUseUI::Decline);
    eng::Result<std::shared_ptr<eng::RenderTexture>> texture =
        eng::RenderTexture::Create(kTextureSize, kTextureSize, 24);
    // The buttons are bound before this point, so without a render texture the window loses only
    // its toy view and can still be accepted or skipped.
    if (!texture) {
        ENG_LOG_WARN("game", "FreeUseUI: {}", texture.error().message);
        return;
    }
    rt = *texture;
    if (eng::Camera* cam = rt_camera.Get()) {
        cam->GetTransform()->SetPosition(kCameraHome);
        // ShowToy pushes the toy along world z from this camera, which relies on the camera being
        // unrotated.
        cam->GetTransform()->SetRotation(eng::Quat::Identity());
        // The camera draws into the same texture that the RawImage shows; OnDestroy undoes both
        // links.
        cam->targetTexture = rt;
    }
    if (eng::RawImage* image = view.Get()) {
        image->texture = rt;
    }
}

void FreeUseUI::Show() {
    UIBase::Show();
    // Ownership of the first toy is read once per showing. The button's look below and the free or
    // video path in Fetch both use this value, so they agree.
    hasAiSha = Owns(aisha);
    if (!hasAiSha) {
        showId = aisha;
    } else {
        std::vector<int> special;
        // The pool holds every toy of the special group, owned ones included; that is why
        // unlockText may have to be shown.
        for (const auto& [id, row] : Configs::toies()) {
            if (row.group == kSpecialGroup) {
                special.push_back(id);
            }
        }
        // An empty pool has no element to pick, so the first special toy stands in.
        showId = special.empty()
                     ? aisha
                     : special[static_cast<size_t>(eng::Random::Range(0, static_cast<int>(special.size())))];
    }
    // Puts a sprite on an image. A missing sprite is logged and the image keeps what it had.
    const auto showSprite = [](const eng::ObjRef<eng::Image>& image,
                               std::shared_ptr<const eng::Texture> sprite, bool nativeSize) {
        eng::Image* img = image.Get();
        if (img == nullptr) {
            return;
        }
        if (!sprite) {
            ENG_LOG_WARN("game", "FreeUseUI: no sprite for the toy on {}", img->GetGameObject()->Name());
            return;
        }
        if (nativeSize) {
            // The size has to be taken here, before the sprite pointer is moved into the image
            // below.
            img->GetComponent<eng::RectTransform>()->sizeDelta = {static_cast<float>(sprite->width),
                                                                  static_cast<float>(sprite->height)};
        }
        img->sprite = std::move(sprite);
    };
    // The name plate takes its sprite's own pixel size, while the badge keeps the size given by
    // the layout.
    showSprite(title, SpriteFor(nameImgs, showId), true);
    showSprite(roleImage, SpriteFor(roleImgs, showId), false);
    if (eng::Text* t = unlockText.Get()) {
        t->GetGameObject()->SetActive(Owns(showId));
    }
    if (eng::Button* b = VideoGet.Get()) {
        // The first special toy costs no video: its label takes the middle, the mark goes.
        eng::Transform* fetch = mFindChildRecursive(b->GetTransform(), "fetch");
        eng::Transform* video = mFindChildRecursive(b->GetTransform(), "video");
        if (!hasAiSha && fetch != nullptr) {
            if (auto* r = fetch->GetGameObject()->GetComponent<eng::RectTransform>()) {
                r->anchoredPosition.x = 0;
            }
        }
        if (video != nullptr) {
            video->GetGameObject()->SetActive(hasAiSha);
        }
    }
    ShowToy();
}

// Replaces the toy in the 3-D view. The old one is destroyed first, so a repeated Show leaves no
// second toy behind; with no camera or no config row the view stays empty.
void FreeUseUI::ShowToy() {
    if (eng::Transform* old = toy_.Get()) {
        eng::Object::Destroy(old->GetGameObject());
    }
    eng::Camera* cam = rt_camera.Get();
    const auto row = Configs::toies().find(showId);
    if (cam == nullptr || row == Configs::toies().end()) {
        return;
    }
    eng::GameObject* toy = UnlockToy::MakeShowcaseToy(showId, GetTransform());
    if (toy == nullptr) {
        return;
    }
    // The row's scale is a percentage: 80 gives 1.5 * 80 / 100 = 1.2.
    const float scale = kToyScale * static_cast<float>(row->second.scale) / 100.0f;
    eng::Transform* t = toy->GetTransform();
    // Half the view's width and 0.42 of its height at depth 0, then 30 units along z to stand
    // clear of the camera.
    t->SetPosition(cam->ViewportToWorldPoint({0.5f, 0.42f, 0}) + eng::Vec3{0, 0, kToyDistance});
    t->SetLocalScale({scale, scale, scale});
    t->SetEulerAngles({0, 180, 0});
    toy_ = eng::ObjRef<eng::Transform>(t);
}

void FreeUseUI::Update() {
    if (eng::Transform* t = toy_.Get()) {
        // Scaled by frame time, so the speed doesn't depend on frame rate: a 0.02 s frame turns
        // the toy 1.2 degrees, and a full turn takes 6 s.
        t->Rotate({0, kSpinDegreesPerSecond * eng::Time::DeltaTime(), 0});
    }
}

void FreeUseUI::Fetch() {
    // Copied because the video ends later, when showId may have changed or the window may be gone.
    const int id = showId;
    if (!hasAiSha) {
        // A failed unlock is only logged; the window closes and the callback still receives this
        // toy's id.
        if (eng::Result<void> unlocked = PlayerData::unlockSpecialToy(id); !unlocked) {
            ENG_LOG_WARN("game", "FreeUseUI: unlockSpecialToy({}): {}", id, unlocked.error().message);
        }
        Close();
        return;
    }
    SDKCoreBase& sdk = SDKManager::instance();
    sdk.Report(EventName::ad_click, VideoParams(id));
    const eng::ObjRef<FreeUseUI> self(this);
    sdk.WatchVideo(
        VideoType::unlockToy,
        [self, id](bool finished) {
            SDKCoreBase& platform = SDKManager::instance();
            // Reported whether or not the video was finished; ad_success follows only for a
            // finished one. An unfinished video leaves the window open, so the player can try
            // again or skip.
            platform.Report(EventName::ad_open, VideoParams(id));
            if (!finished) {
                return;
            }
            platform.Report(EventName::ad_success, VideoParams(id));
            // The video was watched: the toy is the player's even if the window went meanwhile.
            if (eng::Result<void> unlocked = PlayerData::unlockSpecialToy(id); !unlocked) {
                ENG_LOG_WARN("game", "FreeUseUI: unlockSpecialToy({}): {}", id, unlocked.error().message);
            }
            // Closing comes after the unlock, so the close callback runs once the unlock has been
            // attempted.
            if (FreeUseUI* ui = self.Get()) {
                ui->Close();
            }
        },
        {}, true, false);
}

void FreeUseUI::Decline() {
    // Must come before Close, which hands showId to the callback; -1 tells it that no toy was
    // taken.
    showId = -1;
    Close();
}

void FreeUseUI::Close() {
    // Read before UIBase::Close, which starts the closing; afterwards a first call could not be
    // told from a repeated one.
    const bool first = !isClosing();
    UIBase::Close();
    if (first && action) {
        // The callback is taken out of `action` before it runs, so it can't run twice, even if it
        // calls Close itself.
        std::exchange(action, nullptr)(showId);
    }
}

void FreeUseUI::OnDestroy() {
    if (eng::Camera* cam = rt_camera.Get()) {
        // Camera, image and window each share ownership of the texture; all three let go so that
        // none of them keeps it alive.
        cam->targetTexture.reset();
    }
    if (eng::RawImage* image = view.Get()) {
        image->texture.reset();
    }
    rt.reset();
    UIBase::OnDestroy();
}

}  // namespace game
