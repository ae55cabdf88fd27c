// Every toy of the table as the battle camera shows it, drawn by the GL renderer in a real level:
// at pile size on the table and at slot size in the slots, each alone in its own patch of the
// screen. The checks are what a player needs to tell toys apart at a glance:
//  - each toy's silhouette stays inside its slot's circle;
//  - its mean colour stands off the table's by at least kTableContrast (CIE76 delta E);
//  - every pair of kinds still differs, for players with protanopia or deuteranopia (the
//    simulation of Vienot, Brettel and Mollon, 1999): by mean colour (kPairContrast), by pattern
//    (the spread of lightness, kPairPattern: a white die with black pips against a plain ice cube)
//    or by silhouette, upright or lying on its side as toys come to rest in the pile.
// The sheet, with each toy also as the two simulations see it, goes to
// <build>/artifacts/toy-sheet.png for a person to look at.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/resources/Template.h"
#include "game/battle/BattleBase.h"
#include "game/gamedata/Configs.h"
#include "tests/render/support/BattleWindow.h"

namespace game::battle_test {
namespace {

constexpr float kTableContrast = 20;  // Delta E between a toy's mean colour and the table's.
constexpr float kPairContrast = 12;   // Delta E that tells two kinds apart by colour alone.
constexpr float kPairPattern = 8;     // Difference of lightness spread (L*) that tells them apart.
constexpr float kSameShape = 0.8f;    // Silhouettes overlapping this much (IoU) are one shape.
constexpr int kCell = 150;            // Pixels of screen around a toy that are its own.
constexpr float kSlotRadius = 0.44f;  // World units: the slot pad's circle.

using Rgb = std::array<float, 3>;  // 0..1, sRGB.

float Linear(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}
float Gamma(float c) {
    c = std::clamp(c, 0.0f, 1.0f);
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1 / 2.4f) - 0.055f;
}

// The colour a dichromat sees: the simulation matrix on linear RGB.
Rgb Simulate(const Rgb& c, const float (&m)[3][3]) {
    const Rgb lin{Linear(c[0]), Linear(c[1]), Linear(c[2])};
    Rgb out{};
    for (int r = 0; r < 3; ++r) {
        out[r] = Gamma(m[r][0] * lin[0] + m[r][1] * lin[1] + m[r][2] * lin[2]);
    }
    return out;
}
constexpr float kProtan[3][3] = {{0.11238f, 0.88762f, 0}, {0.11238f, 0.88762f, 0}, {0.00401f, -0.00401f, 1}};
constexpr float kDeutan[3][3] = {{0.29275f, 0.70725f, 0}, {0.29275f, 0.70725f, 0}, {-0.02234f, 0.02234f, 1}};

Rgb Lab(const Rgb& c) {
    const float r = Linear(c[0]), g = Linear(c[1]), b = Linear(c[2]);
    const float x = (0.4124f * r + 0.3576f * g + 0.1805f * b) / 0.95047f;
    const float y = 0.2126f * r + 0.7152f * g + 0.0722f * b;
    const float z = (0.0193f * r + 0.1192f * g + 0.9505f * b) / 1.08883f;
    auto f = [](float t) { return t > 0.008856f ? std::cbrt(t) : 7.787f * t + 16.0f / 116; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}
float DeltaE(const Rgb& a, const Rgb& b) {
    const Rgb la = Lab(a), lb = Lab(b);
    return std::hypot(la[0] - lb[0], la[1] - lb[1], la[2] - lb[2]);
}

// A toy's patch of the screen: its pixels, and which of them the toy covers.
struct Patch {
    std::vector<uint8_t> rgba;  // kCell x kCell, top row first.
    std::vector<bool> toy;
    Rgb mean{}, table{};
    float spread = 0;  // Standard deviation of L* over the toy.
    int pixels = 0;
    float farthest = 0;  // Pixels from the patch's centre to the farthest toy pixel.
};

Patch Cut(const eng::CapturedImage& with, const eng::CapturedImage& without, eng::Vec3 screen) {
    Patch p;
    p.rgba.assign(size_t(kCell) * kCell * 4, 0);
    p.toy.assign(size_t(kCell) * kCell, false);
    const int cx = static_cast<int>(std::lround(screen.x)),
              cy = with.height - 1 - static_cast<int>(std::lround(screen.y));
    double sum[3] = {0, 0, 0}, table[3] = {0, 0, 0};
    int tablePixels = 0;
    for (int y = 0; y < kCell; ++y) {
        for (int x = 0; x < kCell; ++x) {
            const int sx = cx - kCell / 2 + x, sy = cy - kCell / 2 + y;
            if (sx < 0 || sy < 0 || sx >= with.width || sy >= with.height) {
                continue;
            }
            const uint8_t* a = &with.rgba[(size_t(sy) * with.width + sx) * 4];
            const uint8_t* b = &without.rgba[(size_t(sy) * with.width + sx) * 4];
            std::copy(a, a + 4, &p.rgba[(size_t(y) * kCell + x) * 4]);
            int d = 0;
            for (int c = 0; c < 3; ++c) {
                d = std::max(d, std::abs(int(a[c]) - int(b[c])));
            }
            if (d > 24) {
                p.toy[size_t(y) * kCell + x] = true;
                ++p.pixels;
                p.farthest = std::max(p.farthest, std::hypot(float(x - kCell / 2), float(y - kCell / 2)));
                for (int c = 0; c < 3; ++c) {
                    sum[c] += a[c] / 255.0;
                }
            } else {
                ++tablePixels;
                for (int c = 0; c < 3; ++c) {
                    table[c] += b[c] / 255.0;
                }
            }
        }
    }
    for (int c = 0; c < 3; ++c) {
        p.mean[c] = p.pixels > 0 ? static_cast<float>(sum[c] / p.pixels) : 0;
        p.table[c] = tablePixels > 0 ? static_cast<float>(table[c] / tablePixels) : 0;
    }
    return p;
}

// The spread of lightness over the toy, as a dichromat (or, with no matrix, anyone) sees it.
float Spread(const Patch& p, const float (*m)[3][3]) {
    double sum = 0, sq = 0;
    for (int i = 0; i < kCell * kCell; ++i) {
        if (!p.toy[size_t(i)]) {
            continue;
        }
        const uint8_t* px = &p.rgba[size_t(i) * 4];
        Rgb c{px[0] / 255.0f, px[1] / 255.0f, px[2] / 255.0f};
        const float l = Lab(m != nullptr ? Simulate(c, *m) : c)[0];
        sum += l;
        sq += double(l) * l;
    }
    const double n = std::max(1, p.pixels);
    return static_cast<float>(std::sqrt(std::max(0.0, sq / n - (sum / n) * (sum / n))));
}

// How much two silhouettes overlap, each centred on its own middle.
float Overlap(const Patch& a, const Patch& b) {
    auto centre = [](const Patch& p) {
        double x = 0, y = 0;
        for (int i = 0; i < kCell * kCell; ++i) {
            if (p.toy[size_t(i)]) {
                x += i % kCell;
                y += i / kCell;
            }
        }
        return std::array<int, 2>{int(x / std::max(1, p.pixels)), int(y / std::max(1, p.pixels))};
    };
    const auto ca = centre(a), cb = centre(b);
    int both = 0, either = 0;
    for (int y = 0; y < kCell; ++y) {
        for (int x = 0; x < kCell; ++x) {
            const int bx = x - ca[0] + cb[0], by = y - ca[1] + cb[1];
            const bool inA = a.toy[size_t(y) * kCell + x];
            const bool inB = bx >= 0 && by >= 0 && bx < kCell && by < kCell && b.toy[size_t(by) * kCell + bx];
            both += inA && inB ? 1 : 0;
            either += inA || inB ? 1 : 0;
        }
    }
    return either > 0 ? float(both) / float(either) : 1.0f;
}

class TheToySheet : public BattleWindow {
protected:
    void SetUp() override { OpenInWindow(5, 7); }  // Every slot open: no lock over a slot's toy.
};

TEST_F(TheToySheet, EveryToyFitsItsSlotStandsOffTheTableAndTellsApartForColourBlindPlayers) {
    // The level's own toys leave the table to the sheet.
    for (eng::GameObject* toy : Pile()) {
        toy->SetActive(false);
    }
    eng::Camera* cam = eng::Camera::Main();
    ASSERT_NE(cam, nullptr);
    Frame();  // The interface is drawn once per stepped frame: the frames after this hold the scene.
    const eng::CapturedImage empty = Frame();

    std::vector<int> ids;
    for (const auto& [id, row] : Configs::toies()) {
        ids.push_back(id);
    }
    ASSERT_GT(ids.size(), 40u);
    const float perUnit =
        std::hypot(cam->WorldToScreenPoint({1, 0, 0}).x - cam->WorldToScreenPoint({0, 0, 0}).x,
                   cam->WorldToScreenPoint({1, 0, 0}).y - cam->WorldToScreenPoint({0, 0, 0}).y);
    // Pile places: a grid over the middle of the table, a toy's patch apart.
    const float step = (kCell + 4) / perUnit;
    const eng::Vec3 middle = B().pile.birthObj ? B().pile.birthObj->GetTransform()->Position() : eng::Vec3{};
    std::vector<eng::Vec3> pilePlaces;
    for (int row = -2; row <= 2; ++row) {
        for (int col = -1; col <= 2; ++col) {
            pilePlaces.push_back({middle.x + (static_cast<float>(col) - 0.5f) * step, 0.6f,
                                  middle.z + static_cast<float>(row) * step});
        }
    }
    struct Shown {
        Patch pile, side, slot;
    };
    std::map<int, Shown> shown;
    auto tmpl = [](int id) {
        auto t = eng::LoadTemplate(fmt::format("items/{}", id));
        EXPECT_TRUE(t) << id;
        return t ? *t : nullptr;
    };
    // Pile size, as dealt (the level's scale, the special toys' larger art and their rim).
    for (size_t first = 0; first < ids.size(); first += pilePlaces.size()) {
        std::vector<std::pair<int, eng::GameObject*>> batch;
        for (size_t i = first; i < std::min(ids.size(), first + pilePlaces.size()); ++i) {
            std::vector<std::shared_ptr<const eng::Template>> one{tmpl(ids[i])};
            ASSERT_TRUE(one[0]);
            eng::GameObject* toy = B().GetBirthObj(one, 0, 1.0f);
            ASSERT_NE(toy, nullptr);
            toy->GetTransform()->SetPosition(pilePlaces[i - first]);
            toy->GetTransform()->SetRotation(eng::Quat::Identity());
            batch.emplace_back(ids[i], toy);
        }
        const eng::CapturedImage frame = Frame();
        for (size_t k = 0; k < batch.size(); ++k) {
            shown[batch[k].first].pile = Cut(frame, empty, cam->WorldToScreenPoint(pilePlaces[k]));
            batch[k].second->GetTransform()->SetRotation(eng::Quat::Euler({90, 0, 0}));
        }
        const eng::CapturedImage side = Frame();
        for (size_t k = 0; k < batch.size(); ++k) {
            shown[batch[k].first].side = Cut(side, empty, cam->WorldToScreenPoint(pilePlaces[k]));
        }
        // Slot size, in every other slot as a toy rests there (a neighbour would share the patch).
        constexpr size_t kSlotsUsed[] = {0, 2, 4, 6};
        for (size_t k = 0; k < batch.size(); k += std::size(kSlotsUsed)) {
            std::vector<std::pair<size_t, size_t>> inSlots;  // (batch index, slot)
            for (size_t s = 0; s < std::size(kSlotsUsed) && k + s < batch.size(); ++s) {
                eng::GameObject* toy = batch[k + s].second;
                const float scale = BattleBase::SlotScale(toy);
                toy->GetTransform()->SetPosition(B().slots.SlotPosition(kSlotsUsed[s]));
                toy->GetTransform()->SetRotation(B().slots.storeRot);
                toy->GetTransform()->SetLocalScale({scale, scale, scale});
                inSlots.emplace_back(k + s, kSlotsUsed[s]);
            }
            for (size_t j = 0; j < batch.size(); ++j) {
                batch[j].second->SetActive(j >= k && j < k + inSlots.size());
            }
            const eng::CapturedImage slotFrame = Frame();
            for (const auto& [j, slot] : inSlots) {
                shown[batch[j].first].slot =
                    Cut(slotFrame, empty, cam->WorldToScreenPoint(B().slots.SlotPosition(slot)));
            }
        }
        for (auto& [id, toy] : batch) {
            toy->SetActive(false);  // Destroyed at the end of a stepped frame; none is stepped here.
            eng::Object::Destroy(toy);
        }
    }

    // The sheet: per toy, the pile view, the slot view and the pile view as each dichromat sees it.
    constexpr int kColumns = 6, kPerToy = 4;
    const int rows = (static_cast<int>(ids.size()) + kColumns - 1) / kColumns;
    eng::CapturedImage sheet{kColumns * kPerToy * kCell, rows * kCell, {}};
    sheet.rgba.assign(size_t(sheet.width) * sheet.height * 4, 255);
    auto blit = [&](const Patch& p, int cx, int cy, const float(*m)[3][3]) {
        for (int y = 0; y < kCell; ++y) {
            for (int x = 0; x < kCell; ++x) {
                const uint8_t* s = &p.rgba[(size_t(y) * kCell + x) * 4];
                uint8_t* d = &sheet.rgba[(size_t(cy + y) * sheet.width + cx + x) * 4];
                Rgb c{s[0] / 255.0f, s[1] / 255.0f, s[2] / 255.0f};
                if (m != nullptr) {
                    c = Simulate(c, *m);
                }
                for (int k = 0; k < 3; ++k) {
                    d[k] = static_cast<uint8_t>(std::lround(c[size_t(k)] * 255));
                }
            }
        }
    };
    for (size_t i = 0; i < ids.size(); ++i) {
        const int x = static_cast<int>(i % kColumns) * kPerToy * kCell,
                  y = static_cast<int>(i / kColumns) * kCell;
        const Shown& s = shown[ids[i]];
        blit(s.pile, x, y, nullptr);
        blit(s.slot, x + kCell, y, nullptr);
        blit(s.pile, x + 2 * kCell, y, &kProtan);
        blit(s.pile, x + 3 * kCell, y, &kDeutan);
    }
    Save(sheet, "toy-sheet.png");

    const float slotRadius = kSlotRadius * perUnit;
    for (int id : ids) {
        SCOPED_TRACE(fmt::format("toy {}", id));
        const Shown& s = shown[id];
        ASSERT_GT(s.pile.pixels, 200) << "the toy is drawn";
        // Three pixels of anti-aliased edge.
        EXPECT_LE(s.slot.farthest, slotRadius + 3) << "the toy stays inside its slot's circle";
        const float contrast = DeltaE(s.pile.mean, s.pile.table);
        std::printf("toy %d: %d px, %.0f px of a %.0f px slot radius, delta E %.1f against the table\n", id,
                    s.pile.pixels, s.slot.farthest, slotRadius, contrast);
        EXPECT_GE(contrast, kTableContrast) << "the toy stands off the table";
    }
    std::map<const float(*)[3][3], std::map<int, float>> spread;
    for (const float(*m)[3][3] : {&kProtan, &kDeutan}) {
        for (int id : ids) {
            spread[m][id] = Spread(shown[id].pile, m);
        }
    }
    for (const auto& [name, m] : {std::pair{"protanopia", &kProtan}, std::pair{"deuteranopia", &kDeutan}}) {
        for (size_t a = 0; a < ids.size(); ++a) {
            for (size_t b = a + 1; b < ids.size(); ++b) {
                const Shown& sa = shown[ids[a]];
                const Shown& sb = shown[ids[b]];
                const float colour = std::max(DeltaE(Simulate(sa.pile.mean, *m), Simulate(sb.pile.mean, *m)),
                                              DeltaE(Simulate(sa.side.mean, *m), Simulate(sb.side.mean, *m)));
                const float pattern = std::abs(spread[m][ids[a]] - spread[m][ids[b]]);
                if (colour >= kPairContrast || pattern >= kPairPattern) {
                    continue;
                }
                const float shape = std::min(Overlap(sa.pile, sb.pile), Overlap(sa.side, sb.side));
                EXPECT_LT(shape, kSameShape)
                    << name << ": " << ids[a] << " and " << ids[b] << " differ by delta E " << colour
                    << ", lightness spread " << pattern << " and overlap " << shape;
            }
        }
    }
}

}  // namespace
}  // namespace game::battle_test
