// The rim of skill toys, drawn by the GL renderer off-screen in a real level: hourglasses (whose
// posts are scaled 15 times longer than wide and whose caps are thinner than the rim's pull
// towards the eye) in the pile and in a slot. The rim is measured as the pixels it changes: every
// one must lie within a few rim widths of the toy's own silhouette, so a rim stretched by a part's
// uneven scale (black spikes out of the slot) fails, and almost none may lie on the silhouette, so
// a rim that swallows the toy (an upright hourglass seen from above as a black disc) fails.
// Pictures go to <build>/artifacts/ for a person to look at.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/app/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/resources/Template.h"
#include "tests/render/support/BattleWindow.h"

namespace game::battle_test {
namespace {

constexpr float kRimWorld = 0.05f;  // The battle's rim: _Outline 0.05 over the part's x-scale.

// Pixels (index y * width + x, rows as captured) where two frames differ visibly.
std::vector<bool> Differs(const eng::CapturedImage& a, const eng::CapturedImage& b) {
    std::vector<bool> out(size_t(a.width) * a.height, false);
    for (size_t i = 0; i < out.size(); ++i) {
        int d = 0;
        for (int c = 0; c < 3; ++c) {
            d = std::max(d, std::abs(int(a.rgba[i * 4 + c]) - int(b.rgba[i * 4 + c])));
        }
        out[i] = d > 24;
    }
    return out;
}

struct RimMeasure {
    int rimPixels = 0;  // Pixels the rim changes.
    int strays = 0;     // Of those, pixels farther than the allowed reach from the silhouette.
    int inside = 0;     // Of those, pixels on the silhouette itself.
    int silhouette = 0;
};

// Pixels the rim changes that lie farther than `reach` pixels from the silhouette.
RimMeasure Measure(const std::vector<bool>& rim, const std::vector<bool>& body, int w, int h, int reach) {
    RimMeasure m;
    m.silhouette = static_cast<int>(std::count(body.begin(), body.end(), true));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (!rim[size_t(y) * w + x]) {
                continue;
            }
            ++m.rimPixels;
            if (body[size_t(y) * w + x]) {
                ++m.inside;
                continue;
            }
            bool near = false;
            for (int dy = -reach; dy <= reach && !near; ++dy) {
                for (int dx = -reach; dx <= reach && !near; ++dx) {
                    const int sx = x + dx, sy = y + dy;
                    near = sx >= 0 && sy >= 0 && sx < w && sy < h && dx * dx + dy * dy <= reach * reach &&
                           body[size_t(sy) * w + sx];
                }
            }
            m.strays += near ? 0 : 1;
        }
    }
    return m;
}

class ToyOutlines : public BattleWindow {
protected:
    void SetUp() override { OpenInWindow(5); }
    // Hourglasses dealt into the pile the way the level deals its toys.
    void DealHourglasses(int n) {
        auto tmpl = eng::LoadTemplate("items/2007");
        ASSERT_TRUE(tmpl) << tmpl.error().message;
        std::vector<std::shared_ptr<const eng::Template>> one{*tmpl};
        for (int i = 0; i < n; ++i) {
            eng::GameObject* toy = B().GetBirthObj(one, 0, 1.0f);
            ASSERT_NE(toy, nullptr);
            B().pile.allObjs->emplace_back(toy);
        }
        RememberToys();
        for (eng::GameObject* toy : Pile("2007")) {
            hourglasses_.emplace_back(toy);
        }
    }
    // The rim of the hourglasses against their silhouettes in the frame as it stands; `name` is
    // saved as it is played.
    RimMeasure RimOfHourglasses(const std::string& name) {
        std::vector<std::pair<eng::Material*, float>> rims;
        for (const auto& ref : hourglasses_) {
            if (ref) {
                for (eng::MeshRenderer* r : ref->GetComponentsInChildren<eng::MeshRenderer>(true)) {
                    rims.emplace_back(r->GetMaterial(), r->GetMaterial()->GetFloat("_Outline"));
                }
            }
        }
        EXPECT_FALSE(rims.empty());
        for (auto& [mat, outline] : rims) {
            EXPECT_EQ(mat->Shader(), "My/ToonRim") << "the hourglass is a skill toy and carries the rim";
            EXPECT_GT(outline, 0.0f);
        }
        // The screen as the player sees it; the frames compared after it hold the scene alone, as
        // the interface is drawn once per stepped frame.
        Save(Frame(), name);
        const eng::CapturedImage with = Frame();
        for (auto& [mat, outline] : rims) {
            mat->SetFloat("_Outline", 0.0f);
        }
        const eng::CapturedImage without = Frame();
        for (const auto& ref : hourglasses_) {
            if (ref) {
                ref->SetActive(false);
            }
        }
        const eng::CapturedImage none = Frame();
        for (const auto& ref : hourglasses_) {
            if (ref) {
                ref->SetActive(true);
            }
        }
        for (auto& [mat, outline] : rims) {
            mat->SetFloat("_Outline", outline);
        }
        // Pixels per world unit at the hourglasses, from the battle camera.
        eng::Camera* cam = eng::Camera::Main();
        EXPECT_NE(cam, nullptr);
        const eng::Vec3 at = hourglasses_.front()->GetTransform()->Position();
        const eng::Vec3 a = cam->WorldToScreenPoint(at);
        const eng::Vec3 b = cam->WorldToScreenPoint(at + cam->GetTransform()->Right());
        const float perUnit = std::hypot(b.x - a.x, b.y - a.y);
        // The rim's width plus its shift towards the eye (twice the width) seen in perspective,
        // and two pixels of edge blending.
        const int reach = static_cast<int>(std::ceil(3.0f * kRimWorld * perUnit)) + 2;
        RimMeasure m =
            Measure(Differs(with, without), Differs(without, none), with.width, with.height, reach);
        Print(m, name, reach, perUnit);
        return m;
    }
    static void Print(const RimMeasure& m, const std::string& name, int reach, float perUnit) {
        std::printf("%s: %d rim pixels, %d beyond %d px (%.1f px per unit), %d on the silhouette of %d px\n",
                    name.c_str(), m.rimPixels, m.strays, reach, perUnit, m.inside, m.silhouette);
    }

    std::vector<eng::ObjRef<eng::GameObject>> hourglasses_;
};

TEST_F(ToyOutlines, HourglassRimsHugTheirSilhouetteInThePileAndInASlot) {
    DealHourglasses(3);
    app_.StepFrames(150);  // They fall onto the pile and come to rest.
    const RimMeasure pile = RimOfHourglasses("outline-hourglass-pile.png");
    EXPECT_GT(pile.silhouette, 300) << "the hourglasses are in view";
    EXPECT_GT(pile.rimPixels, pile.silhouette / 40) << "a rim marks the skill toy";
    EXPECT_LE(pile.strays, pile.rimPixels / 50) << "no rim spikes out beyond the rim's width";
    EXPECT_LE(pile.inside, pile.silhouette / 50) << "the rim does not cover the toys it marks";

    PickKind("2007", 1);
    Settle();
    app_.StepFrames(60);
    const RimMeasure slot = RimOfHourglasses("outline-hourglass-slot.png");
    EXPECT_GT(slot.rimPixels, 20) << "the hourglass in the slot still carries its rim";
    EXPECT_LE(slot.strays, slot.rimPixels / 50) << "the rim stays inside the slot's circle";
    EXPECT_LE(slot.inside, slot.silhouette / 50) << "the rim does not cover the toy in the slot";
}

TEST_F(ToyOutlines, PlainToysCarryNoRim) {
    int plain = 0;
    for (eng::GameObject* toy : Pile()) {
        const int id = std::atoi(toy->Name().c_str());
        if (id >= 2000) {
            continue;
        }
        for (eng::MeshRenderer* r : toy->GetComponentsInChildren<eng::MeshRenderer>(true)) {
            EXPECT_NE(r->SharedMaterial()->Shader(), "My/ToonRim") << toy->Name();
            ++plain;
        }
    }
    EXPECT_GT(plain, 20);
}

}  // namespace
}  // namespace game::battle_test
