// The pictures are drawn in their own units (about [-1, 1]); the badge frames them at 0.6, a
// flight sprite at 0.8. Outlines are in icon units, so they keep one width whatever the frame.
#include "tools/skillicons/Icons.h"

#include <cmath>
#include <map>

#include <fmt/format.h>

#include "game/gamedata/Configs.h"

namespace skillicons {
namespace {

constexpr float kLine = 0.05f;  // Outline width, icon units: about 5 px on a 192 px icon.
const Rgba kWhite{1, 1, 1, 1};
const Rgba kBrown = Hex("#5A3A1A");
const Rgba kGold = Hex("#FFC629");
const Rgba kGoldLight = Hex("#FFE57A");
const Rgba kGoldDark = Hex("#B37400");

using Picture = void (*)(Canvas&, Rgba ink);

// The inner radius is 0.3 of the outer one, which gives long thin points at whatever size is asked
// for: r = 0.2 has a waist of 0.06.
Sdf Sparkle(P c, float r) {
    return Star(c, 4, r, r * 0.3f, 90);
}

// A soft highlight line along part of a circle, for gloss on round things.
void Shine(Canvas& c, P centre, float r, float from, float to, float alpha = 0.7f) {
    // The stroke is 0.045 whatever the radius, so the gloss looks equally thick on large and small
    // shapes.
    c.Fill(Arc(centre, r, 0.045f, from, to), WithAlpha(kWhite, alpha));
}

// ---- the pictures, one per skill kind ----------------------------------------------------------

void Wand(Canvas& c, Rgba ink) {
    // The stick goes down first because its upper end at (0.25, 0.25) lies under the star, which
    // is centred at (0.36, 0.36).
    c.Sticker(Segment({-0.72f, -0.72f}, {0.25f, 0.25f}, 0.1f), kBrown, ink, kLine);
    // The pale tip has the stick's own thickness and starting point, so it recolours that end and
    // leaves the ink round it visible.
    c.Fill(Segment({-0.72f, -0.72f}, {-0.5f, -0.5f}, 0.1f), kWhite);
    // The pivot is the star's own centre, so the tilt does not shift it. The highlight star below
    // is turned by the same -12 about its own centre to stay parallel.
    const Sdf star = Rotate(Star({0.36f, 0.36f}, 5, 0.55f, 0.24f), {0.36f, 0.36f}, -12);
    c.Sticker(star, Vertical(Hex("#FFF59D"), Hex("#FFC400"), 0.9f, -0.1f), ink, kLine);
    c.Fill(Rotate(Star({0.33f, 0.42f}, 5, 0.26f, 0.11f), {0.33f, 0.42f}, -12), WithAlpha(kWhite, 0.55f));
    c.Sticker(Sparkle({-0.45f, 0.55f}, 0.26f), kWhite, ink, kLine * 0.8f);
    c.Sticker(Sparkle({0.78f, -0.3f}, 0.2f), kWhite, ink, kLine * 0.8f);
    c.Fill(Circle({-0.05f, 0.85f}, 0.07f), kWhite);
}

// Builds one shape from a hub, six arms 60 degrees apart and two pairs of twigs on each arm. The
// first arm is at 90 degrees, straight up, and the next at 150. Being a single shape, the flake is
// outlined round its silhouette, with no ink where the arms cross.
Sdf SnowflakeShape() {
    Sdf flake = Circle({0, 0}, 0.2f);
    for (int k = 0; k < 6; ++k) {
        const float a = (90.0f + 60.0f * static_cast<float>(k)) * 3.14159265f / 180;
        const P dir{std::cos(a), std::sin(a)};
        flake = Union(flake, Segment({0, 0}, dir * 0.92f, 0.095f));
        for (float along : {0.42f, 0.68f}) {
            // The outer twigs are shorter, so the arm tapers. An outer twig ends about 0.68 + 0.22
            // * cos(0.85) = 0.83 along the arm, short of the arm's own end at 0.92.
            const float len = along < 0.5f ? 0.3f : 0.22f;
            const P base = dir * along;
            for (float side : {-1.0f, 1.0f}) {
                // The angle is already in radians here, so 0.85 opens each twig about 49 degrees
                // from its arm, once to either side.
                const float b = a + side * 0.85f;
                flake = Union(flake, Segment(base, base + P{std::cos(b), std::sin(b)} * len, 0.075f));
            }
        }
    }
    return flake;
}

void Snowflake(Canvas& c, Rgba ink) {
    c.Sticker(SnowflakeShape(), Vertical(kWhite, Hex("#CDEFFF"), 0.9f, -0.9f), ink, kLine);
    // Covers the middle of the hub, whose radius is also 0.2, with a six-pointed star to match the
    // six arms.
    c.Fill(Star({0, 0}, 6, 0.2f, 0.12f, 90), Hex("#8FD8FF"));
}

void BackArrow(Canvas& c, Rgba ink) {
    // The arc joins the two straight strokes only while the numbers agree: its centre at y -0.04
    // plus and minus the radius 0.42 gives 0.38 and -0.46, the heights of the strokes. Moving one
    // stroke means changing the arc as well.
    const Sdf path = Union(
        Union(Segment({-0.3f, 0.38f}, {0.18f, 0.38f}, 0.14f), Arc({0.18f, -0.04f}, 0.42f, 0.14f, -90, 90)),
        Segment({0.18f, -0.46f}, {-0.55f, -0.46f}, 0.14f));
    // The head points left from the end of the upper stroke. It is merged with the path before
    // drawing, so no ink separates the two.
    const Sdf head = Polygon({{-0.25f, 0.78f}, {-0.82f, 0.38f}, {-0.25f, -0.02f}});
    const Sdf arrow = Union(path, head);
    c.Sticker(arrow, Vertical(kWhite, Hex("#FFF1C9"), 0.8f, -0.6f), ink, kLine);
}

// Both arrows come from one set of points, with s flipping the sign of each y. The rising arrow
// runs from y -0.42 on the left to its tip at (0.9, 0.42), the falling one from 0.42 to (0.9,
// -0.42), so they cross in the middle.
Sdf ShuffleArrow(bool rising) {
    const float s = rising ? 1.0f : -1.0f;
    const Sdf line =
        Polyline({{-0.78f, -0.42f * s}, {-0.34f, -0.42f * s}, {0.16f, 0.42f * s}, {0.5f, 0.42f * s}}, 0.11f);
    const Sdf head = Polygon({{0.42f, 0.72f * s}, {0.9f, 0.42f * s}, {0.42f, 0.12f * s}});
    return Union(line, head);
}

void Shuffle(Canvas& c, Rgba ink) {
    // The falling arrow first: the rising one's outline then cuts across it, so they read as one
    // passing over the other.
    c.Sticker(ShuffleArrow(false), Hex("#FFE3F6"), ink, kLine);
    c.Sticker(ShuffleArrow(true), kWhite, ink, kLine);
}

void Bomb(Canvas& c, Rgba ink) {
    const P centre{-0.12f, -0.16f};
    // The neck is drawn before the ball and centred just inside its edge, about 0.62 from a centre
    // with radius 0.66. The ball hides the inner half and the rest sticks out.
    c.Sticker(Box({0.32f, 0.28f}, {0.2f, 0.15f}, 0.05f, 45), Hex("#90A4AE"), ink, kLine);
    // The gradient ends are the ball's own top and bottom, -0.16 + 0.66 = 0.5 and -0.16 - 0.66 =
    // -0.82. They have to follow if the ball is moved or resized.
    c.Sticker(Circle(centre, 0.66f), Vertical(Hex("#607D8B"), Hex("#263238"), 0.5f, -0.82f), ink, kLine);
    c.Fill(Rotate(Ellipse({-0.4f, 0.12f}, 0.2f, 0.11f), {-0.4f, 0.12f}, 40), WithAlpha(kWhite, 0.75f));
    c.Fill(Circle({-0.56f, -0.08f}, 0.05f), WithAlpha(kWhite, 0.6f));
    c.Sticker(Polyline({{0.42f, 0.4f}, {0.5f, 0.6f}, {0.68f, 0.68f}}, 0.05f), Hex("#E0B070"), ink,
              kLine * 0.8f);
    // Drawn after the fuse so that it covers the fuse's end at (0.68, 0.68).
    c.Sticker(Star({0.74f, 0.72f}, 8, 0.3f, 0.13f, 90), Hex("#FFE45C"), ink, kLine * 0.8f);
    // Eight points are 45 degrees apart, so turning this star from 90 to 112 sets its points about
    // midway between those of the larger one.
    c.Fill(Star({0.74f, 0.72f}, 8, 0.15f, 0.07f, 112), Hex("#FF8A1F"));
}

void Clock(Canvas& c, Rgba ink) {
    const Rgba red = Hex("#FF5A4E");
    // The sign mirrors one foot and one bell to the other side. They come before the body, whose
    // disc then hides their inner parts and makes them look attached behind it.
    for (float s : {-1.0f, 1.0f}) {
        c.Sticker(Segment({0.42f * s, -0.6f}, {0.6f * s, -0.88f}, 0.07f), Hex("#37474F"), ink, kLine);
        c.Sticker(Circle({0.55f * s, 0.66f}, 0.25f), Vertical(Hex("#FF8A80"), red, 0.9f, 0.4f), ink, kLine);
    }
    c.Sticker(Box({0, 0.84f}, {0.1f, 0.07f}, 0.03f), Hex("#37474F"), ink, kLine);
    c.Sticker(Circle({0, -0.02f}, 0.78f), Vertical(Hex("#FF8A80"), Hex("#E53935"), 0.76f, -0.8f), ink, kLine);
    c.Fill(Circle({0, -0.02f}, 0.6f), Vertical(kWhite, Hex("#E8EEF2"), 0.58f, -0.62f));
    for (int h = 0; h < 12; ++h) {
        const float a = static_cast<float>(h) * 30 * 3.14159265f / 180;
        // Sine gives x and cosine gives y, so hour 0 is at the top and the hours run clockwise: h
        // = 3 is 90 degrees, which gives (1, 0), the right-hand side.
        const P dir{std::sin(a), std::cos(a)};
        // Hours 0, 3, 6 and 9 get a short dash and the others a dot.
        if (h % 3 == 0) {
            c.Fill(Segment(P{0, -0.02f} + dir * 0.42f, P{0, -0.02f} + dir * 0.5f, 0.035f), kBrown);
        } else {
            c.Fill(Circle(P{0, -0.02f} + dir * 0.47f, 0.028f), kBrown);
        }
    }
    // The longer, thinner hand points straight up and the shorter one about 61 degrees clockwise
    // from it, so the clock shows two o'clock. The hub is drawn after both to cover their joint.
    c.Fill(Segment({0, -0.02f}, {0, 0.36f}, 0.045f), kBrown);
    c.Fill(Segment({0, -0.02f}, {0.25f, 0.12f}, 0.055f), kBrown);
    c.Fill(Circle({0, -0.02f}, 0.08f), red);
    // The radius 0.69 is halfway between the face's edge at 0.6 and the body's at 0.78, which
    // keeps the gloss on the red rim.
    Shine(c, {0, -0.02f}, 0.69f, 105, 160);
}

void Magnet(Canvas& c, Rgba ink) {
    const Rgba steel = Hex("#ECEFF1");
    const P centre{0, 0.12f};
    // The legs continue the bend without a step because the sizes match: they are centred at x 0.5
    // and 0.2 to each side, like the arc's radius and half-thickness, and their tops are at -0.21
    // + 0.33 = 0.12, the arc's centre height.
    const Sdf legs = Union(Box({-0.5f, -0.21f}, {0.2f, 0.33f}), Box({0.5f, -0.21f}, {0.2f, 0.33f}));
    const Sdf bend = Arc(centre, 0.5f, 0.2f, 0, 180);
    const Sdf poles =
        Union(Box({-0.5f, -0.68f}, {0.2f, 0.15f}, 0.03f), Box({0.5f, -0.68f}, {0.2f, 0.15f}, 0.03f));
    const Sdf all = Union(Union(legs, bend), poles);
    // The whole silhouette is inked once and the coloured parts are filled on top with no ink of
    // their own. Giving each part its own outline would draw lines across the joints.
    c.Outline(all, ink, kLine);
    c.Fill(Union(legs, bend), Vertical(Hex("#FF8A80"), Hex("#D32F2F"), 0.85f, -0.55f));
    c.Fill(poles, Vertical(steel, Hex("#B0BEC5"), -0.52f, -0.84f));
    // The single outline leaves the red and the steel without a border, so these strokes add one.
    // At y -0.535 they cover the narrow overlap between the legs, which end at -0.54, and the
    // poles, which start at -0.53.
    c.Fill(Union(Segment({-0.72f, -0.535f}, {-0.28f, -0.535f}, 0.02f),
                 Segment({0.28f, -0.535f}, {0.72f, -0.535f}, 0.02f)),
           ink);
    c.Fill(Arc(centre, 0.56f, 0.05f, 105, 165), WithAlpha(kWhite, 0.6f));
    c.Fill(Segment({-0.6f, 0.0f}, {-0.6f, -0.4f}, 0.04f), WithAlpha(kWhite, 0.45f));
    c.Sticker(Sparkle({0, -0.66f}, 0.2f), Hex("#FFE45C"), ink, kLine * 0.7f);
    c.Sticker(Sparkle({-0.92f, -0.2f}, 0.14f), Hex("#FFE45C"), ink, kLine * 0.6f);
    c.Sticker(Sparkle({0.92f, -0.2f}, 0.14f), Hex("#FFE45C"), ink, kLine * 0.6f);
}

void Rocket(Canvas& c, Rgba ink) {
    const P o{0, 0};
    constexpr float kTilt = -40;
    // The parts are laid out for an upright rocket, symmetrical about x = 0, and turned together
    // about the origin. A part drawn without this would stay upright. The gradients are not
    // turned, so their heights are those of the tilted picture.
    auto tilt = [&](Sdf s) { return Rotate(std::move(s), o, kTilt); };
    const Sdf flame =
        tilt(Union(Circle({0, -0.6f}, 0.2f), Polygon({{-0.2f, -0.6f}, {0.2f, -0.6f}, {0, -1.08f}})));
    // The flame goes first, so that the nozzle and the body cover its wide end.
    c.Sticker(flame, Hex("#FF8A1F"), ink, kLine);
    c.Fill(tilt(Union(Circle({0, -0.62f}, 0.1f), Polygon({{-0.1f, -0.62f}, {0.1f, -0.62f}, {0, -0.9f}}))),
           Hex("#FFE45C"));
    const Sdf finL = Polygon({{-0.2f, -0.02f}, {-0.52f, -0.42f}, {-0.48f, -0.64f}, {-0.2f, -0.46f}});
    const Sdf finR = Polygon({{0.2f, -0.02f}, {0.52f, -0.42f}, {0.48f, -0.64f}, {0.2f, -0.46f}});
    const Sdf body = Ellipse({0, 0.06f}, 0.27f, 0.68f);
    const Sdf nozzle = Box({0, -0.6f}, {0.15f, 0.07f}, 0.02f);
    // One outline surrounds the body, fins and nozzle. The fills then run from back to front, with
    // the body last so that it overlaps the roots of the fins and the top of the nozzle.
    c.Outline(tilt(Union(Union(body, Union(finL, finR)), nozzle)), ink, kLine);
    c.Fill(tilt(Union(finL, finR)), Hex("#FF3B30"));
    c.Fill(tilt(nozzle), Hex("#78909C"));
    c.Fill(tilt(body), Vertical(kWhite, Hex("#CFD8DC"), 0.7f, -0.6f));
    // The nose is cut from the body, so its sides follow the hull exactly. The box starts at 0.95
    // - 0.5 = 0.45 and the body ends at 0.06 + 0.68 = 0.74, so the red covers that stretch.
    c.Fill(tilt(Intersect(body, Box({0, 0.95f}, {0.5f, 0.5f}))), Hex("#FF3B30"));
    c.Fill(tilt(Segment({0, -0.4f}, {0, 0.6f}, 0.012f)), WithAlpha(Hex("#90A4AE"), 0.5f));
    // The window has a grey rim and a thinner line in place of the badge's ink, so it reads as a
    // detail on the hull.
    c.Sticker(tilt(Circle({0, 0.1f}, 0.13f)), Vertical(Hex("#B3E5FC"), Hex("#0288D1"), 0.22f, -0.03f),
              Hex("#546E7A"), 0.035f);
    c.Fill(tilt(Circle({-0.04f, 0.15f}, 0.04f)), WithAlpha(kWhite, 0.8f));
    c.Fill(tilt(Segment({-0.14f, -0.2f}, {-0.14f, 0.3f}, 0.03f)), WithAlpha(kWhite, 0.8f));
}

void Train(Canvas& c, Rgba ink) {
    const Rgba dark = Hex("#37474F");
    const Rgba red = Hex("#FF3B30");
    const Sdf puffs = Union(Union(Circle({0.36f, 0.74f}, 0.13f), Circle({0.12f, 0.86f}, 0.16f)),
                            Circle({-0.2f, 0.9f}, 0.19f));
    c.Sticker(puffs, Vertical(kWhite, Hex("#E3EEF3"), 1.0f, 0.6f), ink, kLine * 0.8f);
    const Sdf chimney =
        Union(Box({0.42f, 0.36f}, {0.09f, 0.16f}), Box({0.42f, 0.54f}, {0.14f, 0.05f}, 0.02f));
    const Sdf boiler = Box({0.26f, 0.04f}, {0.42f, 0.24f}, 0.12f);
    const Sdf cab = Box({-0.42f, 0.12f}, {0.3f, 0.38f}, 0.05f);
    const Sdf roof = Box({-0.42f, 0.54f}, {0.38f, 0.07f}, 0.03f);
    const Sdf chassis = Box({0, -0.27f}, {0.76f, 0.09f}, 0.03f);
    const Sdf catcher = Polygon({{0.66f, -0.18f}, {0.92f, -0.5f}, {0.66f, -0.5f}});
    // The rear wheel is slightly larger than the two added in the loop. All three share the centre
    // height -0.48, which the hubs and the rod below repeat.
    Sdf wheels = Circle({-0.5f, -0.48f}, 0.2f);
    for (float x : {-0.05f, 0.42f}) {
        wheels = Union(wheels, Circle({x, -0.48f}, 0.18f));
    }
    const Sdf all =
        Union(Union(Union(chimney, boiler), Union(cab, roof)), Union(Union(chassis, catcher), wheels));
    // The engine is inked as one silhouette, and the order of the fills decides what overlaps: the
    // boiler covers the foot of the chimney, the cab covers the back of the boiler, and the roof
    // covers the top of the cab.
    c.Outline(all, ink, kLine);
    c.Fill(chimney, dark);
    c.Fill(boiler, Vertical(Hex("#FF8A80"), red, 0.26f, -0.2f));
    c.Fill(Box({0.1f, 0.04f}, {0.03f, 0.25f}), Hex("#FFC629"));
    c.Fill(cab, Vertical(Hex("#FF6F61"), Hex("#D32F2F"), 0.5f, -0.26f));
    c.Fill(roof, dark);
    c.Fill(Box({-0.42f, 0.22f}, {0.16f, 0.13f}, 0.04f),
           Vertical(Hex("#E1F5FE"), Hex("#81D4FA"), 0.35f, 0.09f));
    c.Fill(chassis, dark);
    c.Fill(catcher, Hex("#FFC629"));
    c.Fill(wheels, dark);
    c.Fill(Union(Union(Circle({-0.5f, -0.48f}, 0.08f), Circle({-0.05f, -0.48f}, 0.07f)),
                 Circle({0.42f, -0.48f}, 0.07f)),
           Hex("#FFC629"));
    // The rod runs between the centres of the first and last wheels. It crosses the middle hub
    // because the three are level, and it is drawn after the hubs to lie over them.
    c.Fill(Segment({-0.5f, -0.48f}, {0.42f, -0.48f}, 0.025f), Hex("#B0BEC5"));
    c.Sticker(Circle({0.7f, 0.1f}, 0.08f), Hex("#FFF59D"), ink, 0.03f);
    c.Fill(Segment({0.0f, 0.2f}, {0.5f, 0.2f}, 0.035f), WithAlpha(kWhite, 0.5f));
}

void Tornado(Canvas& c, Rgba ink) {
    // Half the width of each bar from top to bottom; sway shifts the same bar sideways. Both
    // arrays are read with the same index and must keep six entries.
    const float widths[] = {0.86f, 0.72f, 0.58f, 0.44f, 0.3f, 0.16f};
    const float sway[] = {0.0f, 0.08f, 0.14f, 0.1f, 0.0f, -0.08f};
    // The union starts from the top bar, which is the same bar that i = 0 gives, so adding it
    // again changes nothing.
    Sdf funnel = Segment({-0.86f, 0.7f}, {0.86f, 0.7f}, 0.11f);
    for (int i = 0; i < 6; ++i) {
        // Bars are 0.28 apart, from 0.7 down to -0.7, and each is 0.22 thick. The gap of 0.06 is
        // narrower than two outlines of 0.05, so ink fills it and the bars read as one banded
        // funnel.
        const float y = 0.7f - 0.28f * static_cast<float>(i);
        funnel = Union(funnel, Segment({sway[i] - widths[i], y}, {sway[i] + widths[i], y}, 0.11f));
    }
    c.Sticker(funnel, Vertical(kWhite, Hex("#B2EBF2"), 0.8f, -0.8f), ink, kLine);
    for (int i = 0; i < 6; ++i) {
        const float y = 0.7f - 0.28f * static_cast<float>(i);
        // The highlight covers the left part of each bar, from 70% to 20% of its half-width. For
        // the top bar that is x -0.60 to -0.17, and it shrinks and sways with the lower bars.
        c.Fill(
            Segment({sway[i] - widths[i] * 0.7f, y + 0.03f}, {sway[i] - widths[i] * 0.2f, y + 0.03f}, 0.025f),
            WithAlpha(kWhite, 0.9f));
    }
    c.Sticker(Rotate(Ellipse({-0.78f, -0.25f}, 0.14f, 0.07f), {-0.78f, -0.25f}, 35), Hex("#7ED957"), ink,
              0.035f);
    c.Sticker(Rotate(Ellipse({0.72f, -0.55f}, 0.12f, 0.06f), {0.72f, -0.55f}, -30), Hex("#FFD23C"), ink,
              0.035f);
}

void Horn(Canvas& c, Rgba ink) {
    const Sdf bell = Polygon({{-0.42f, -0.17f}, {-0.42f, 0.17f}, {0.3f, 0.56f}, {0.3f, -0.56f}});
    // The ellipse is centred on the wide end of the bell and has the same half-height, 0.56, so it
    // closes the cone without a corner standing out.
    const Sdf mouth = Ellipse({0.3f, 0}, 0.13f, 0.56f);
    const Sdf grip = Box({-0.6f, 0}, {0.2f, 0.12f}, 0.05f);
    const Sdf handle = Box({-0.3f, -0.36f}, {0.07f, 0.2f}, 0.04f);
    const Sdf all = Union(Union(bell, mouth), Union(grip, handle));
    c.Outline(all, ink, kLine);
    // The handle is filled before the bell because its top, at y -0.16, reaches into the cone and
    // has to be hidden there.
    c.Fill(handle, Hex("#37474F"));
    c.Fill(grip, Vertical(Hex("#FF8A80"), Hex("#E53935"), 0.12f, -0.12f));
    c.Fill(bell, Vertical(kGoldLight, Hex("#F5A300"), 0.56f, -0.56f));
    c.Fill(mouth, Vertical(Hex("#FFB300"), Hex("#D98200"), 0.56f, -0.56f));
    c.Fill(Ellipse({0.33f, 0}, 0.06f, 0.4f), Hex("#8A5A00"));
    c.Fill(Segment({-0.3f, 0.1f}, {0.2f, 0.38f}, 0.035f), WithAlpha(kWhite, 0.7f));
    // Two sound waves, arcs about a point near the mouth that open 38 degrees above and below the
    // horizontal.
    for (float r : {0.42f, 0.64f}) {
        c.Sticker(Arc({0.34f, 0}, r, 0.06f, -38, 38), kWhite, ink, kLine * 0.8f);
    }
}

// The details are fractions of r, so the coin keeps its proportions at another size; the outline
// and the gloss stroke keep their fixed widths. With r = 0.8 the hole is 0.384 across.
void CoinShape(Canvas& c, Rgba ink, P centre, float r) {
    c.Sticker(Circle(centre, r), Vertical(kGoldLight, Hex("#FFB300"), centre.y + r, centre.y - r), ink,
              kLine);
    c.Fill(Arc(centre, r * 0.76f, r * 0.05f, 0, 360), Hex("#E39A00"));
    // The hole is painted, not cut out, so the badge does not show through it. The grown copy
    // filled first stays visible as a border r * 0.07 wide.
    const Sdf hole = Box(centre, {r * 0.24f, r * 0.24f}, r * 0.04f);
    c.Fill(Grow(hole, r * 0.07f), Hex("#E39A00"));
    c.Fill(hole, Hex("#B37400"));
    Shine(c, centre, r * 0.88f, 110, 165, 0.8f);
}

void Coin(Canvas& c, Rgba ink) {
    CoinShape(c, ink, {0, -0.04f}, 0.8f);
    c.Sticker(Sparkle({0.62f, 0.62f}, 0.24f), kWhite, ink, kLine * 0.7f);
}

void Ingot(Canvas& c, Rgba ink) {
    // The box reaches up to -0.5 + 0.55 = 0.05 and so keeps roughly the lower half of the ellipse.
    // The flat cut does not show, because the brim, filled later, covers y -0.13 to 0.25.
    const Sdf bowl = Intersect(Ellipse({0, -0.02f}, 0.78f, 0.58f), Box({0, -0.5f}, {1, 0.55f}));
    const Sdf brim = Ellipse({0, 0.06f}, 0.9f, 0.19f);
    // Each wing turns about its own centre, and the opposite angles make the pair symmetrical.
    const Sdf wings = Union(Rotate(Ellipse({-0.7f, 0.2f}, 0.26f, 0.2f), {-0.7f, 0.2f}, 25),
                            Rotate(Ellipse({0.7f, 0.2f}, 0.26f, 0.2f), {0.7f, 0.2f}, -25));
    const Sdf dome = Ellipse({0, 0.28f}, 0.42f, 0.34f);
    c.Outline(Union(Union(bowl, brim), Union(wings, dome)), ink, kLine);
    c.Fill(bowl, Vertical(kGold, Hex("#E08A00"), 0.05f, -0.6f));
    c.Fill(wings, Vertical(kGoldLight, kGold, 0.42f, 0.0f));
    c.Fill(brim, Vertical(Hex("#FFF1A8"), Hex("#F5B000"), 0.25f, -0.13f));
    // A slightly larger, darker dome goes under the real one. It leaves an edge of 0.02 where the
    // dome meets the brim, which the shared outline does not mark.
    c.Fill(Grow(dome, 0.02f), Hex("#E39A00"));
    c.Fill(dome, Vertical(Hex("#FFF3B0"), Hex("#FFB300"), 0.62f, -0.05f));
    c.Fill(Rotate(Ellipse({-0.14f, 0.42f}, 0.12f, 0.07f), {-0.14f, 0.42f}, 30), WithAlpha(kWhite, 0.8f));
    c.Fill(Segment({-0.5f, -0.3f}, {-0.2f, -0.45f}, 0.035f), WithAlpha(kWhite, 0.5f));
    c.Sticker(Sparkle({0.7f, 0.7f}, 0.22f), kWhite, ink, kLine * 0.7f);
}

void StarPicture(Canvas& c, Rgba ink) {
    c.Sticker(Star({0, -0.04f}, 5, 0.92f, 0.42f), Vertical(Hex("#FFF59D"), Hex("#FFC400"), 0.9f, -0.8f), ink,
              kLine);
    // A translucent, smaller star set a little up and to the left lightens the middle while the
    // gradient still shows through.
    c.Fill(Star({-0.05f, 0.06f}, 5, 0.5f, 0.24f), WithAlpha(Hex("#FFFDE7"), 0.55f));
    c.Sticker(Sparkle({0.78f, 0.66f}, 0.2f), kWhite, ink, kLine * 0.7f);
    c.Sticker(Sparkle({-0.82f, -0.62f}, 0.16f), kWhite, ink, kLine * 0.6f);
}

void Gift(Canvas& c, Rgba ink) {
    const Rgba ribbon = Hex("#FFD23C");
    const Sdf bows = Union(Rotate(Ellipse({-0.24f, 0.64f}, 0.26f, 0.15f), {-0.24f, 0.64f}, 28),
                           Rotate(Ellipse({0.24f, 0.64f}, 0.26f, 0.15f), {0.24f, 0.64f}, -28));
    c.Sticker(bows, Vertical(Hex("#FFE57A"), Hex("#FFB300"), 0.8f, 0.5f), ink, kLine);
    const Sdf box = Box({0, -0.3f}, {0.6f, 0.46f}, 0.06f);
    const Sdf lid = Box({0, 0.28f}, {0.72f, 0.16f}, 0.05f);
    c.Outline(Union(box, lid), ink, kLine);
    c.Fill(box, Vertical(Hex("#4DE3C8"), Hex("#00A58E"), 0.12f, -0.76f));
    c.Fill(lid, Vertical(Hex("#6CF0D8"), Hex("#00BFA5"), 0.44f, 0.12f));
    // The box and the lid share one outline, so their border is drawn by hand at the lid's lower
    // edge, 0.28 - 0.16 = 0.12.
    c.Fill(Segment({-0.72f, 0.12f}, {0.72f, 0.12f}, 0.012f), ink);
    // The ribbon boxes repeat the centres and half-heights of the box and the lid, so the ribbon
    // ends flush with both. A change to either size has to be made here too.
    c.Fill(Union(Box({0, -0.3f}, {0.12f, 0.46f}), Box({0, 0.28f}, {0.12f, 0.16f})), ribbon);
    // The knot comes after the bows and the lid, to lie on top of both.
    c.Sticker(Circle({0, 0.52f}, 0.1f), Hex("#FFB300"), ink, 0.03f);
    c.Fill(Segment({-0.45f, -0.05f}, {-0.45f, -0.55f}, 0.035f), WithAlpha(kWhite, 0.45f));
}

void RedPacket(Canvas& c, Rgba ink) {
    const Sdf packet = Box({0, -0.04f}, {0.58f, 0.82f}, 0.1f);
    c.Sticker(packet, Vertical(Hex("#FF5A4E"), Hex("#D32F2F"), 0.8f, -0.86f), ink, kLine);
    // Intersecting with the packet keeps the flap inside its sides and rounded corners. The circle
    // supplies the curved lower edge, lowest at 1.02 - 0.98 = 0.04, where the seal is placed.
    const Sdf flap = Intersect(packet, Circle({0, 1.02f}, 0.98f));
    // Drawn under the flap and 0.015 larger, so a thin dark line remains along the flap's edge.
    c.Fill(Grow(flap, 0.015f), Hex("#9E1B1B"));
    c.Fill(flap, Vertical(Hex("#E53935"), Hex("#C62828"), 0.8f, 0.05f));
    c.Sticker(Circle({0, 0.05f}, 0.22f), Vertical(kGoldLight, Hex("#F5A300"), 0.27f, -0.17f), kGoldDark,
              0.04f);
    c.Fill(Box({0, 0.05f}, {0.08f, 0.08f}, 0.01f, 45), kGoldDark);
    c.Fill(Box({0, -0.62f}, {0.4f, 0.03f}), WithAlpha(kGold, 0.9f));
    c.Fill(Box({0, -0.72f}, {0.28f, 0.02f}), WithAlpha(kGold, 0.7f));
    c.Fill(Segment({-0.4f, 0.55f}, {-0.4f, -0.4f}, 0.035f), WithAlpha(kWhite, 0.3f));
}

struct Kind {
    // Draws in icon units into whatever frame the caller has set, which lets the badge and the
    // flight sprite share one picture.
    Picture picture;
    const char* top;  // The badge's gradient.
    const char* bottom;
};

// By skill kind (the `effect` of toys and items).
const std::map<int, Kind>& Kinds() {
    // Built on the first call and kept for the whole run. A kind absent here makes AllFiles fail
    // for a row that uses it. Two other places depend on these numbers: kFlights refers to 2, 6,
    // 11 and 13, and AllFiles gives kind 8 the night sky.
    static const std::map<int, Kind> kinds = {
        {1, {Wand, "#D7AEFF", "#8E44EC"}},         {2, {Snowflake, "#A8E6FF", "#2B9FE6"}},
        {3, {BackArrow, "#FFE066", "#FF9A1A"}},    {4, {Shuffle, "#FF9BE6", "#E0409F"}},
        {5, {Bomb, "#FF9A90", "#E53935"}},         {6, {Clock, "#AEEA8E", "#3FAE2A"}},
        {7, {Magnet, "#9DB0FF", "#3D5AFE"}},       {8, {Rocket, "#5566C8", "#1A237E"}},
        {9, {Train, "#7BE6CF", "#14A085"}},        {10, {Horn, "#FFC27E", "#FF7A1A"}},
        {11, {Coin, "#FFA98C", "#F4511E"}},        {12, {Ingot, "#FF8080", "#C62828"}},
        {13, {StarPicture, "#B9A2E6", "#5E35B1"}}, {14, {Tornado, "#8CF0F5", "#00A5B8"}},
        {15, {Gift, "#FFB8D4", "#EC407A"}},        {16, {RedPacket, "#FFE98A", "#FFAE00"}},
    };
    return kinds;
}

// ---- the badge -----------------------------------------------------------------------------------

void Badge(Canvas& c, const Kind& kind, bool special, bool night) {
    const Rgba top = Hex(kind.top), bottom = Hex(kind.bottom);
    // The ink is a darker tone of the badge's own lower colour, so outlines suit each badge
    // without a colour of their own in the table.
    const Rgba ink = Darker(bottom, 0.55f);
    // The disc is laid out in the full square. The frame is narrowed only before the picture is
    // drawn at the end.
    c.SetFrame({0, 0}, 1);
    // The shadow is painted first and sits lower than the badge. It reaches y -0.94 where the
    // plain disc ends at -0.90, so a sliver shows below.
    c.Fill(Circle({0, -0.06f}, 0.88f), WithAlpha({0, 0, 0, 1}, 0.35f), 0.12f);
    const P centre{0, 0.02f};
    float inner = 0.84f;
    // The rims are full discs painted over one another, each smaller than the last, so what
    // remains visible is a ring. The special one shows 0.035 of dark gold, 0.085 of bright gold
    // and a dark line of 0.025 round a face of 0.785.
    if (special) {
        c.Fill(Circle(centre, 0.93f), kGoldDark);
        c.Fill(Circle(centre, 0.895f), Vertical(Hex("#FFF1A8"), Hex("#F5A300"), 0.9f, -0.9f));
        c.Fill(Circle(centre, 0.81f), kGoldDark);
        inner = 0.785f;
    } else {
        c.Fill(Circle(centre, 0.92f), ink);
        c.Fill(Circle(centre, 0.885f), Lighter(top, 0.5f));
    }
    c.Fill(Circle(centre, inner), Vertical(top, bottom, inner, -inner));
    if (night) {
        // The rocket's badge is a night sky: a few stars.
        const P dots[] = {{-0.5f, 0.45f}, {0.45f, -0.55f}, {-0.2f, -0.62f}, {0.58f, 0.2f}, {-0.62f, -0.1f}};
        for (P d : dots) {
            c.Fill(Sparkle(d, 0.07f), WithAlpha(kWhite, 0.85f));
        }
    }
    // The gloss is clipped to the face, since the ellipse alone would spill onto the rim: it
    // reaches y 0.86, while a special badge's face ends at 0.02 + 0.785 = 0.805.
    c.Fill(Intersect(Circle(centre, inner), Ellipse({0, 0.52f}, 0.64f, 0.34f)),
           Vertical(WithAlpha(kWhite, 0.42f), WithAlpha(kWhite, 0.04f), 0.86f, 0.2f));
    // The special badge has a smaller face, so its picture shrinks too. The picture is drawn last
    // and lies above the gloss.
    c.SetFrame({0, 0.01f}, special ? 0.57f : 0.6f);
    kind.picture(c, ink);
}

// ---- the flight sprites ----------------------------------------------------------------------------

struct Flight {
    const char* name;  // "effect/<name>" is the template that uses them.
    // Must be a key of Kinds(): AllFiles looks it up with at(), which throws if it is missing.
    int kind;
    const char* glow;
};

// Each entry yields three files in AllFiles: the picture, its glow and its spark.
const Flight kFlights[] = {
    {"freeze", 2, "#BFE9FF"},
    {"time", 6, "#B9F6CA"},
    {"goldbig", 11, "#FFE082"},
    {"starbig", 13, "#FFF59D"},
};

void FlightPicture(Canvas& c, const Kind& kind) {
    // Uses the same ink formula as the badge, so the sprite that flies has the same outline colour
    // as its icon.
    const Rgba ink = Darker(Hex(kind.bottom), 0.55f);
    c.SetFrame({0, 0}, 0.8f);
    kind.picture(c, ink);
}

void Glow(Canvas& c, Rgba color) {
    // Two linear ramps, a wide faint one and a narrow bright one, add up to a light that fades
    // quickly from its middle and is gone well before the square's edge.
    c.Fill(Circle({0, 0}, 0.96f), Radial(WithAlpha(color, 0.55f), WithAlpha(color, 0), {0, 0}, 0.96f));
    // The core starts from a lighter tint but fades to the same colour as the wide ramp, so no
    // ring shows where it ends.
    c.Fill(Circle({0, 0}, 0.5f),
           Radial(WithAlpha(Lighter(color, 0.5f), 0.6f), WithAlpha(color, 0), {0, 0}, 0.5f));
}

void SparkleSprite(Canvas& c, Rgba color) {
    // Three layers, from back to front: a half-transparent star reaching almost to the edge, a
    // smaller one in full colour, and a white centre.
    c.Fill(Sparkle({0, 0}, 0.98f), WithAlpha(color, 0.5f), 0.12f);
    c.Fill(Sparkle({0, 0}, 0.8f), color);
    c.Fill(Circle({0, 0}, 0.2f), kWhite, 0.1f);
}

}  // namespace

// Only lists the files; nothing is drawn until Render calls an entry's draw function. On failure
// the result is empty and error holds the reason. On success error is left as it was.
std::vector<IconFile> AllFiles(std::string& error) {
    std::vector<IconFile> files;
    auto add = [&](int id, int skill, bool special) {
        auto it = Kinds().find(skill);
        if (it == Kinds().end()) {
            error = fmt::format("row {} has skill kind {}, which has no picture", id, skill);
            return false;
        }
        // The draw function runs after this call has returned, so it captures copies of the kind
        // and the flags, not references to locals.
        const Kind kind = it->second;
        // Toys and items are both named by id alone in one folder, so an id found in both tables
        // would give two entries with the same path.
        files.push_back({fmt::format("skillicon/{}.png", id), kIconSize,
                         [kind, special, skill](Canvas& c) { Badge(c, kind, special, skill == 8); }});
        return true;
    };
    for (const auto& [id, row] : game::Configs::toies()) {
        // Toys without a positive effect get no icon. Group 99 selects the gold rim. One unknown
        // kind discards the whole list, so a caller does not get a partial set.
        if (row.effect > 0 && !add(id, row.effect, row.group == 99)) {
            return {};
        }
    }
    for (const auto& [id, row] : game::Configs::item()) {
        // Items are not filtered as toys are: an item whose effect is 0 is an error here. They use
        // the plain rim.
        if (!add(id, row.effect, false)) {
            return {};
        }
    }
    // Tested before the flight sprites are added, because those come from a fixed table and would
    // make the list non-empty even with no rows loaded.
    if (files.empty()) {
        error = "the toy and item tables of Configs/base are empty or did not load";
        return {};
    }
    for (const Flight& f : kFlights) {
        const Kind kind = Kinds().at(f.kind);
        const Rgba glow = Hex(f.glow);
        files.push_back({fmt::format("effect/{}_fx.png", f.name), kSpriteSize,
                         [kind](Canvas& c) { FlightPicture(c, kind); }});
        files.push_back(
            {fmt::format("effect/{}_glow.png", f.name), 64, [glow](Canvas& c) { Glow(c, glow); }});
        files.push_back(
            {fmt::format("effect/{}_spark.png", f.name), 48, [glow](Canvas& c) { SparkleSprite(c, glow); }});
    }
    return files;
}

// Each file gets a new square canvas with file.size pixels to a side, so no drawing or frame
// setting carries over from one icon to the next.
std::vector<uint8_t> Render(const IconFile& file) {
    Canvas canvas(file.size);
    file.draw(canvas);
    return canvas.Rgba8();
}

}  // namespace skillicons
