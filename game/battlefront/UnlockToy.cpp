// UnlockToy: the toys on their markers, spinning, and the way on to the summary.
#include "game/battlefront/UnlockToy.h"

#include <algorithm>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "engine/app/Time.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"
#include "engine/resources/Template.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/battle/Layers.h"
#include "game/gamedata/Configs.h"

namespace game {
namespace {

// Far below every scene's camera (the battle's looks down from y = 30 and sees 60 deep), so only
// the window's camera sees the toys.
constexpr eng::Vec3 kCameraHome{0, -500, 0};

// Depth first: the object itself, then the whole subtree of each child, so nested parts of a model
// change layer as well.
void SetLayerRecursively(eng::Transform* t, int layer) {
    t->GetGameObject()->SetLayer(layer);
    for (int i = 0; i < t->ChildCount(); ++i) {
        SetLayerRecursively(t->GetChild(i), layer);
    }
}

// A toy here only turns: no gravity, no collisions with the battle's bodies.
void Freeze(eng::GameObject* go) {
    for (eng::Rigidbody* body : go->GetComponentsInChildren<eng::Rigidbody>(true)) {
        body->SetIsKinematic(true);
    }
}

// A free coroutine that takes the groups by value, so they live in its own frame after SetData has
// returned. The member to call comes in as a pointer because PlaceToys is private and cannot be
// named here.
eng::Routine SetDataLater(eng::ObjRef<UnlockToy> self, std::vector<int> toygroups,
                          void (UnlockToy::*place)(const std::vector<int>&)) {
    co_await eng::Wait::Seconds(UnlockToy::kSetDataDelaySec);
    // The window may have closed during the wait; then no toys are made.
    if (UnlockToy* ui = self.Get()) {
        (ui->*place)(toygroups);
    }
}

}  // namespace

// Toys that find no place are dropped. With 5 markers, places 0 to 2 are ordinary and 3 and 4 are
// for skill toys, so ordinary toy 7 and skill toy 12 give 7, 0, 0, 12, 0.
std::vector<int> UnlockToy::ToysForMarkers(const std::vector<int>& toygroups, int markers) {
    std::vector<int> places(static_cast<size_t>(std::max(markers, 0)), 0);
    // With one or two markers no ordinary place is left, and skill toys start at place 0.
    const int ordinaryPlaces = std::max(markers - 2, 0);
    int ordinary = 0;
    int special = 0;
    for (const auto& [id, row] : Configs::toies()) {  // Ordered by id.
        if (std::find(toygroups.begin(), toygroups.end(), row.group) == toygroups.end()) {
            continue;
        }
        // The effect decides the kind of toy: zero or less is ordinary, above zero is a skill toy.
        if (row.effect <= 0) {
            if (ordinary < ordinaryPlaces) {
                places[static_cast<size_t>(ordinary++)] = id;
            }
        } else if (special < 2 && ordinaryPlaces + special < markers) {
            places[static_cast<size_t>(ordinaryPlaces + special++)] = id;
        }
    }
    return places;
}

// Either a finished toy or null: a missing model and a failed instantiation both log and return
// null, and PlaceToys then leaves that marker empty.
eng::GameObject* UnlockToy::MakeShowcaseToy(int id, eng::Transform* parent) {
    auto tmpl = eng::LoadTemplate("items/" + std::to_string(id));
    if (!tmpl) {
        eng::Log::Warning(fmt::format("该id物品还没有资源:{}", id));
        ENG_LOG_DEBUG("game", "MakeShowcaseToy({}): {}", id, tmpl.error().message);
        return nullptr;
    }
    eng::Result<eng::GameObject*> made = eng::Instantiate(**tmpl, parent);
    if (!made) {
        ENG_LOG_WARN("game", "MakeShowcaseToy({}): {}", id, made.error().message);
        return nullptr;
    }
    Freeze(*made);
    SetLayerRecursively((*made)->GetTransform(), Layers::UI());
    return *made;
}

void UnlockToy::Awake() {
    UIBase::Awake();
    eng::Transform* root = GetTransform();
    // Markers are numbered from 0 and the search ends at the first gap: birth0, birth1 and birth3
    // give two markers.
    for (int i = 0;; ++i) {
        eng::Transform* t = mFindChildRecursive(root, "birth" + std::to_string(i));
        if (t == nullptr) {
            break;
        }
        // Stored even when the component is missing, so that an index in births stays the marker's
        // number. PlaceToys skips the empty ones.
        births.emplace_back(t->GetGameObject()->GetComponent<eng::RectTransform>());
        if (auto* image = t->GetGameObject()->GetComponent<eng::Image>()) {
            image->SetEnabled(false);  // They only mark places.
        }
    }
    camera = FindPart<eng::Camera>(root, "camera");
    renderImg = FindPart<eng::RawImage>(root, "RawImage");
    eng::Result<std::shared_ptr<eng::RenderTexture>> texture =
        eng::RenderTexture::Create(kTextureSize, kTextureSize, 24);
    if (!texture) {
        ENG_LOG_WARN("game", "UnlockToy: {}", texture.error().message);
        return;
    }
    // One texture with three holders: the camera draws into it, the image shows it, and rt keeps
    // it for the window. OnDestroy lets go of all three.
    rt = *texture;
    if (eng::Camera* cam = camera.Get()) {
        cam->GetTransform()->SetPosition(kCameraHome);
        cam->GetTransform()->SetRotation(eng::Quat::Identity());
        cam->targetTexture = rt;
    }
    if (eng::RawImage* image = renderImg.Get()) {
        image->texture = rt;
    }
}

void UnlockToy::SetData(std::vector<int> toygroups, std::function<void()> action) {
    closeAction = std::move(action);
    StartRoutine(SetDataLater(eng::ObjRef<UnlockToy>(this), std::move(toygroups), &UnlockToy::PlaceToys));
}

// Turns each marker's place on the screen into a place in front of the window's camera, so that
// the rendered toy appears at its marker inside the image.
void UnlockToy::PlaceToys(const std::vector<int>& toygroups) {
    eng::Camera* cam = camera.Get();
    eng::RawImage* image = renderImg.Get();
    if (cam == nullptr || image == nullptr) {
        ENG_LOG_WARN("game", "UnlockToy: the template has no camera or RawImage");
        return;
    }
    // Where the image shows the texture: a marker's place in it is the camera's viewport point.
    eng::Vec2 corners[4];
    image->GetComponent<eng::RectTransform>()->GetWorldCorners(corners);
    const eng::Vec2 origin = corners[0];
    const eng::Vec2 size = corners[2] - corners[0];
    // Has one entry per marker, so the same index serves ids and births.
    const std::vector<int> ids = ToysForMarkers(toygroups, static_cast<int>(births.size()));
    const int uiLayer = Layers::UI();
    // Loaded once for all toys and optional: if it fails, the toys stand without a glow.
    auto bg = eng::LoadTemplate("effect/lightBg");
    toys.clear();
    for (size_t i = 0; i < ids.size(); ++i) {
        eng::RectTransform* marker = births[i].Get();
        // Besides empty places, this stops an image without width or height from reaching the
        // divisions below.
        if (ids[i] == 0 || marker == nullptr || size.x <= 0 || size.y <= 0) {
            continue;
        }
        eng::GameObject* toy = MakeShowcaseToy(ids[i], GetTransform());
        if (toy == nullptr) {
            continue;
        }
        const eng::Vec2 at = marker->ScreenCenter();
        // The marker's position as a fraction of the image: with the left edge at 100 and a width
        // of 800, a marker at 500 gives 0.5.
        const eng::Vec3 viewport{(at.x - origin.x) / size.x, (at.y - origin.y) / size.y, 0};
        // Awake left the camera unrotated, so moving along world z changes the distance and keeps
        // the x and y found for the marker.
        const eng::Vec3 place = cam->ViewportToWorldPoint(viewport) + eng::Vec3{0, 0, kToyDistance};
        const auto row = Configs::toies().find(ids[i]);
        // The row is sure to exist, as ToysForMarkers took the id from this same table. A scale of
        // 80 gives 1.5 * 80 / 100 = 1.2.
        const float scale = kToyScale * static_cast<float>(row->second.scale) / 100.0f;
        eng::Transform* t = toy->GetTransform();
        t->SetPosition(place);
        t->SetLocalScale({scale, scale, scale});
        t->SetEulerAngles({0, 180, 0});
        // Only the toys are kept for Update to turn; the glow stays still.
        toys.emplace_back(t);
        if (bg) {
            if (eng::Result<eng::GameObject*> glow = eng::Instantiate(**bg, GetTransform())) {
                eng::Transform* g = (*glow)->GetTransform();
                SetLayerRecursively(g, uiLayer);
                // One unit farther from the camera than the toy, so the glow lies behind it.
                g->SetPosition(place + eng::Vec3{0, 0, 1});
                g->SetLocalScale({kLightBgScale, kLightBgScale, kLightBgScale});
            }
        }
    }
}

void UnlockToy::Update() {
    // Scaled by frame time, so a full turn takes 3.6 seconds at any frame rate.
    const float step = kSpinDegreesPerSecond * eng::Time::DeltaTime();
    for (const auto& ref : toys) {
        if (eng::Transform* t = ref.Get()) {
            t->Rotate({0, step, 0});
        }
    }
}

// Hands over to the summary however the window goes. The action is taken out of the member before
// it is called, so it runs once even if the window is disabled again, or if the action itself
// leads back here.
void UnlockToy::OnDisable() {
    toys.clear();
    if (closeAction) {
        std::exchange(closeAction, nullptr)();
    }
}

// The camera and the image drop their shares of the texture before the window drops its own, so
// neither keeps it alive. The base class comes last.
void UnlockToy::OnDestroy() {
    if (eng::Camera* cam = camera.Get()) {
        cam->targetTexture.reset();
    }
    if (eng::RawImage* image = renderImg.Get()) {
        image->texture.reset();
    }
    rt.reset();
    UIBase::OnDestroy();
}

}  // namespace game
