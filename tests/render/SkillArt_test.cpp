// The skills' art: every icon, skill object, clip and effect that the tables can make the battle
// ask for exists and loads, and a screenshot of all of them (icons, the four flying rewards, the
// bomb and its explosion over the table) goes to <build>/artifacts/skill-art.png for a person to
// look at. The art itself comes from brightlake-skillicons and brightlake-toys (docs/skill-art.md).
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/anim/Animation.h"
#include "engine/app/Headless.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "engine/ui/Canvas.h"
#include "game/gamedata/Configs.h"
#include "tests/render/support/Pixels.h"
#include "tests/support/PhoneScreen.h"

namespace eng {
namespace {

// Skill kinds whose effect object is the template "skill/<toy id>": magnet, rocket, train, wind and
// random (which may stay a whirlwind and keeps its own toy's art). Wind from an item button has no
// toy and borrows the pinwheel's, 2011.
const std::set<int> kObjectSkills = {7, 8, 9, 14, 15};
// This id is put into the checked set by hand, so its template is tested even if no toy row with
// an object skill has it.
constexpr int kWindArt = 2011;
// Each name serves as the template's file name under effect/ and as the caption on the sheet.
const char* const kFlights[] = {"freeze", "time", "goldbig", "starbig"};

// The clip that moves a kind's object: a random skill that stays a whirlwind plays the wind's.
int ClipOf(int skill) {
    // Kinds 14 and 15 share clip 14, so the five object kinds need four clips: 7, 8, 9 and 14.
    return skill == 15 ? 14 : skill;
}

// Toys with a skill come first, then every item, in the tables' own order. Ids are not
// deduplicated, and both tables share the skillicon/ path, so an id present in both would be
// listed twice with the same icon.
std::vector<int> IconIds() {
    std::vector<int> ids;
    for (const auto& [id, row] : game::Configs::toies()) {
        if (row.effect > 0) {
            ids.push_back(id);
        }
    }
    for (const auto& [id, row] : game::Configs::item()) {
        ids.push_back(id);
    }
    return ids;
}

class SkillArt : public ::testing::Test {
protected:
    void SetUp() override {
        // Components are registered before any template is instantiated, since a template is built
        // from component types looked up by name.
        RegisterEngineComponents();
        ASSERT_TRUE(PhysicsWorld::Get().LoadLayerSettings().has_value());
        // The loops below run over these tables, so with an empty one they would check nothing and
        // still pass.
        ASSERT_FALSE(game::Configs::toies().empty()) << "Configs/base did not load";
    }
    Headless app;
};

TEST_F(SkillArt, EveryIconSkillObjectAndClipTheTablesCanAskForLoads) {
    for (int id : IconIds()) {
        SCOPED_TRACE(fmt::format("skillicon/{}", id));
        Result<std::shared_ptr<const Texture>> icon = LoadTexture(fmt::format("skillicon/{}", id));
        // The check is fatal because the lines after it dereference the result.
        ASSERT_TRUE(icon.has_value()) << icon.error().message;
        EXPECT_EQ((*icon)->width, (*icon)->height) << "round icons are square";
        EXPECT_GE((*icon)->width, 128) << "sharp enough for the banner";
        // Round: the corners are clear, the middle is not.
        const auto alphaAt = [&](int x, int y) {
            // Pixels are four bytes each, row by row, with alpha last. In a 128 px icon the middle
            // (64, 64) is byte (64 * 128 + 64) * 4 + 3 = 33027.
            return (*icon)->pixels[(size_t(y) * (*icon)->width + x) * 4 + 3];
        };
        EXPECT_EQ(alphaAt(0, 0), 0);
        EXPECT_EQ(alphaAt((*icon)->width / 2, (*icon)->height / 2), 255);
    }

    // A set, so that 2011 is tested once even if the toy table adds it again.
    std::set<int> objects = {kWindArt};
    for (const auto& [id, row] : game::Configs::toies()) {
        if (kObjectSkills.contains(row.effect)) {
            objects.insert(id);
        }
    }
    for (int id : objects) {
        SCOPED_TRACE(fmt::format("skill/{}", id));
        Result<std::shared_ptr<const Template>> tmpl = LoadTemplate(fmt::format("skill/{}", id));
        ASSERT_TRUE(tmpl.has_value()) << tmpl.error().message;
        // The first dereference unwraps the result and the second the shared pointer; the template
        // itself stays const and can be instantiated again.
        Result<GameObject*> obj = Instantiate(**tmpl);
        ASSERT_TRUE(obj.has_value()) << obj.error().message;
        // The battle puts the clip and the contact reports on the object of the first collider,
        // and pulls toys towards its children "1" and "2".
        Collider* collider = (*obj)->GetComponentInChildren<Collider>();
        ASSERT_NE(collider, nullptr);
        EXPECT_TRUE(collider->IsTrigger()) << "it reports toys; it must not shove them";
        // The lookup starts at the collider's transform, not at the template's root, so the two
        // children have to hang under the object that carries the collider.
        EXPECT_NE(collider->GetTransform()->Find("1"), nullptr);
        EXPECT_NE(collider->GetTransform()->Find("2"), nullptr);
        // The object is removed before the next one is built, so the templates do not pile up in
        // one scene.
        Object::Destroy(*obj);
    }
    for (int skill : kObjectSkills) {
        SCOPED_TRACE(fmt::format("skill/{}", ClipOf(skill)));
        // Clips share the skill/ folder with the object templates but are named by skill number,
        // where templates are named by toy id.
        Result<std::string> text = Resources::LoadText(fmt::format("skill/{}", ClipOf(skill)));
        ASSERT_TRUE(text.has_value()) << text.error().message;
        // Malformed JSON makes parse throw, which gtest reports as a failure of this test.
        Result<AnimationClip> clip = AnimationClip::FromJson(nlohmann::json::parse(*text));
        ASSERT_TRUE(clip.has_value()) << clip.error().message;
        EXPECT_EQ(clip->name, std::to_string(ClipOf(skill))) << "registered under the skill number";
        EXPECT_GT(clip->lengthSec, 0.5f);
    }
}

TEST_F(SkillArt, TheEffectTemplatesBuildAndFlightsLetThePointerThrough) {
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
    for (const char* name : kFlights) {
        SCOPED_TRACE(name);
        Result<std::shared_ptr<const Template>> tmpl = LoadTemplate(fmt::format("effect/{}", name));
        ASSERT_TRUE(tmpl.has_value()) << tmpl.error().message;
        // The canvas is the parent because a flight is laid out by a RectTransform, which is
        // checked next.
        Result<GameObject*> obj = Instantiate(**tmpl, canvas->GetTransform());
        ASSERT_TRUE(obj.has_value()) << obj.error().message;
        EXPECT_NE((*obj)->GetComponent<RectTransform>(), nullptr) << "a flight is a screen element";
        std::vector<Image*> images = (*obj)->GetComponentsInChildren<Image>();
        EXPECT_GE(images.size(), 2u);
        for (const Image* image : images) {
            EXPECT_NE(image->sprite, nullptr) << image->Name();
            EXPECT_FALSE(image->raycastTarget) << image->Name() << " would swallow taps on the item buttons";
        }
    }
    Result<std::shared_ptr<const Template>> bomb = LoadTemplate("effect/bomb");
    ASSERT_TRUE(bomb.has_value()) << bomb.error().message;
    Result<GameObject*> bombObj = Instantiate(**bomb);
    ASSERT_TRUE(bombObj.has_value()) << bombObj.error().message;
    // GetComponent looks at the root alone, unlike the child search used for the skill objects, so
    // a collider placed on a child does not satisfy this.
    Collider* fuse = (*bombObj)->GetComponent<Collider>();
    ASSERT_NE(fuse, nullptr) << "the bomb's own collider meets the table";
    EXPECT_FALSE(fuse->IsTrigger());
    EXPECT_EQ((*bombObj)->GetComponentInChildren<Rigidbody>(), nullptr) << "the battle adds the body";

    Result<std::shared_ptr<const Template>> blast = LoadTemplate("effect/explosion");
    ASSERT_TRUE(blast.has_value()) << blast.error().message;
    Result<GameObject*> blastObj = Instantiate(**blast);
    ASSERT_TRUE(blastObj.has_value()) << blastObj.error().message;
    Animation* anim = (*blastObj)->GetComponent<Animation>();
    ASSERT_NE(anim, nullptr);
    // Nothing here calls Play, so the clip has to start by itself. The extra 0.1 s carries the
    // time past the last key before the scales are read.
    app.StepSeconds(anim->ClipLength("blast") + 0.1f);
    // Within its 3 s the flash has closed again: nothing of it hangs over the table.
    for (const char* part : {"flash", "fireball", "ring"}) {
        // The parts are found by name, so renaming one in the template fails here.
        Transform* t = (*blastObj)->GetTransform()->Find(part);
        ASSERT_NE(t, nullptr) << part;
        EXPECT_LT(t->LocalScale().x, 0.01f) << part;
    }
}

// ---- the screenshot ------------------------------------------------------------------------------

using eng::test::Hex;
using eng::test::Region;

const uint8_t* PixelAt(const CapturedImage& img, int x, int y) {
    // Rows are stored top first while regions and projected points count y from the bottom, hence
    // the flip: in an image 800 high, y = 0 reads row 799. There is no bounds check, so callers
    // clamp first, and the pointer is valid only as long as the image.
    return &img.rgba[(size_t(img.height - 1 - y) * img.width + x) * 4];
}

// Pixels whose colour differs from `ref` by more than `tol` summed over the channels.
int CountUnlike(const CapturedImage& img, const uint8_t* ref, int tol, Region r) {
    int count = 0;
    // The region is half open and clamped to the image, so parts of it beyond the edge add nothing
    // to the count.
    for (int y = std::max(0, r.y0); y < std::min(img.height, r.y1); ++y) {
        for (int x = std::max(0, r.x0); x < std::min(img.width, r.x1); ++x) {
            const uint8_t* p = PixelAt(img, x, y);
            // Against a reference of 36, 58, 122 a white pixel differs by 219 + 197 + 133 = 549.
            if (std::abs(p[0] - ref[0]) + std::abs(p[1] - ref[1]) + std::abs(p[2] - ref[2]) > tol) {
                ++count;
            }
        }
    }
    return count;
}

// The predicate gets red, green and blue as 0 to 255 values; alpha is not passed. Clamping is the
// same as in CountUnlike.
template <typename Pred>
int CountIf(const CapturedImage& img, Region r, Pred pred) {
    int count = 0;
    for (int y = std::max(0, r.y0); y < std::min(img.height, r.y1); ++y) {
        for (int x = std::max(0, r.x0); x < std::min(img.width, r.x1); ++x) {
            const uint8_t* p = PixelAt(img, x, y);
            if (pred(p[0], p[1], p[2])) {
                ++count;
            }
        }
    }
    return count;
}

class SkillArtSheet : public SkillArt {
protected:
    void SetUp() override {
        // The override replaces the base version, so it has to be called here for the components,
        // physics layers and tables to be ready.
        SkillArt::SetUp();
        screen_ = test::OpenPhoneScreen();
        ASSERT_TRUE(screen_.Ready()) << screen_.error;
    }

    // With the default anchors the position is in canvas units from the parent's lower left
    // corner. The sheet's regions take it as the element's centre, for example x - 54 to x + 54
    // for a 108 wide icon.
    RectTransform* Node(const char* name, Transform* parent, Vec2 pos, Vec2 size, Vec2 aMin = {0, 0},
                        Vec2 aMax = {0, 0}) {
        auto* rt = GameObject::Create(name, parent)->AddComponent<RectTransform>();
        rt->anchorMin = aMin;
        rt->anchorMax = aMax;
        rt->anchoredPosition = pos;
        rt->sizeDelta = size;
        return rt;
    }
    // The box is 240 x 40 around the position; the Text is returned so that a longer caption can
    // be given more room.
    Text* Label(Transform* parent, const std::string& text, Vec2 pos, float size, const char* outline) {
        Text* t = Node("label", parent, pos, {240, 40})->GetGameObject()->AddComponent<Text>();
        t->text = text;
        t->fontSize = size;
        t->color = Color::White();
        t->bold = true;
        t->outlineWidth = 3;
        t->outlineColor = Hex(outline);
        return t;
    }
    GameObject* Spawn(const std::string& path, Transform* parent = nullptr) {
        Result<std::shared_ptr<const Template>> tmpl = LoadTemplate(path);
        // Fatal gtest assertions cannot be used in a function that returns a value, so a failure
        // is recorded here and null is returned for the caller to stop on.
        EXPECT_TRUE(tmpl.has_value()) << tmpl.error().message;
        if (!tmpl) {
            return nullptr;
        }
        Result<GameObject*> obj = Instantiate(**tmpl, parent);
        EXPECT_TRUE(obj.has_value()) << obj.error().message;
        return obj ? *obj : nullptr;
    }

    test::PhoneScreen screen_;
};

TEST_F(SkillArtSheet, IconsFlightsAndTheBombDrawAsASheet) {
    // The battle's view of the table below, a canvas with the sheet above it.
    GameObject* camObj = GameObject::Create("Main Camera");
    camObj->SetTag("MainCamera");
    camObj->GetTransform()->SetPosition({0, 20, 0});
    camObj->GetTransform()->SetEulerAngles({90, 0, 0});
    Camera* cam = camObj->AddComponent<Camera>();
    cam->orthographicSize = 7;
    cam->backgroundColor = Hex("#C9975B");
    GameObject* sun = GameObject::Create("Sun");
    sun->GetTransform()->SetEulerAngles({60, 20, 0});
    sun->AddComponent<Light>()->intensity = 0.7f;
    RenderSettings::SetAmbientLight({0.45f, 0.45f, 0.45f, 1});
    GameObject* table = GameObject::Create("table");
    table->GetTransform()->SetLocalScale({7.4f, 1, 30});
    auto* tableMesh = table->AddComponent<MeshRenderer>();
    tableMesh->SetMesh(Meshes::Plane());
    auto wood = std::make_shared<Material>("Unlit");
    wood->SetMainColor(Hex("#F3D9A4"));
    tableMesh->SetSharedMaterial(wood);

    GameObject* bomb = Spawn("effect/bomb");
    ASSERT_NE(bomb, nullptr);
    // In a 750 x 1334 picture a unit is about 95 px, which puts the bomb near (194, 181), in the
    // strip of table left free below the sky and above its caption.
    bomb->GetTransform()->SetPosition({-1.9f, 0.5f, -5.1f});
    bomb->GetTransform()->SetLocalScale({1.6f, 1.6f, 1.6f});
    GameObject* blast = Spawn("effect/explosion");
    ASSERT_NE(blast, nullptr);
    blast->GetTransform()->SetPosition({1.9f, 0, -5.1f});

    Canvas* canvas = GameObject::Create("Canvas")->AddComponent<Canvas>();
    Transform* root = canvas->GetTransform();
    RectTransform* skyRt = Node("sky", root, {}, {}, {0, 0}, {1, 1});
    // The anchors stretch the sky over the whole canvas, and lifting its lower edge to 420
    // uncovers the table for the bomb and the blast. It is created first so that the later
    // elements lie over it.
    skyRt->SetOffsetMin({0, 420});
    Image* sky = skyRt->GetGameObject()->AddComponent<Image>();
    sky->color = Hex("#7FD3FF");
    sky->gradient = true;
    sky->gradientBottom = Hex("#4A9BF0");
    sky->SetDropShadow();
    RectTransform* header = Node("header", root, {375, 1294}, {750, 80});
    Image* band = header->GetGameObject()->AddComponent<Image>();
    band->color = Hex("#FFB43C");
    band->gradient = true;
    band->gradientBottom = Hex("#FF8A1F");
    Label(header->GetTransform(), "技能图标与特效", {375, 40}, 40, "#B35C00")
        ->GetComponent<RectTransform>()
        ->sizeDelta = {600, 60};

    const std::vector<int> ids = IconIds();
    std::vector<Region> iconCells;
    for (size_t i = 0; i < ids.size(); ++i) {
        // Five columns of 150 fill the 750 width. Icon 7 is in column 2 of row 1, at x = 75 + 300
        // = 375 and y = 1180 - 130 = 1050. Five rows, 25 icons, fit above the flights' strip,
        // whose top is at 568; a sixth row would run into it.
        const float x = 75 + 150 * static_cast<float>(i % 5);
        const float y = 1180 - 130 * static_cast<float>(i / 5);
        RectTransform* cell = Node("icon", root, {x, y}, {108, 108});
        Image* icon = cell->GetGameObject()->AddComponent<Image>();
        Result<std::shared_ptr<const Texture>> tex = LoadTexture(fmt::format("skillicon/{}", ids[i]));
        ASSERT_TRUE(tex.has_value()) << tex.error().message;
        icon->sprite = *tex;
        Label(root, std::to_string(ids[i]), {x, y - 62}, 22, "#1F5FA8");
        // Cells are added in the order of ids, so the check after the shot can name an icon by the
        // same index.
        iconCells.push_back({int(x - 54), int(y - 54), int(x + 54), int(y + 54)});
    }

    // The flights as the battle shows them (scale 1.5) on a night-blue strip, so the glows show.
    RectTransform* strip = Node("strip", root, {375, 494}, {720, 148});
    Image* stripImg = strip->GetGameObject()->AddComponent<Image>();
    stripImg->color = Hex("#243A7A");
    stripImg->radius = 28;
    stripImg->SetDropShadow();
    std::vector<Region> flightCells;
    for (size_t i = 0; i < std::size(kFlights); ++i) {
        // The width is split into four columns of 187.5 with the flight in the middle of each:
        // 93.75, 281.25, 468.75 and 656.25. A fifth name would need a new spacing.
        const float x = 93.75f + 187.5f * static_cast<float>(i);
        GameObject* flight = Spawn(fmt::format("effect/{}", kFlights[i]), root);
        ASSERT_NE(flight, nullptr);
        auto* rt = flight->GetComponent<RectTransform>();
        // The template brings its own anchors, so they are reset to the lower left corner before
        // the position is set in the sheet's coordinates.
        rt->anchorMin = rt->anchorMax = {0, 0};
        rt->anchoredPosition = {x, 508};
        flight->GetTransform()->SetLocalScale({1.5f, 1.5f, 1.5f});
        Label(root, kFlights[i], {x, 440}, 22, "#243A7A");
        flightCells.push_back({int(x - 40), 508 - 40, int(x + 40), 508 + 40});
    }
    Label(root, "effect/bomb", {187, 34}, 24, "#8A5A2B");
    Label(root, "effect/explosion", {563, 34}, 24, "#8A5A2B");

    // Time first advances here, with the whole sheet in place, so building it costs the blast none
    // of its short clip.
    app.StepFrames(9);  // 0.15 s: the blast at its widest, the sparkles mid-twinkle.
    const CapturedImage img = screen_.Shoot("skill-art.png");
    ASSERT_EQ(img.width, 750);

    for (size_t i = 0; i < iconCells.size(); ++i) {
        const Region& r = iconCells[i];
        // The sky is a gradient, so the reference is sampled anew for each icon, at its own
        // height.
        const uint8_t* sky = PixelAt(img, r.x0 + 1, r.y0 + 1);  // The square's corner: outside the badge.
        // Half the square is 5832 pixels; a disc filling it would cover about 9160, so a badge
        // passes with some parts close to the sky's colour.
        EXPECT_GT(CountUnlike(img, sky, 60, r), 108 * 108 / 2) << "icon " << ids[i] << " is drawn";
    }
    for (size_t i = 0; i < flightCells.size(); ++i) {
        // These bytes repeat the strip's colour #243A7A and must change with it.
        const uint8_t strip[] = {0x24, 0x3A, 0x7A};
        EXPECT_GT(CountUnlike(img, strip, 90, flightCells[i]), 80 * 80 / 4) << kFlights[i] << " is drawn";
    }
    auto screenOf = [&](Vec3 world, int half) {
        // The projection gives the centre in the same upward pixel coordinates that the counting
        // functions take.
        Vec3 s = Camera::Main()->WorldToScreenPoint(world);
        return Region{int(s.x) - half, int(s.y) - half, int(s.x) + half, int(s.y) + half};
    };
    EXPECT_GT(
        CountIf(img, screenOf({-1.9f, 0.5f, -5.1f}, 60), [](int r, int g, int b) { return r + g + b < 250; }),
        3000)
        << "the bomb's dark shell";
    // The blue limit keeps the table out, whose blue is 164, and the red limit keeps out the
    // camera's background, whose red is 201.
    EXPECT_GT(CountIf(img, screenOf({1.9f, 0, -5.1f}, 120),
                      [](int r, int g, int b) { return r > 220 && g > 90 && g < 215 && b < 90; }),
              2000)
        << "the orange of the blast";
}

}  // namespace
}  // namespace eng
