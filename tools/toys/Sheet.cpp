// Sheet: the contact sheet of all toy models, drawn by the real renderer from the real templates.
#include "tools/toys/Sheet.h"

#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "engine/app/Headless.h"
#include "engine/app/Screen.h"
#include "engine/app/Window.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/math/Quat.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/SceneLoader.h"
#include "engine/resources/Template.h"
#include "game/gamedata/Configs.h"

namespace toys {
namespace {

// Draws two PNG pictures of the toys with the GL renderer: a labelled grid of the given designs,
// and a battle screen with a dealt pile and filled slots. Both open a hidden window through OpenGl
// first, because that call also registers the component types and layers that templates and scenes
// need. They then create objects in the engine's scene and end in Capture, which renders one frame
// and saves it. The grid is not stepped, so its toys stay where they are placed; the battle runs
// physics frames from a fixed seed. A failed load returns its error before a PNG is written.
constexpr int kColumns = 8;
constexpr float kCellWidth = 2.6f;  // World units.
constexpr float kCellHeight = 2.9f;
// The title strip above the first row, in world units: 0.8 at 80 pixels a unit is 64 pixels. It is
// counted in the sheet's height, so the grid starts this far below the top edge.
constexpr float kHeader = 0.8f;
constexpr float kPixelsPerUnit = 80;
constexpr float kShownScale = 1.3f;  // Toys are about 0.9 across; bigger reads better on the sheet.

// Dereferences the parse result unchecked, so pass only colour literals known to be well formed.
eng::Color Hex(const char* hex) {
    return *eng::Color::FromHex(hex);
}

// Makes a flat backdrop with a material of its own. The material is unlit, so the colour comes out
// as given, whatever the scene's light does.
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

// The renderer is made from the window, so the order of the members matters: C++ destroys them in
// reverse, the renderer before its window. Keep the struct alive until Capture has returned.
struct Gl {
    std::unique_ptr<eng::Window> window;
    std::unique_ptr<eng::Renderer> renderer;
};

// A hidden window with the GL renderer, and the components and layers that templates name.
eng::Result<Gl> OpenGl(int width, int height) {
    // The last argument 0 keeps a driver the caller has already set in the environment. This has
    // to run before the window opens, while SDL has yet to choose its driver.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    eng::Result<std::unique_ptr<eng::Window>> window = eng::Window::Open({.title = "toys",
                                                                          .width = width,
                                                                          .height = height,
                                                                          .resizable = false,
                                                                          .vsync = false,
                                                                          .hidden = true});
    if (!window) {
        return eng::Fail(fmt::format("no window: {}", window.error().message));
    }
    eng::Result<std::unique_ptr<eng::Renderer>> renderer = eng::CreateGlRenderer(**window);
    if (!renderer) {
        return eng::Fail(fmt::format("no renderer: {}", renderer.error().message));
    }
    eng::RegisterEngineComponents();
    eng::RegisterRenderComponents();
    eng::RegisterPhysicsComponents();
    if (eng::Result<void> layers = eng::PhysicsWorld::Get().LoadLayerSettings(); !layers) {
        return layers.error();
    }
    return Gl{std::move(*window), std::move(*renderer)};
}

// Renders, reads the pixels back, writes the file and only then presents: GL leaves the back
// buffer's contents undefined after a swap, so the read must not come later.
eng::Result<void> Capture(eng::Renderer& renderer, const std::string& pngPath) {
    renderer.RenderFrame();
    eng::Result<eng::CapturedImage> image = renderer.ReadPixels();
    if (!image) {
        return image.error();
    }
    if (eng::Result<void> saved = eng::WritePng(pngPath, image->width, image->height, image->rgba); !saved) {
        return saved.error();
    }
    renderer.Present();
    return {};
}

// True for a nonzero effect outside 11 to 13: 5 and 14 count as special, 0 and 12 do not.
// RenderBattle uses it to size a toy, larger in the pile and smaller in a slot.
bool IsSpecial(const game::Configs::toiesItem& row) {
    return row.effect != 0 && (row.effect <= 10 || row.effect > 13);
}

}  // namespace

eng::Result<void> RenderSheet(const std::vector<ToyDesign>& designs, const std::string& pngPath) {
    // Rounds up to whole rows: 52 designs give (52 + 7) / 8 = 7. An empty list gives 0 rows, and
    // the sheet is then the title strip alone.
    const int rows = (static_cast<int>(designs.size()) + kColumns - 1) / kColumns;
    const float worldWidth = kColumns * kCellWidth;
    const float worldHeight = static_cast<float>(rows) * kCellHeight + kHeader;
    const int width = static_cast<int>(worldWidth * kPixelsPerUnit);
    const int height = static_cast<int>(worldHeight * kPixelsPerUnit);

    eng::Headless app;
    eng::Result<Gl> gl = OpenGl(width, height);
    if (!gl) {
        return gl.error();
    }
    // Nothing is stepped, but the bodies should not fall should anything step.
    eng::Physics::SetGravity({0, 0, 0});

    eng::GameObject* camObj = eng::GameObject::Create("Main Camera");
    camObj->SetTag("MainCamera");
    camObj->GetTransform()->SetPosition({0, 30, 0});
    camObj->GetTransform()->SetEulerAngles({90, 0, 0});
    auto* camera = camObj->AddComponent<eng::Camera>();
    // Orthographic size is half the visible height, so the view spans exactly worldHeight. That is
    // what makes kPixelsPerUnit hold, and with it the label positions worked out below.
    camera->orthographicSize = worldHeight / 2;
    camera->backgroundColor = Hex("#F3D9A4");
    eng::GameObject* sun = eng::GameObject::Create("Directional Light");
    sun->GetTransform()->SetEulerAngles({70, 135, 0});  // As in the battle scene.
    sun->AddComponent<eng::Light>()->intensity = 0.6f;

    const float left = -worldWidth / 2;
    const float top = worldHeight / 2 - kHeader;
    const eng::Quat slotTurn = eng::Quat::Euler({-45, -150, 0});  // A slot's turn, a little to the side.
    eng::UiDrawList& ui = gl->renderer->Ui();
    const eng::Color ink = Hex("#5A3A1A");
    for (size_t i = 0; i < designs.size(); ++i) {
        const int col = static_cast<int>(i) % kColumns;
        const int row = static_cast<int>(i) / kColumns;
        // Centre of the cell, filled left to right and then downwards. Design 9 falls in column 1,
        // row 1, so cx = -10.4 + 1.5 * 2.6 = -6.5, and cz lies 1.5 cell heights below the title
        // strip.
        const float cx = left + (static_cast<float>(col) + 0.5f) * kCellWidth;
        const float cz = top - (static_cast<float>(row) + 0.5f) * kCellHeight;
        Plane("cell", Hex("#FFF7E8"), {cx, 0, cz + 0.25f}, {kCellWidth - 0.12f, 1, kCellHeight - 0.12f});
        const std::string path = fmt::format("items/{}", designs[i].id);
        eng::Result<std::shared_ptr<const eng::Template>> tmpl = eng::LoadTemplate(path);
        if (!tmpl) {
            return tmpl.error();
        }
        for (int view = 0; view < 2; ++view) {
            // The plain view stands left of the centre and the turned one right. Height 2 lifts
            // both off the cell's plane at y = 0, and the shift in z leaves room for the two lines
            // of text.
            const eng::Vec3 at{cx + (view == 0 ? -0.62f : 0.62f), 2, cz + 0.45f};
            eng::Result<eng::GameObject*> toy =
                eng::Instantiate(**tmpl, at, view == 0 ? eng::Quat::Identity() : slotTurn);
            if (!toy) {
                return toy.error();
            }
            (*toy)->GetTransform()->SetLocalScale({kShownScale, kShownScale, kShownScale});
        }
        // Text is placed in pixels from the lower left corner of the image, so the world position
        // is shifted by half the sheet and scaled. With 7 rows the top row has cz = 8.3, and its
        // lower edge is (8.3 - 1.45 + 10.55) * 80 = 1392.
        const float labelBottom = (cz - kCellHeight / 2 + worldHeight / 2) * kPixelsPerUnit;
        const float x0 = (cx - kCellWidth / 2 - left) * kPixelsPerUnit;
        const eng::UiRect nameBox{x0, labelBottom + 34, kCellWidth * kPixelsPerUnit, 34};
        ui.Text(fmt::format("{} {}", designs[i].id, designs[i].name), nameBox,
                {.size = 26, .color = ink, .bold = true});
        const eng::UiRect englishBox{x0, labelBottom + 10, kCellWidth * kPixelsPerUnit, 26};
        ui.Text(designs[i].halo ? designs[i].english + " (special)" : designs[i].english, englishBox,
                {.size = 19, .color = ink});
    }
    const eng::UiRect title{0, static_cast<float>(height) - kHeader * kPixelsPerUnit,
                            static_cast<float>(width), kHeader * kPixelsPerUnit};
    ui.Text(fmt::format(
                "Brightlake toys: {} kinds. Left: as laid out, seen from above. Right: turned as in a slot.",
                designs.size()),
            title, {.size = 28, .color = ink, .bold = true});

    return Capture(*gl->renderer, pngPath);
}

eng::Result<void> RenderBattle(const std::vector<ToyDesign>& designs, const std::string& pngPath) {
    // The biggest pile of the design tables: its last stage.
    if (game::Configs::stage().empty()) {
        return eng::Fail("RenderBattle: the stage table did not load");
    }
    // The last entry in the table's order; the check above keeps this from reading an empty table.
    const auto& stage = game::Configs::stage().rbegin()->second;
    const int kinds = stage.toyNumber;
    // The table holds percentages: 80 becomes a factor of 0.8.
    const float stageScale = static_cast<float>(stage.scale) / 100.0f;
    eng::Headless app;  // Fixed 1/60 s frames.
    // Our own seed, so that the committed picture does not move with Headless's default.
    eng::Random::Seed(12345);
    eng::Result<Gl> gl = OpenGl(750, 1334);
    if (!gl) {
        return gl.error();
    }
    eng::Physics::SetGravity({0, -9.81f, 0});
    if (eng::Result<void> scene = eng::SceneLoader::LoadScene("battle"); !scene) {
        return scene.error();
    }
    eng::GameObject* birth = eng::GameObject::Find("battle/birth");
    eng::GameObject* start = eng::GameObject::Find("battle/start");
    eng::GameObject* end = eng::GameObject::Find("battle/end");
    eng::GameObject* restore = eng::GameObject::Find("battle/slotRow/restore");
    if (birth == nullptr || start == nullptr || end == nullptr || restore == nullptr) {
        return eng::Fail("RenderBattle: the battle scene lacks birth, start, end or restore");
    }
    // Loads the design's template and makes one toy under the given parent; the slot toys pass a
    // null parent because they do not belong to the pile.
    auto spawn = [&](const ToyDesign& d, eng::Transform* parent) -> eng::Result<eng::GameObject*> {
        eng::Result<std::shared_ptr<const eng::Template>> tmpl =
            eng::LoadTemplate(fmt::format("items/{}", d.id));
        if (!tmpl) {
            return tmpl.error();
        }
        return eng::Instantiate(**tmpl, parent);
    };
    // The pile, as the battle deals it: three of a kind per frame, 1.5 from the spawn point.
    eng::GameObject* birthroot = eng::GameObject::Create("birthroot");
    // Spreads the chosen kinds over the whole list instead of taking its first ones: 52 designs
    // and 20 kinds give a step of 2. With more kinds than designs the step is 1 and the index
    // wraps, so kinds repeat. The list must not be empty.
    const size_t step = std::max<size_t>(1, designs.size() / static_cast<size_t>(std::max(kinds, 1)));
    for (int k = 0; k < kinds; ++k) {
        const ToyDesign& d = designs[(static_cast<size_t>(k) * step) % designs.size()];
        const auto& row = game::Configs::toies().at(d.id);
        for (int copy = 0; copy < 3; ++copy) {
            eng::Result<eng::GameObject*> toy = spawn(d, birthroot->GetTransform());
            if (!toy) {
                return toy.error();
            }
            // Braced lists are evaluated left to right, so the seed fixes which random number
            // becomes which coordinate. A vector too short to normalise is replaced by straight
            // up.
            eng::Vec3 dir{eng::Random::Range(-1.0f, 1.0f), eng::Random::Range(-1.0f, 1.0f),
                          eng::Random::Range(-1.0f, 1.0f)};
            dir = dir.SqrLength() < 1e-6f ? eng::Vec3::Up() : dir.Normalized();
            eng::Transform* t = (*toy)->GetTransform();
            t->SetPosition(birth->GetTransform()->Position() + dir * 1.5f);
            t->SetEulerAngles({static_cast<float>(eng::Random::Range(0, 360)),
                               static_cast<float>(eng::Random::Range(0, 360)),
                               static_cast<float>(eng::Random::Range(0, 360))});
            // Two percentages and the bonus for special toys multiply: a row scale of 110 on a
            // stage of 0.8 gives 0.88, or 1.012 if special.
            const float f =
                static_cast<float>(row.scale) / 100.0f * stageScale * (IsSpecial(row) ? 1.15f : 1.0f);
            // The factor goes on the direct children, on top of the scale they already have; the
            // toy's root keeps its own.
            for (int c = 0; c < t->ChildCount(); ++c) {
                t->GetChild(c)->SetLocalScale(t->GetChild(c)->LocalScale() * f);
            }
        }
        // One frame for each kind, so earlier toys start moving before the next three appear near
        // the same point. Twenty kinds are dealt in a third of a second.
        app.StepFrames(1);
    }
    // Lets the pile settle before the slots are filled and the picture is taken.
    app.StepSeconds(3);
    // Five toys in the slots, as the battle turns and shrinks them, and locks on the last two.
    const eng::Vec3 first = start->GetTransform()->Position();
    // Seven slots have six gaps: if start and end lie 6 units apart, neighbours are 1 unit apart.
    const eng::Vec3 offset = (end->GetTransform()->Position() - first) / 6.0f;
    for (int a = 0; a < 5; ++a) {
        // Every third design counted from the end: 51, 48, 45, 42 and 39 of 52. The fifth pick
        // reaches back 13 places, so the list needs at least 13 designs.
        const ToyDesign& d = designs[designs.size() - 1 - static_cast<size_t>(a) * 3];
        eng::Result<eng::GameObject*> toy = spawn(d, nullptr);
        if (!toy) {
            return toy.error();
        }
        // A slot toy must stay put in the frame stepped below. Gravity does not move a kinematic
        // body, so this holds however late the destruction takes effect.
        if (auto* body = (*toy)->GetComponent<eng::Rigidbody>()) {
            body->SetIsKinematic(true);
            eng::Object::Destroy(body);
        }
        eng::Transform* t = (*toy)->GetTransform();
        t->SetPosition(first + offset * static_cast<float>(a));
        t->SetEulerAngles({-45, -180, 0});
        const float s = IsSpecial(game::Configs::toies().at(d.id)) ? 0.64f : 0.8f;
        t->SetLocalScale({s, s, s});
    }
    eng::Result<std::shared_ptr<const eng::Template>> lock = eng::LoadTemplate("effect/lock");
    if (!lock) {
        return lock.error();
    }
    // Slots 5 and 6, right after the five toys. Positions are set after parenting, in the same
    // coordinates as the toys, and each lock lies 0.01 lower than the one before.
    for (int a = 5; a < 7; ++a) {
        eng::Result<eng::GameObject*> made = eng::Instantiate(**lock, restore->GetTransform());
        if (!made) {
            return made.error();
        }
        eng::Transform* t = (*made)->GetTransform();
        t->SetPosition(first + offset * static_cast<float>(a) +
                       eng::Vec3{0, 0.1f - 0.01f * static_cast<float>(a), -0.1f});
        t->SetEulerAngles({-45, -180, 0});
        t->SetLocalScale({0.88f, 1, 0});
    }
    // Runs one frame so that the new slot toys and locks are updated before the capture.
    app.StepFrames(1);
    return Capture(*gl->renderer, pngPath);
}

}  // namespace toys
