// Sheet: the contact sheet of all toy models, drawn by the real renderer from the real templates.
#include "tools/toys/Sheet.h"

#include <cstdlib>

#include <fmt/format.h>

#include "engine/app/Headless.h"
#include "engine/app/Screen.h"
#include "engine/app/Window.h"
#include "engine/core/GameObject.h"
#include "engine/math/Quat.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/Template.h"

namespace toys {
namespace {

constexpr int kColumns = 8;
constexpr float kCellWidth = 2.6f;  // World units.
constexpr float kCellHeight = 2.9f;
constexpr float kHeader = 0.8f;
constexpr float kPixelsPerUnit = 80;
constexpr float kShownScale = 1.3f;  // Toys are about 0.9 across; bigger reads better on the sheet.

eng::Color Hex(const char* hex) {
    return *eng::Color::FromHex(hex);
}

void Plane(const char* name, eng::Color color, eng::Vec3 pos, eng::Vec3 scale) {
    eng::GameObject* obj = eng::GameObject::Create(name);
    obj->GetTransform()->SetPosition(pos);
    obj->GetTransform()->SetLocalScale(scale);
    auto* r = obj->AddComponent<eng::MeshRenderer>();
    r->SetMesh(eng::Meshes::Plane());
    auto material = std::make_shared<eng::Material>("Unlit");
    material->SetMainColor(color);
    r->SetSharedMaterial(material);
}

}  // namespace

eng::Result<void> RenderSheet(const std::vector<ToyDesign>& designs, const std::string& pngPath) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    const int rows = (static_cast<int>(designs.size()) + kColumns - 1) / kColumns;
    const float worldWidth = kColumns * kCellWidth;
    const float worldHeight = static_cast<float>(rows) * kCellHeight + kHeader;
    const int width = static_cast<int>(worldWidth * kPixelsPerUnit);
    const int height = static_cast<int>(worldHeight * kPixelsPerUnit);

    eng::Headless app;
    eng::Result<std::unique_ptr<eng::Window>> window =
        eng::Window::Open({.title = "toys", .width = width, .height = height, .resizable = false, .vsync = false,
                           .hidden = true});
    if (!window) {
        return eng::Fail(fmt::format("RenderSheet: no window: {}", window.error().message));
    }
    eng::Result<std::unique_ptr<eng::Renderer>> renderer = eng::CreateGlRenderer(**window);
    if (!renderer) {
        return eng::Fail(fmt::format("RenderSheet: no renderer: {}", renderer.error().message));
    }
    eng::RegisterEngineComponents();
    eng::RegisterRenderComponents();
    eng::RegisterPhysicsComponents();
    if (eng::Result<void> layers = eng::PhysicsWorld::Get().LoadLayerSettings(); !layers) {
        return layers.error();
    }
    // Nothing is stepped, but the bodies should not fall should anything step.
    eng::Physics::SetGravity({0, 0, 0});

    eng::GameObject* camObj = eng::GameObject::Create("Main Camera");
    camObj->SetTag("MainCamera");
    camObj->GetTransform()->SetPosition({0, 30, 0});
    camObj->GetTransform()->SetEulerAngles({90, 0, 0});
    auto* camera = camObj->AddComponent<eng::Camera>();
    camera->orthographicSize = worldHeight / 2;
    camera->backgroundColor = Hex("#F3D9A4");
    eng::GameObject* sun = eng::GameObject::Create("Directional Light");
    sun->GetTransform()->SetEulerAngles({70, 135, 0});  // As in the battle scene.
    sun->AddComponent<eng::Light>()->intensity = 0.6f;

    const float left = -worldWidth / 2;
    const float top = worldHeight / 2 - kHeader;
    const eng::Quat slotTurn = eng::Quat::Euler({-45, -150, 0});  // A slot's turn, a little to the side.
    eng::UiDrawList& ui = (*renderer)->Ui();
    const eng::Color ink = Hex("#5A3A1A");
    for (size_t i = 0; i < designs.size(); ++i) {
        const int col = static_cast<int>(i) % kColumns;
        const int row = static_cast<int>(i) / kColumns;
        const float cx = left + (static_cast<float>(col) + 0.5f) * kCellWidth;
        const float cz = top - (static_cast<float>(row) + 0.5f) * kCellHeight;
        Plane("cell", Hex("#FFF7E8"), {cx, 0, cz + 0.25f}, {kCellWidth - 0.12f, 1, kCellHeight - 0.12f});
        const std::string path = fmt::format("items/{}", designs[i].id);
        eng::Result<std::shared_ptr<const eng::Template>> tmpl = eng::LoadTemplate(path);
        if (!tmpl) {
            return tmpl.error();
        }
        for (int view = 0; view < 2; ++view) {
            const eng::Vec3 at{cx + (view == 0 ? -0.62f : 0.62f), 2, cz + 0.45f};
            eng::Result<eng::GameObject*> toy =
                eng::Instantiate(**tmpl, at, view == 0 ? eng::Quat::Identity() : slotTurn);
            if (!toy) {
                return toy.error();
            }
            (*toy)->GetTransform()->SetLocalScale({kShownScale, kShownScale, kShownScale});
        }
        const float labelBottom = (cz - kCellHeight / 2 + worldHeight / 2) * kPixelsPerUnit;
        const float x0 = (cx - kCellWidth / 2 - left) * kPixelsPerUnit;
        const eng::UiRect nameBox{x0, labelBottom + 34, kCellWidth * kPixelsPerUnit, 34};
        ui.Text(fmt::format("{} {}", designs[i].id, designs[i].name), nameBox,
                {.size = 26, .color = ink, .bold = true});
        const eng::UiRect englishBox{x0, labelBottom + 10, kCellWidth * kPixelsPerUnit, 26};
        ui.Text(designs[i].halo ? designs[i].english + " (special)" : designs[i].english, englishBox,
                {.size = 19, .color = ink});
    }
    const eng::UiRect title{0, static_cast<float>(height) - kHeader * kPixelsPerUnit, static_cast<float>(width),
                            kHeader * kPixelsPerUnit};
    ui.Text(fmt::format("Brightlake toys: {} kinds. Left: as laid out, seen from above. Right: turned as in a slot.",
                        designs.size()),
            title, {.size = 28, .color = ink, .bold = true});

    (*renderer)->RenderFrame();
    eng::Result<eng::CapturedImage> image = (*renderer)->ReadPixels();
    if (!image) {
        return image.error();
    }
    if (eng::Result<void> saved = eng::WritePng(pngPath, image->width, image->height, image->rgba); !saved) {
        return saved.error();
    }
    (*renderer)->Present();
    return {};
}

}  // namespace toys
