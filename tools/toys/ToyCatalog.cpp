// ToyCatalog: one design per toy id. Designs are authored in rough world units with +y up and +z
// the toy's front (the side a toy in a slot turns towards the camera); Build centres and scales
// them. Long toys lie along z so that the top view, which the tutorial lays out unrotated, shows
// their outline. Colours are chosen so that round toys of a similar outline differ in hue by at
// least 30 degrees (tests/game/resources checks it on the shipped templates).
#include <algorithm>
#include <array>
#include <cmath>

#include "engine/math/Quat.h"
#include "tools/toys/Toys.h"

namespace toys {
namespace {

// Builds the list of toy designs, each one a function that fills in an id, names and a size and
// then composes the toy from coloured primitives. Shared helpers place parts on curved surfaces,
// build stars, die pips and wheels, and mirror parts in x. The primitives are centred on their
// position; cones and cylinders run along +y, so a toy lying down turns them by 90 degrees about
// x. Thin details stand a few thousandths proud of the surface beneath, so that the two do not
// share a plane. ToyCatalog calls the functions and returns their results sorted by id.
constexpr float kDeg = 3.14159265f / 180.0f;

// Rotation that turns a part's +y towards the direction `tiltDeg` from straight up, leaning
// towards the azimuth `azimuthDeg` (0 = +x, 90 = +z): for decals on round surfaces.
Vec3 Tilt(float tiltDeg, float azimuthDeg) {
    // The turn about z leans +y towards +x, and the turn about y then swings it to the azimuth.
    // Tilt(90, 90) takes +y first to +x and then to +z, the same direction OnEllipsoid uses for
    // these angles.
    return {0, -azimuthDeg, -tiltDeg};
}

// The point of an ellipsoid (centre, semi-axes) in that direction, pushed out by `lift`.
Vec3 OnEllipsoid(Vec3 centre, Vec3 semi, float tiltDeg, float azimuthDeg, float lift = 0) {
    // The angles pick a point on a unit sphere, which is then stretched by the semi-axes; on a
    // flattened shape the result is not at tiltDeg as seen from the centre. For semi-axes 0.5,
    // 0.31, 0.5 and a tilt of 50 the point is really about 62 degrees from up. A negative lift
    // sinks the part into the surface.
    const float t = tiltDeg * kDeg;
    const float a = azimuthDeg * kDeg;
    Vec3 dir{std::sin(t) * std::cos(a), std::cos(t), std::sin(t) * std::sin(a)};
    return centre + Vec3{dir.x * (semi.x + lift), dir.y * (semi.y + lift), dir.z * (semi.z + lift)};
}

// Five cone arms lying flat around centre, each `reach` out: a star seen from above.
void AddStar(std::vector<Part>& parts, const std::string& color, Vec3 centre, float reach, Vec3 armScale) {
    // Arm 1 points to +z and the others follow every 72 degrees. The turn (90, a, 0) lays the cone
    // along the same direction as dir, so armScale reads as width, length and thickness. A tip
    // lies at reach plus half the length: 0.26 + 0.18 = 0.44 for the star toy.
    for (int k = 0; k < 5; ++k) {
        const float a = 72.0f * static_cast<float>(k);
        Vec3 dir{std::sin(a * kDeg), 0, std::cos(a * kDeg)};
        parts.push_back(
            Cone("arm" + std::to_string(k + 1), color, centre + dir * reach, armScale, 5).R(90, a, 0));
    }
}

// Pips of a die whose faces lie `half` from the centre: 1 up, 6 down, 2 front, 5 back, 3 right,
// 4 left (opposite faces add up to seven).
void AddPips(std::vector<Part>& parts, float half) {
    // Distance of the outer pips from the middle of the face, in the same units as `half`.
    constexpr float o = 0.22f;
    // Indexed by the face's value, so the empty entry at 0 keeps the values 1 to 6 aligned with
    // their patterns.
    const std::array<std::vector<std::array<float, 2>>, 7> layouts = {{
        {},
        {{0, 0}},
        {{-o, -o}, {o, o}},
        {{-o, -o}, {0, 0}, {o, o}},
        {{-o, -o}, {-o, o}, {o, -o}, {o, o}},
        {{-o, -o}, {-o, o}, {o, -o}, {o, o}, {0, 0}},
        {{-o, -o}, {-o, 0}, {-o, o}, {o, -o}, {o, 0}, {o, o}},
    }};
    struct Face {
        int value;
        Vec3 rot;
    };
    const Face faces[] = {{1, kFaceUp},   {6, kFaceDown},  {2, kFaceFront},
                          {5, kFaceBack}, {3, kFaceRight}, {4, kFaceLeft}};
    for (const Face& f : faces) {
        int n = 0;
        for (const auto& uv : layouts[static_cast<size_t>(f.value)]) {
            const float u = uv[0];
            const float v = uv[1];
            Vec3 pos;
            // Maps the flat pattern (u, v) onto the face: the axis the face looks along is held at
            // plus or minus `half`, and the other two take u and v. Each case must agree with the
            // rotation given for that value in `faces`, or the pips would stand edge-on.
            switch (f.value) {
                case 1:
                    pos = {u, half, v};
                    break;
                case 6:
                    pos = {u, -half, v};
                    break;
                case 2:
                    pos = {u, v, half};
                    break;
                case 5:
                    pos = {u, v, -half};
                    break;
                case 3:
                    pos = {half, v, u};
                    break;
                default:
                    pos = {-half, v, u};
                    break;
            }
            const bool ace = f.value == 1;
            const float s = ace ? 0.2f : 0.13f;
            // The letter starts again at a on each face, which gives unique names such as pip5a to
            // pip5e.
            Part pip = Quad("pip" + std::to_string(f.value) + char('a' + n++), ace ? "#E53935" : "#263238",
                            pos, {s, s, 1});
            pip.rot = f.rot;
            parts.push_back(pip);
        }
    }
}

// A pair of parts mirrored in x; `name` gets "L" and "R".
void Mirror(std::vector<Part>& parts, Part left) {
    // Reflection in x negates the x position and the turns about y and z, while a turn about x
    // stays as it is. Colour, scale and the other settings are copied unchanged. Only the
    // placement is mirrored, not the mesh, and the part passed in should lie at negative x so that
    // the L and R names fit.
    Part right = left;
    left.name += "L";
    right.name += "R";
    right.pos.x = -right.pos.x;
    right.rot.y = -right.rot.y;
    right.rot.z = -right.rot.z;
    parts.push_back(left);
    parts.push_back(right);
}

// Fills in the fields that each design has and leaves parts, colliders and halo to the caller.
// Most toys then add at least their parts.
ToyDesign Toy(int id, std::string name, std::string english, std::string look, float size = 0.9f) {
    ToyDesign d;
    d.id = id;
    d.name = std::move(name);
    d.english = std::move(english);
    d.look = std::move(look);
    d.size = size;
    return d;
}

// ---- group 1: fruit ----------------------------------------------------------------------------

ToyDesign Apple() {
    // The dimple is a flattened ball sunk into the top: it reaches 0.45 where the body ends at
    // 0.44, so only a shallow dark patch shows around the foot of the stem.
    ToyDesign d = Toy(1001, "苹果", "apple", "red ball, brown stem, green leaf");
    d.parts = {
        Sphere("body", "#E8302A", {0, 0, 0}, {1.0f, 0.88f, 1.0f}).Solid(),
        Sphere("dimple", "#B71C1C", {0, 0.41f, 0}, {0.26f, 0.08f, 0.26f}, 8, 4),
        Cylinder("stem", "#6D4C41", {0.02f, 0.54f, 0}, {0.07f, 0.28f, 0.07f}, 6).R(0, 0, -12),
        Sphere("leaf", "#43A047", {0.17f, 0.6f, 0.02f}, {0.32f, 0.05f, 0.15f}, 8, 4).R(0, -20, -20),
    };
    return d;
}

ToyDesign Orange() {
    // The navel disc spans 0.45 to 0.48 around the body's top at 0.47. The two leaves differ in
    // length and turn, so that from above they do not read as one shape.
    ToyDesign d = Toy(1002, "橙子", "orange", "orange ball with two dark green leaves", 0.85f);
    d.parts = {
        Sphere("body", "#FFA41B", {0, 0, 0}, {1.0f, 0.94f, 1.0f}).Solid(),
        Cylinder("navel", "#8D6E3F", {0, 0.465f, 0}, {0.1f, 0.03f, 0.1f}, 6),
        Sphere("leafA", "#2E7D32", {0.14f, 0.5f, 0.04f}, {0.34f, 0.05f, 0.16f}, 8, 4).R(0, 30, -12),
        Sphere("leafB", "#2E7D32", {-0.08f, 0.49f, -0.1f}, {0.26f, 0.05f, 0.12f}, 8, 4).R(0, -60, 10),
    };
    return d;
}

ToyDesign Watermelon() {
    ToyDesign d = Toy(1003, "西瓜", "watermelon", "long green melon with three dark stripes", 0.94f);
    d.parts = {Sphere("body", "#43A047", {0, 0, 0}, {1.25f, 0.95f, 0.95f}).Solid()};
    // The stripes are rings stretched to the body's outline (0.5 * 1.25 and 0.5 * 0.95) and turned
    // about the long x axis, so they all run through the melon's two ends. The body is round about
    // x, which is why one ring fits at each angle; 180 would fall on 0 again.
    for (float phi : {0.0f, 60.0f, 120.0f}) {
        d.parts.push_back(Torus("stripe" + std::to_string(static_cast<int>(phi)), "#1B5E20", {0, 0, 0},
                                {1.25f, 1, 0.95f}, 0.5f, 0.055f, 10, 3)
                              .R(phi, 0, 0));
    }
    return d;
}

ToyDesign Cherry() {
    ToyDesign d = Toy(1004, "樱桃", "cherries", "two crimson balls on a green forked stem", 0.85f);
    // Stem positions, lengths and turns belong together. Each stem starts on top of its cherry,
    // and both end near (0, 0.58), where the leaf sits: the left one runs from about (-0.22,
    // 0.17), the right one from (0.22, 0.12). Change one number and the fork comes apart.
    d.parts = {
        Sphere("cherryL", "#D50032", {-0.22f, -0.05f, 0}, {0.46f, 0.44f, 0.46f}, 8, 6).Solid(),
        Sphere("cherryR", "#D50032", {0.22f, -0.1f, 0.06f}, {0.46f, 0.44f, 0.46f}, 8, 6).Solid(),
        Cylinder("stemL", "#558B2F", {-0.11f, 0.375f, 0}, {0.045f, 0.465f, 0.045f}, 5).R(0, 0, -28),
        Cylinder("stemR", "#558B2F", {0.11f, 0.35f, 0.03f}, {0.045f, 0.51f, 0.045f}, 5).R(0, 0, 26),
        Sphere("leaf", "#43A047", {0.14f, 0.6f, 0}, {0.3f, 0.045f, 0.13f}, 8, 4).R(0, 0, 18),
    };
    // The fruit, and a thin box for the stems so that they do not sink into neighbours.
    d.colliders = {{{0, -0.07f, 0.03f}, {0.8f, 0.38f, 0.4f}}, {{0.02f, 0.4f, 0.02f}, {0.3f, 0.42f, 0.1f}}};
    return d;
}

ToyDesign Hourglass() {
    // The glass is a cone turned upside down above the sand's upright one. Both are 0.46 high and
    // centred 0.23 from the middle, so their points meet at y = 0 and their wide ends touch the
    // inner faces of the caps at 0.46.
    ToyDesign d = Toy(2007, "沙漏", "hourglass", "wooden frame, pale blue glass over yellow sand");
    d.parts = {
        Cylinder("capTop", "#8D5A2B", {0, 0.5f, 0}, {0.72f, 0.08f, 0.72f}, 12),
        Cylinder("capBottom", "#8D5A2B", {0, -0.5f, 0}, {0.72f, 0.08f, 0.72f}, 12),
        Cone("glass", "#B3E5FC", {0, 0.23f, 0}, {0.56f, 0.46f, 0.56f}, 10).R(180, 0, 0),
        Cone("sand", "#FFCA28", {0, -0.23f, 0}, {0.56f, 0.46f, 0.56f}, 10),
    };
    // Three posts 120 degrees apart, the first at the front. At 0.31 from the axis with a radius
    // of 0.03, they just clear the glass, whose widest radius is 0.28.
    for (int k = 0; k < 3; ++k) {
        const float a = (90.0f + 120.0f * static_cast<float>(k)) * kDeg;
        d.parts.push_back(Cylinder("post" + std::to_string(k + 1), "#A1662F",
                                   {0.31f * std::cos(a), 0, 0.31f * std::sin(a)}, {0.06f, 0.92f, 0.06f}, 6));
    }
    // One box around the whole frame; its height of 1.08 is twice the cap's outer face at 0.54.
    d.colliders = {{{0, 0, 0}, {0.72f, 1.08f, 0.72f}}};
    return d;
}

// ---- group 2: sweets ---------------------------------------------------------------------------

ToyDesign Donut() {
    // The icing is a slightly thinner ring, raised and flattened: its top is 0.075 + 0.7 * 0.15 =
    // 0.18, just above the dough's 0.17, while the dough still shows at the sides.
    ToyDesign d = Toy(1005, "甜甜圈", "donut", "tan ring, pink icing, coloured sprinkles");
    d.parts = {
        Torus("dough", "#D9A066", {0, 0, 0}, {1, 1, 1}, 0.32f, 0.17f, 12, 5).Solid(),
        Torus("icing", "#FF6FAE", {0, 0.075f, 0}, {1, 0.7f, 1}, 0.32f, 0.15f, 12, 4),
    };
    const char* colors[] = {"#FFFFFF", "#42A5F5", "#FFEB3B", "#66BB6A", "#AB47BC"};
    const float angles[] = {20, 95, 170, 250, 320};
    const float radii[] = {0.3f, 0.36f, 0.28f, 0.34f, 0.31f};
    // The three arrays run in parallel, one entry per sprinkle. The radii stay near the ring's
    // crest at 0.32, where the icing is highest, so that the sprinkles lie on it at y = 0.183.
    for (int k = 0; k < 5; ++k) {
        const float a = angles[k] * kDeg;
        d.parts.push_back(Cube("sprinkle" + std::to_string(k + 1), colors[k],
                               {radii[k] * std::cos(a), 0.183f, radii[k] * std::sin(a)},
                               {0.09f, 0.025f, 0.025f})
                              .R(0, angles[k] + 40, 0));
    }
    return d;
}

ToyDesign IceCube() {
    // The frost slab reaches 0.37, a little over the ice's top at 0.36. An unturned quad faces -z,
    // so the glints are turned 90 about x to face up, 180 about y to face the front and -90 about
    // y to face right; each lies 0.002 off its face.
    ToyDesign d = Toy(2002, "冰块", "ice cube", "light blue rounded cube with a frosty white top", 0.8f);
    d.parts = {
        RoundedCube("ice", "#039BE5", {0, 0, 0}, {0.78f, 0.72f, 0.78f}, 0.22f).Solid(),
        RoundedCube("frost", "#81D4FA", {0, 0.31f, 0}, {0.66f, 0.12f, 0.66f}, 0.4f),
        Quad("glintTop", "#FFFFFF", {-0.17f, 0.372f, -0.12f}, {0.08f, 0.22f, 1}).R(90, 30, 0),
        Quad("glintFront", "#FFFFFF", {-0.2f, 0.05f, 0.392f}, {0.07f, 0.3f, 1}).R(0, 180, -15),
        Quad("glintRight", "#FFFFFF", {0.392f, 0.02f, 0.2f}, {0.07f, 0.26f, 1}).R(0, -90, 10),
    };
    return d;
}

ToyDesign Cupcake() {
    // The parts are stacked with overlaps, each sunk into the one below: the cup ends at 0, the
    // cream reaches 0.26, the swirl 0.40, and the cherry starts at 0.345. Moving one part means
    // checking its neighbours for a gap.
    ToyDesign d = Toy(1006, "纸杯蛋糕", "cupcake", "pale paper cup, chocolate swirl, red cherry", 0.85f);
    d.parts = {
        Cylinder("wrapper", "#F8BBD0", {0, -0.22f, 0}, {0.62f, 0.44f, 0.62f}, 10).Solid(),
        Cylinder("wrapperRim", "#EC407A", {0, 0, 0}, {0.66f, 0.04f, 0.66f}, 10),
        Sphere("cream", "#6D4C41", {0, 0.08f, 0}, {0.8f, 0.36f, 0.8f}, 10, 5).Solid(),
        Sphere("swirl", "#8D6E63", {0, 0.25f, 0}, {0.52f, 0.3f, 0.52f}, 10, 5),
        Sphere("cherry", "#E53935", {0, 0.43f, 0}, {0.17f, 0.17f, 0.17f}, 8, 4),
    };
    return d;
}

ToyDesign IceCream() {
    // The cone is turned over so that its point is at the bottom, -0.45, and its rim at 0.05. The
    // flat drip is wider than both the scoop and the rim and hides the seam between them.
    ToyDesign d = Toy(1007, "冰淇淋", "ice cream", "mint scoop with chocolate chips on a waffle cone", 0.95f);
    d.parts = {
        Cone("cone", "#E0A458", {0, -0.2f, 0}, {0.56f, 0.5f, 0.56f}, 10).R(180, 0, 0).Solid(),
        Sphere("scoop", "#80DEC4", {0, 0.26f, 0}, {0.72f, 0.64f, 0.72f}).Solid(),
        Sphere("drip", "#80DEC4", {0, 0.08f, 0}, {0.76f, 0.18f, 0.76f}, 10, 4),
        Cube("chip1", "#5D4037", {0.22f, 0.45f, 0.14f}, {0.07f, 0.035f, 0.05f}).R(20, 30, 0),
        Cube("chip2", "#5D4037", {-0.25f, 0.4f, 0.12f}, {0.07f, 0.035f, 0.05f}).R(-10, 70, 20),
        Cube("chip3", "#5D4037", {0.03f, 0.5f, -0.24f}, {0.07f, 0.035f, 0.05f}).R(15, -20, 10),
        Sphere("cherry", "#E53935", {0, 0.62f, 0}, {0.15f, 0.15f, 0.15f}, 6, 4),
    };
    return d;
}

ToyDesign Lollipop() {
    // The disc lies flat, and the stick runs along z from -0.76 to -0.20, 0.04 into the candy's
    // edge at -0.24. The swirl rings are sunk into the upper face, so they show only from above.
    ToyDesign d =
        Toy(1008, "棒棒糖", "lollipop", "flat pink disc with white swirl rings on a white stick", 1.0f);
    d.parts = {
        Cylinder("candy", "#EC407A", {0, 0, 0.12f}, {0.72f, 0.16f, 0.72f}, 14).Solid(),
        Torus("swirlOuter", "#FFFFFF", {0, 0.075f, 0.12f}, {1, 0.5f, 1}, 0.25f, 0.035f, 12, 3),
        Torus("swirlInner", "#FFFFFF", {0, 0.075f, 0.12f}, {1, 0.5f, 1}, 0.12f, 0.03f, 10, 3),
        Cylinder("stick", "#FAFAFA", {0, 0, -0.48f}, {0.07f, 0.56f, 0.07f}, 6).R(90, 0, 0).Solid(),
    };
    return d;
}

// ---- group 3: balls ----------------------------------------------------------------------------

ToyDesign Football() {
    ToyDesign d = Toy(1009, "足球", "football", "white ball with black pentagons", 0.85f);
    d.parts = {Sphere("ball", "#FAFAFA", {0, 0, 0}, {0.9f, 0.9f, 0.9f}).Solid()};
    // rots and dirs are pairs: each turn takes a cylinder's +y to the direction with the same
    // index. Five segments make the cylinder a pentagon.
    const Vec3 rots[] = {{0, 0, 0}, {180, 0, 0}, {0, 0, -90}, {0, 0, 90}, {90, 0, 0}, {-90, 0, 0}};
    const Vec3 dirs[] = {{0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
    // The patches are centred just inside the ball's radius of 0.45. Their lower face at 0.42
    // stays under the surface even at the corners, where the ball has curved away to about 0.424,
    // so no gap shows at the edges.
    for (int k = 0; k < 6; ++k) {
        d.parts.push_back(
            Cylinder("patch" + std::to_string(k + 1), "#212121", dirs[k] * 0.445f, {0.3f, 0.05f, 0.3f}, 5)
                .R(rots[k].x, rots[k].y, rots[k].z));
    }
    return d;
}

ToyDesign Basketball() {
    // Three rings at right angles to one another, with the ball's own radius of 0.45, so half of
    // each tube is buried and a thin seam stands out.
    ToyDesign d = Toy(1010, "篮球", "basketball", "burnt-orange ball with three black seams");
    d.parts = {
        Sphere("ball", "#E2571E", {0, 0, 0}, {0.9f, 0.9f, 0.9f}).Solid(),
        Torus("seamA", "#3E2723", {0, 0, 0}, {1, 1, 1}, 0.45f, 0.02f, 10, 3),
        Torus("seamB", "#3E2723", {0, 0, 0}, {1, 1, 1}, 0.45f, 0.02f, 10, 3).R(90, 0, 0),
        Torus("seamC", "#3E2723", {0, 0, 0}, {1, 1, 1}, 0.45f, 0.02f, 10, 3).R(0, 0, 90),
    };
    return d;
}

ToyDesign TennisBall() {
    // The ring has the ball's radius of 0.4. It is tilted about two axes so that the single seam
    // shows as a curve from above instead of following the outline.
    ToyDesign d = Toy(1011, "网球", "tennis ball", "yellow-green ball with one white seam", 0.8f);
    d.parts = {
        Sphere("ball", "#D4E157", {0, 0, 0}, {0.8f, 0.8f, 0.8f}).Solid(),
        Torus("seam", "#FAFAFA", {0, 0, 0}, {1, 1, 1}, 0.4f, 0.022f, 12, 3).R(25, 0, 35),
    };
    return d;
}

ToyDesign Rugby() {
    ToyDesign d =
        Toy(1012, "橄榄球", "rugby ball", "long brown ball with white laces and end stripes", 0.95f);
    d.parts = {
        Sphere("ball", "#8D4E2A", {0, 0, 0}, {0.62f, 0.6f, 1.0f}).Solid(),
        Cube("lace", "#FFFFFF", {0, 0.297f, 0}, {0.035f, 0.03f, 0.36f}),
    };
    // k + 2 turns -1, 0 and 1 into the names stitch1 to stitch3; the stitches cross the lace 0.12
    // apart.
    for (int k = -1; k <= 1; ++k) {
        d.parts.push_back(Cube("stitch" + std::to_string(k + 2), "#FFFFFF",
                               {0, 0.3f, 0.12f * static_cast<float>(k)}, {0.14f, 0.025f, 0.03f}));
    }
    // The stripe rings are sized to the ball's cross-section at z = 0.33. There the outline
    // shrinks by sqrt(1 - 0.66 * 0.66) = 0.751, which gives half widths of 0.233 in x and 0.225 in
    // y, the 0.466 and 0.45 here. After the turn about x, the ring's z scale is its height.
    for (float z : {-0.33f, 0.33f}) {
        d.parts.push_back(Torus(z < 0 ? "stripeBack" : "stripeFront", "#FFFFFF", {0, 0, z},
                                {0.466f, 1, 0.45f}, 0.5f, 0.05f, 10, 3)
                              .R(90, 0, 0));
    }
    return d;
}

ToyDesign Boomerang() {
    // The arms are turned by plus and minus 35 degrees, so that their inner ends meet at about z =
    // -0.18, under the white knot, and their outer ends swing to the front. The tips lie on the
    // arms' centre lines and are 0.005 thicker, so that their colour covers the arm on both faces.
    ToyDesign d = Toy(2003, "回旋镖", "boomerang", "flat teal chevron with yellow tips", 1.0f);
    d.parts = {
        RoundedCube("armL", "#00ACC1", {-0.25f, 0, 0}, {0.64f, 0.12f, 0.26f}, 0.25f).R(0, 35, 0).Solid(),
        RoundedCube("armR", "#00ACC1", {0.25f, 0, 0}, {0.64f, 0.12f, 0.26f}, 0.25f).R(0, -35, 0).Solid(),
        Cube("tipL", "#FFD54F", {-0.47f, 0, 0.154f}, {0.1f, 0.125f, 0.24f}).R(0, 35, 0),
        Cube("tipR", "#FFD54F", {0.47f, 0, 0.154f}, {0.1f, 0.125f, 0.24f}).R(0, -35, 0),
        Cube("knot", "#FFFFFF", {0, 0, -0.17f}, {0.15f, 0.125f, 0.15f}).R(0, 45, 0),
    };
    return d;
}

ToyDesign Dice() {
    ToyDesign d = Toy(2004, "骰子", "die", "white rounded cube with black pips, a red one on top", 0.76f);
    d.parts = {RoundedCube("cube", "#FFFFFF", {0, 0, 0}, {0.8f, 0.8f, 0.8f}, 0.18f).Solid()};
    // The cube's faces lie at 0.4; the extra 0.002 keeps the pips from sharing a plane with them.
    AddPips(d.parts, 0.402f);
    return d;
}

// ---- group 4: vegetables -----------------------------------------------------------------------

ToyDesign Carrot() {
    ToyDesign d = Toy(1013, "胡萝卜", "carrot", "orange cone lying down, three green leaves", 1.0f);
    // The root is centred at z = 0.08 and 1.0 long, so its tip is at 0.58 and its wide end at
    // -0.42, the point from which the leaves grow.
    d.parts = {Cone("root", "#FB8C00", {0, 0, 0.08f}, {0.36f, 1.0f, 0.36f}, 10).R(90, 0, 0).Solid()};
    const Vec3 base{0, 0, -0.42f};
    const Vec3 leafRots[] = {{-90, -28, 0}, {-75, 0, 0}, {-90, 28, 0}};
    for (int k = 0; k < 3; ++k) {
        // The direction in which this turn points the leaf's +y. Moving the centre by half the
        // leaf's length of 0.42 along it puts the leaf's wide end at the root's end, however the
        // leaf is turned.
        const Vec3 dir = eng::Quat::Euler(leafRots[k]) * Vec3::Up();
        d.parts.push_back(
            Cone("leaf" + std::to_string(k + 1), "#43A047", base + dir * 0.21f, {0.13f, 0.42f, 0.07f}, 5)
                .R(leafRots[k].x, leafRots[k].y, leafRots[k].z));
    }
    for (float z : {-0.15f, 0.2f}) {
        // Radius of the cone at this z: it falls evenly from 0.18 to 0 at the tip, over a length
        // of 1. At -0.15 it is 0.131 and at 0.2 it is 0.068, so the rings hug the root.
        const float r = 0.18f * (0.58f - z);
        d.parts.push_back(
            Torus(z < 0 ? "grooveA" : "grooveB", "#E65100", {0, 0, z}, {1, 1, 1}, r, 0.014f, 10, 3)
                .R(90, 0, 0));
    }
    return d;
}

ToyDesign Mushroom() {
    ToyDesign d = Toy(1014, "蘑菇", "mushroom", "red cap with white dots on a cream stem", 0.85f);
    // Centre and semi-axes of the cap, shared by the cap and its dots so that the dots follow when
    // either is changed.
    const Vec3 cap{0, 0.12f, 0};
    const Vec3 semi{0.5f, 0.31f, 0.5f};
    d.parts = {
        Sphere("cap", "#E53935", cap, semi * 2.0f).Solid(),
        Cylinder("stem", "#FFF3E0", {0, -0.3f, 0}, {0.36f, 0.5f, 0.36f}, 10).Solid(),
        Cylinder("dotTop", "#FFFFFF", OnEllipsoid(cap, semi, 0, 0, -0.005f), {0.17f, 0.02f, 0.17f}, 6),
    };
    int n = 0;
    for (float az : {30.0f, 150.0f, 270.0f}) {
        Part dot = Cylinder("dot" + std::to_string(++n), "#FFFFFF", OnEllipsoid(cap, semi, 50, az, -0.01f),
                            {0.15f, 0.02f, 0.15f}, 6);
        // 37, not the 50 used for the position: the cap is flatter than a ball, and its surface at
        // that point faces atan((sin 50 / 0.5) / (cos 50 / 0.31)), about 36.5 degrees, from up. If
        // the cap's proportions change, this angle must change too.
        dot.rot = Tilt(37, az);
        d.parts.push_back(dot);
    }
    return d;
}

ToyDesign Eggplant() {
    // Bulb and neck overlap between z = -0.17 and 0.07 and read as one tapering body. The calyx is
    // a cone pointing backwards to -0.52, and the stalk begins just inside that point.
    ToyDesign d = Toy(1015, "茄子", "aubergine", "purple bulb lying down with a green cap and stalk", 0.95f);
    d.parts = {
        Sphere("bulb", "#6A1B9A", {0, 0, 0.15f}, {0.56f, 0.54f, 0.64f}).Solid(),
        Sphere("neck", "#6A1B9A", {0, 0.05f, -0.18f}, {0.42f, 0.42f, 0.5f}).Solid(),
        Cone("calyx", "#558B2F", {0, 0.07f, -0.42f}, {0.36f, 0.2f, 0.36f}, 8).R(-90, 0, 0),
        Cylinder("stalk", "#558B2F", {0, 0.08f, -0.6f}, {0.08f, 0.2f, 0.08f}, 6).R(-100, 0, 0),
    };
    return d;
}

ToyDesign Corn() {
    ToyDesign d = Toy(1016, "玉米", "corn", "yellow cob lying down, green husks at its back", 1.0f);
    // The kernel rows lie on the cob's radius of 0.18: x = 0.09 and y = 0.152 is a point about 30
    // degrees from the top, and the same 30 degrees of turn lays the outer rows flat against the
    // cob.
    d.parts = {
        Capsule("cob", "#FFD54F", {0, 0, 0.06f}, {0.36f, 0.42f, 0.36f}).R(90, 0, 0).Solid(),
        Cube("rowA", "#F9A825", {-0.09f, 0.152f, 0.1f}, {0.03f, 0.02f, 0.5f}).R(0, 0, 30),
        Cube("rowB", "#F9A825", {0, 0.178f, 0.1f}, {0.03f, 0.02f, 0.5f}),
        Cube("rowC", "#F9A825", {0.09f, 0.152f, 0.1f}, {0.03f, 0.02f, 0.5f}).R(0, 0, -30),
        Cone("husk", "#689F38", {0, 0, -0.5f}, {0.3f, 0.22f, 0.3f}, 8).R(-90, 0, 0),
    };
    Mirror(d.parts, Sphere("leaf", "#7CB342", {-0.17f, -0.04f, -0.2f}, {0.14f, 0.3f, 0.7f}, 8, 5).R(0, 8, 0));
    d.colliders = {{{0, -0.01f, -0.03f}, {0.44f, 0.34f, 1.0f}}};
    return d;
}

ToyDesign MagicWand() {
    ToyDesign d = Toy(2001, "魔法棒", "magic wand", "purple stick with a gold star", 1.0f);
    const Vec3 star{0, 0, 0.32f};
    d.parts = {
        Cylinder("stick", "#7E57C2", {0, 0, -0.2f}, {0.075f, 0.66f, 0.075f}, 8).R(90, 0, 0),
        Cylinder("tip", "#FFFFFF", {0, 0, -0.5f}, {0.085f, 0.08f, 0.085f}, 8).R(90, 0, 0),
        Cylinder("starCore", "#FFCA28", star, {0.2f, 0.09f, 0.2f}, 10),
    };
    // The arms reach 0.13 + 0.1 = 0.23 from the star's centre, so the star's box of 0.48 holds
    // them all.
    AddStar(d.parts, "#FFCA28", star, 0.13f, {0.16f, 0.2f, 0.08f});
    // Two boxes, a thin one the size of the stick and a flat plate around the star, instead of one
    // wide box that would also claim the empty space beside the stick.
    d.colliders = {{{0, 0, -0.2f}, {0.085f, 0.085f, 0.66f}}, {star, {0.48f, 0.09f, 0.48f}}};
    return d;
}

ToyDesign Magnet() {
    // The cylinders round off the corners where the bridge meets the legs; they are centred on the
    // bridge's ends and have the legs' width. The silver poles start where the legs end, at z =
    // 0.37, and are 0.005 thicker so that their edges stay crisp.
    ToyDesign d = Toy(2008, "磁铁", "magnet", "flat red horseshoe with silver poles");
    d.parts = {
        Cube("bridge", "#E53935", {0, 0, -0.27f}, {0.54f, 0.24f, 0.24f}).Solid(),
    };
    Mirror(d.parts, Cube("leg", "#E53935", {-0.27f, 0, 0.06f}, {0.24f, 0.24f, 0.62f}).Solid());
    Mirror(d.parts, Cylinder("corner", "#E53935", {-0.27f, 0, -0.27f}, {0.24f, 0.24f, 0.24f}, 10));
    Mirror(d.parts, Cube("pole", "#CFD8DC", {-0.27f, 0, 0.45f}, {0.245f, 0.245f, 0.16f}));
    return d;
}

// ---- group 5: vehicles -------------------------------------------------------------------------

void AddWheels(std::vector<Part>& parts, const std::string& color, float x, float y, float z, Vec3 scale,
               int segments) {
    // Numbers the wheels from the front: 1 and 2 at +z, left then right, 3 and 4 at the back. x
    // and z are half the spacing between wheels. The turn of 90 about z lays the axle along x, so
    // scale.y is the wheel's thickness.
    int n = 0;
    for (float sz : {1.0f, -1.0f}) {
        for (float sx : {-1.0f, 1.0f}) {
            parts.push_back(
                Cylinder("wheel" + std::to_string(++n), color, {sx * x, y, sz * z}, scale, segments)
                    .R(0, 0, 90));
        }
    }
}

ToyDesign Car() {
    ToyDesign d = Toy(1017, "小汽车", "car", "blue rounded car, light blue windows, black wheels");
    d.parts = {
        RoundedCube("body", "#1E88E5", {0, 0, 0}, {0.52f, 0.26f, 0.96f}, 0.3f),
        Cube("windows", "#B3E5FC", {0, 0.2f, -0.06f}, {0.44f, 0.18f, 0.5f}),
        Cube("roof", "#1E88E5", {0, 0.3f, -0.06f}, {0.46f, 0.04f, 0.44f}),
    };
    AddWheels(d.parts, "#263238", 0.25f, -0.12f, 0.3f, {0.26f, 0.1f, 0.26f}, 8);
    Mirror(d.parts, Cube("headlight", "#FFF59D", {-0.16f, 0.02f, 0.48f}, {0.09f, 0.06f, 0.02f}));
    // The lower box spans y from -0.25, the bottom of the wheels, to 0.13, the top of the body;
    // the upper one covers the cabin and overlaps it slightly.
    d.colliders = {{{0, -0.06f, 0}, {0.56f, 0.38f, 0.96f}}, {{0, 0.2f, -0.06f}, {0.44f, 0.22f, 0.5f}}};
    return d;
}

ToyDesign Bus() {
    ToyDesign d = Toy(1018, "公交车", "bus", "long yellow box with light blue window bands and a red roof", 0.81f);
    // Windscreen, windows and roof are thin plates whose outer faces stand 0.007 to 0.013 off the
    // body.
    d.parts = {
        RoundedCube("body", "#FFC107", {0, 0.02f, 0}, {0.52f, 0.52f, 1.0f}, 0.14f),
        Cube("windshield", "#4FC3F7", {0, 0.1f, 0.502f}, {0.42f, 0.18f, 0.01f}),
        Cube("roof", "#E53935", {0, 0.283f, 0}, {0.4f, 0.02f, 0.86f}),
    };
    Mirror(d.parts, Cube("windows", "#4FC3F7", {-0.262f, 0.1f, -0.03f}, {0.01f, 0.16f, 0.78f}));
    AddWheels(d.parts, "#263238", 0.25f, -0.25f, 0.32f, {0.22f, 0.08f, 0.22f}, 8);
    // Reaches from the wheels' bottom at -0.25 - 0.11 = -0.36 up to the body's top at 0.28.
    d.colliders = {{{0, -0.04f, 0}, {0.54f, 0.64f, 1.0f}}};
    return d;
}

ToyDesign Airplane() {
    // The wings are the widest part, one unit across. The engines hang below them, their tops at
    // -0.03 overlapping the wing's underside at -0.04, so that they do not float.
    ToyDesign d = Toy(1019, "飞机", "aeroplane", "white body with red wings and tail", 0.9f);
    d.parts = {
        Capsule("fuselage", "#ECEFF1", {0, 0, 0}, {0.22f, 0.45f, 0.22f}).R(90, 0, 0).Solid(),
        Cube("wings", "#F44336", {0, -0.02f, 0.04f}, {1.0f, 0.04f, 0.22f}).Solid(),
        Cube("tail", "#F44336", {0, 0.02f, -0.36f}, {0.4f, 0.03f, 0.12f}),
        Cube("fin", "#F44336", {0, 0.13f, -0.37f}, {0.03f, 0.22f, 0.14f}).Solid(),
        Sphere("cockpit", "#29B6F6", {0, 0.07f, 0.24f}, {0.13f, 0.08f, 0.2f}, 8, 4),
    };
    Mirror(d.parts,
           Cylinder("engine", "#B0BEC5", {-0.26f, -0.07f, 0.06f}, {0.08f, 0.16f, 0.08f}, 8).R(90, 0, 0));
    return d;
}

ToyDesign Sailboat() {
    ToyDesign d = Toy(1020, "帆船", "sailboat", "navy hull with a pointed bow, white sails, red flag", 0.76f);
    // The three-sided cylinders are stretched to fit. The bow's base is 0.866 * 0.416 = 0.36 wide,
    // the hull's width, and lies at 0.31 - 0.09 = 0.22, where the hull ends. The sails are thin
    // prisms turned 90 about z, which stands them upright with the point at the top.
    d.parts = {
        Cube("hull", "#3949AB", {0, -0.18f, -0.08f}, {0.36f, 0.18f, 0.6f}),
        // A three-sided cylinder is a prism; turned so that its point faces +z it makes the bow.
        Cylinder("bow", "#3949AB", {0, -0.18f, 0.31f}, {0.36f, 0.18f, 0.416f}, 3).R(0, -90, 0),
        Cube("deck", "#D7B48A", {0, -0.086f, -0.08f}, {0.32f, 0.01f, 0.56f}),
        Cylinder("mast", "#8D6E63", {0, 0.22f, -0.02f}, {0.035f, 0.62f, 0.035f}, 6),
        Cylinder("sail", "#FFFFFF", {0, 0.15f, -0.12f}, {0.69f, 0.02f, 0.51f}, 3).R(0, 0, 90),
        Cylinder("jib", "#FFF8E1", {0, 0.08f, 0.16f}, {0.45f, 0.02f, 0.3f}, 3).R(0, 0, 90),
        Cube("flag", "#E53935", {0, 0.5f, -0.07f}, {0.02f, 0.07f, 0.1f}),
    };
    // One box for the hull and a thin upright one for mast and sails, so that the space beside the
    // sails stays free.
    d.colliders = {{{0, -0.18f, 0.02f}, {0.36f, 0.18f, 0.82f}}, {{0, 0.2f, -0.06f}, {0.05f, 0.56f, 0.46f}}};
    return d;
}

ToyDesign Rocket() {
    ToyDesign d = Toy(2009, "火箭", "rocket", "white body lying down, red nose and fins, orange flame", 1.0f);
    // The parts join end to end along z: body from -0.33 to 0.23, nose from 0.23 to 0.55, and the
    // flame pointing backwards from the body's end. The flame is unlit, so it stays bright when
    // the toy is turned away from the light.
    d.parts = {
        Cylinder("body", "#ECEFF1", {0, 0, -0.05f}, {0.34f, 0.56f, 0.34f}, 12).R(90, 0, 0),
        Cone("nose", "#E53935", {0, 0, 0.39f}, {0.34f, 0.32f, 0.34f}, 12).R(90, 0, 0),
        Cylinder("window", "#29B6F6", {0, 0.165f, 0.04f}, {0.14f, 0.03f, 0.14f}, 10),
        Cylinder("nozzle", "#78909C", {0, 0, -0.35f}, {0.24f, 0.06f, 0.24f}, 10).R(90, 0, 0),
        Cone("flame", "#FFB300", {0, 0, -0.45f}, {0.2f, 0.24f, 0.2f}, 8).R(-90, 0, 0).Unlit(),
    };
    Mirror(d.parts, Cube("fin", "#E53935", {-0.21f, 0, -0.27f}, {0.12f, 0.03f, 0.2f}));
    // Mirror works in x only, so the upper and lower fins are written out, with the width and
    // height of the side fins swapped.
    d.parts.push_back(Cube("finTop", "#E53935", {0, 0.21f, -0.27f}, {0.03f, 0.12f, 0.2f}));
    d.parts.push_back(Cube("finBottom", "#E53935", {0, -0.21f, -0.27f}, {0.03f, 0.12f, 0.2f}));
    // Slightly wider than the body's 0.34; the fins, which reach 0.27 from the axis, stick out of
    // the box.
    d.colliders = {{{0, 0, -0.02f}, {0.36f, 0.36f, 0.96f}}};
    return d;
}

ToyDesign Train() {
    ToyDesign d =
        Toy(2010, "小火车", "steam engine", "red boiler and cab, black chimney, yellow wheels", 0.83f);
    // The cab window is a single block through the cab, 0.01 wider than it, so one part shows as a
    // window on both sides. The boiler and the lamp are cylinders laid along z.
    d.parts = {
        Cube("chassis", "#37474F", {0, -0.17f, 0}, {0.42f, 0.08f, 0.9f}),
        Cylinder("boiler", "#E53935", {0, 0.02f, 0.14f}, {0.34f, 0.5f, 0.34f}, 10).R(90, 0, 0),
        Cube("cab", "#E53935", {0, 0.08f, -0.28f}, {0.44f, 0.44f, 0.3f}),
        Cube("cabWindow", "#B3E5FC", {0, 0.15f, -0.28f}, {0.45f, 0.14f, 0.16f}),
        Cube("roof", "#263238", {0, 0.32f, -0.28f}, {0.5f, 0.05f, 0.38f}),
        Cylinder("chimney", "#263238", {0, 0.28f, 0.26f}, {0.12f, 0.2f, 0.12f}, 8),
        Cylinder("chimneyTop", "#263238", {0, 0.39f, 0.26f}, {0.17f, 0.04f, 0.17f}, 6),
        Cylinder("lamp", "#FFF59D", {0, 0.05f, 0.4f}, {0.1f, 0.03f, 0.1f}, 8).R(90, 0, 0).Unlit(),
    };
    AddWheels(d.parts, "#FFCA28", 0.22f, -0.2f, 0.25f, {0.2f, 0.06f, 0.2f}, 6);
    // Covers the wheels, the boiler and the lower cab up to y = 0.21; the chimney and the cab's
    // roof rise above it.
    d.colliders = {{{0, -0.04f, 0.01f}, {0.46f, 0.5f, 0.9f}}};
    return d;
}

// ---- group 6: dolls ----------------------------------------------------------------------------

ToyDesign Duck() {
    // The head is set forward and sunk into the body, 0.02 at its lowest against the body's top at
    // 0.16, so the two join without a neck.
    ToyDesign d = Toy(1021, "小黄鸭", "rubber duck", "yellow body and head, orange beak");
    d.parts = {
        Sphere("body", "#FFD600", {0, -0.12f, -0.04f}, {0.76f, 0.56f, 0.92f}).Solid(),
        Sphere("head", "#FFD600", {0, 0.26f, 0.22f}, {0.48f, 0.48f, 0.48f}, 8, 6).Solid(),
        Sphere("beak", "#FF6D00", {0, 0.22f, 0.5f}, {0.26f, 0.1f, 0.22f}, 6, 4),
        Cone("tail", "#FFD600", {0, 0.04f, -0.46f}, {0.26f, 0.26f, 0.14f}, 6).R(-125, 0, 0),
    };
    Mirror(d.parts, Sphere("eye", "#212121", {-0.12f, 0.34f, 0.42f}, {0.07f, 0.08f, 0.05f}, 6, 3));
    return d;
}

ToyDesign Teddy() {
    ToyDesign d = Toy(1022, "泰迪熊", "teddy bear", "brown bear sitting, light muzzle, round ears");
    d.parts = {
        Sphere("body", "#A1662F", {0, -0.2f, 0}, {0.6f, 0.62f, 0.55f}, 8, 6).Solid(),
        Sphere("head", "#A1662F", {0, 0.26f, 0.03f}, {0.5f, 0.46f, 0.46f}, 8, 5).Solid(),
        Sphere("muzzle", "#E3C191", {0, 0.21f, 0.24f}, {0.22f, 0.16f, 0.14f}, 6, 4),
        Sphere("nose", "#3E2723", {0, 0.25f, 0.31f}, {0.08f, 0.06f, 0.05f}, 4, 3),
    };
    Mirror(d.parts, Sphere("ear", "#A1662F", {-0.19f, 0.46f, 0}, {0.17f, 0.17f, 0.1f}, 6, 3));
    // The eyes are flat quads turned to the front. The head's surface at that spot is at about z =
    // 0.229, so 0.235 keeps them just outside it; moving or reshaping the head means setting this
    // again.
    Mirror(d.parts, Quad("eye", "#3E2723", {-0.1f, 0.33f, 0.235f}, {0.06f, 0.06f, 1}).R(0, 180, 0));
    Mirror(d.parts, Sphere("foot", "#A1662F", {-0.17f, -0.44f, 0.18f}, {0.2f, 0.16f, 0.26f}, 6, 3));
    return d;
}

ToyDesign Penguin() {
    ToyDesign d = Toy(1023, "企鹅", "penguin", "black egg body, white belly, orange beak and feet");
    d.parts = {
        Sphere("body", "#263238", {0, 0, 0}, {0.6f, 0.86f, 0.58f}).Solid(),
        Sphere("belly", "#FAFAFA", {0, -0.06f, 0.12f}, {0.46f, 0.68f, 0.4f}, 8, 5),
        Cone("beak", "#FF9800", {0, 0.16f, 0.3f}, {0.12f, 0.16f, 0.1f}, 6).R(90, 0, 0),
    };
    Mirror(d.parts, Quad("eye", "#FFFFFF", {-0.1f, 0.25f, 0.228f}, {0.09f, 0.09f, 1}).R(0, 180, 0));
    // The pupils sit 0.004 in front of the whites so that they do not flicker into them. Both are
    // flat and must stay ahead of the body's surface, which is at about z = 0.215 here.
    Mirror(d.parts, Quad("pupil", "#111111", {-0.1f, 0.25f, 0.232f}, {0.045f, 0.05f, 1}).R(0, 180, 0));
    Mirror(d.parts, Sphere("foot", "#FF9800", {-0.12f, -0.42f, 0.12f}, {0.16f, 0.06f, 0.22f}, 6, 3));
    Mirror(d.parts, Sphere("wing", "#263238", {-0.31f, -0.02f, 0}, {0.08f, 0.42f, 0.2f}, 6, 3).R(0, 0, -12));
    return d;
}

ToyDesign Pig() {
    ToyDesign d = Toy(1024, "小猪", "piglet", "pink round body, darker snout, cone ears");
    d.parts = {
        Sphere("body", "#F48FB1", {0, 0, 0}, {0.72f, 0.62f, 0.86f}, 10, 5).Solid(),
        Cylinder("snout", "#F06292", {0, 0.02f, 0.44f}, {0.26f, 0.08f, 0.2f}, 10).R(90, 0, 0),
        Torus("tail", "#F06292", {0, 0.08f, -0.44f}, {1, 1, 1}, 0.05f, 0.018f, 8, 3).R(90, 0, 0),
    };
    // The snout's front face is at 0.44 + 0.04 = 0.48, so the nostrils at 0.482 lie just on it.
    // The eyes below follow the same rule on the body's curve, at about 0.351.
    Mirror(d.parts, Quad("nostril", "#AD1457", {-0.045f, 0.02f, 0.482f}, {0.04f, 0.06f, 1}).R(0, 180, 0));
    Mirror(d.parts, Quad("eye", "#212121", {-0.13f, 0.14f, 0.356f}, {0.05f, 0.06f, 1}).R(0, 180, 0));
    Mirror(d.parts, Cone("ear", "#F48FB1", {-0.17f, 0.3f, 0.2f}, {0.16f, 0.18f, 0.08f}, 6).R(-20, 0, 20));
    int n = 0;
    // Front pair first, left then right, named leg1 to leg4.
    for (float z : {0.22f, -0.22f}) {
        for (float x : {-0.2f, 0.2f}) {
            d.parts.push_back(
                Cylinder("leg" + std::to_string(++n), "#F48FB1", {x, -0.32f, z}, {0.14f, 0.12f, 0.14f}, 5));
        }
    }
    return d;
}

ToyDesign Bomb() {
    ToyDesign d = Toy(2006, "炸弹", "bomb", "black ball, grey cap, lit fuse with a yellow spark", 0.85f);
    // The fuse leans towards +x and ends near (0.09, 0.54), where the spark sits; the two rays
    // cross at the spark's centre. Spark and rays are unlit so that they look lit from any side.
    // Moving the fuse means moving all three.
    d.parts = {
        Sphere("shell", "#212121", {0, -0.06f, 0}, {0.78f, 0.78f, 0.78f}).Solid(),
        Cylinder("cap", "#78909C", {0, 0.35f, 0}, {0.26f, 0.1f, 0.26f}, 10),
        Cylinder("fuse", "#D7CCC8", {0.05f, 0.46f, 0}, {0.05f, 0.18f, 0.05f}, 6).R(0, 0, -25),
        Sphere("spark", "#FFD600", {0.1f, 0.56f, 0}, {0.14f, 0.14f, 0.14f}, 6, 4).Unlit(),
        Cube("rayA", "#FF6D00", {0.1f, 0.56f, 0}, {0.26f, 0.03f, 0.03f}).R(0, 0, 45).Unlit(),
        Cube("rayB", "#FF6D00", {0.1f, 0.56f, 0}, {0.26f, 0.03f, 0.03f}).R(0, 0, -45).Unlit(),
        Sphere("shine", "#FFFFFF", {-0.15f, 0.13f, 0.26f}, {0.12f, 0.08f, 0.05f}, 6, 3).R(-30, 30, 0),
    };
    return d;
}

ToyDesign Gift() {
    ToyDesign d = Toy(2015, "礼物盒", "gift box", "teal box and lid, red ribbon and bow", 0.76f);
    // The ribbons are bands through the whole box and lid, each a little larger than the part it
    // wraps: 0.74 against 0.72 on the box, 0.8 against 0.78 on the lid. One cube thus shows on
    // both opposite sides.
    d.parts = {
        // A flat box: tilted into a slot, a deep one would stand out of the slot's circle.
        Cube("box", "#00BFA5", {0, -0.05f, 0}, {0.72f, 0.46f, 0.72f}).Solid(),
        Cube("lid", "#00A58E", {0, 0.2f, 0}, {0.78f, 0.14f, 0.78f}).Solid(),
        Cube("ribbonX", "#E53935", {0, -0.05f, 0}, {0.74f, 0.465f, 0.14f}),
        Cube("ribbonZ", "#E53935", {0, -0.05f, 0}, {0.14f, 0.465f, 0.74f}),
        Cube("lidRibbonX", "#E53935", {0, 0.2f, 0}, {0.8f, 0.145f, 0.14f}),
        Cube("lidRibbonZ", "#E53935", {0, 0.2f, 0}, {0.14f, 0.145f, 0.8f}),
        Sphere("knot", "#C62828", {0, 0.29f, 0}, {0.1f, 0.08f, 0.1f}, 6, 3),
    };
    Mirror(d.parts, Sphere("bow", "#E53935", {-0.12f, 0.34f, 0}, {0.22f, 0.12f, 0.12f}, 6, 4).R(0, 0, 28));
    return d;
}

// ---- group 7: stationery -----------------------------------------------------------------------

ToyDesign Pencil() {
    ToyDesign d = Toy(1025, "铅笔", "pencil", "long yellow hexagon, wooden tip, pink eraser", 1.0f);
    // Wood and lead are cones of the same slope. The lead's base is at z = 0.4775, where the wood
    // is 0.031 in radius, and its own 0.0375 covers the wood's point evenly. The body ends at
    // 0.32, where the wood begins.
    d.parts = {
        Cylinder("body", "#FFC400", {0, 0, -0.04f}, {0.22f, 0.72f, 0.22f}, 6).R(90, 0, 0).Solid(),
        Cone("wood", "#F5D6A0", {0, 0, 0.43f}, {0.22f, 0.22f, 0.22f}, 6).R(90, 0, 0),
        Cone("lead", "#37474F", {0, 0, 0.515f}, {0.075f, 0.075f, 0.075f}, 6).R(90, 0, 0),
        Cylinder("ferrule", "#B0BEC5", {0, 0, -0.44f}, {0.23f, 0.08f, 0.23f}, 8).R(90, 0, 0),
        Cylinder("eraser", "#F06292", {0, 0, -0.52f}, {0.21f, 0.1f, 0.21f}, 8).R(90, 0, 0),
    };
    // A single box from the eraser's end at -0.57 to 0.53, just short of the lead's tip.
    d.colliders = {{{0, 0, -0.02f}, {0.2f, 0.2f, 1.1f}}};
    return d;
}

ToyDesign Book() {
    ToyDesign d = Toy(1026, "书本", "book", "closed blue book, cream pages, gold label");
    // The pages are 0.18 thick, which exactly fills the gap between the covers' inner faces at
    // plus and minus 0.09. They stop short of the covers at the front edge and at both ends, so
    // the covers overhang as on a hardback.
    d.parts = {
        Cube("back", "#1565C0", {0, -0.11f, 0}, {0.7f, 0.04f, 0.92f}),
        Cube("front", "#1565C0", {0, 0.11f, 0}, {0.7f, 0.04f, 0.92f}),
        Cube("spine", "#0D47A1", {-0.34f, 0, 0}, {0.05f, 0.26f, 0.92f}),
        Cube("pages", "#FFF8E1", {0.02f, 0, 0}, {0.64f, 0.18f, 0.88f}),
        Cube("label", "#FFCA28", {0.04f, 0.132f, 0.12f}, {0.36f, 0.006f, 0.14f}),
        Cube("bookmark", "#E53935", {0.12f, 0, -0.47f}, {0.06f, 0.01f, 0.12f}),
    };
    // Closes around the covers only; the bookmark's loose end reaches past it to z = -0.53.
    d.colliders = {{{0, 0, 0}, {0.72f, 0.26f, 0.92f}}};
    return d;
}

ToyDesign Globe() {
    ToyDesign d = Toy(1027, "地球仪", "globe", "blue ball with green land, gold ring, brown stand", 0.89f);
    // Shared by the ball, the ring around it and the land patches, so that they keep the same
    // centre. The ring's radius of 0.36 leaves a visible gap to the ball's 0.31.
    const Vec3 earth{0, 0.1f, 0};
    const Vec3 semi{0.31f, 0.31f, 0.31f};
    d.parts = {
        Sphere("earth", "#1E88E5", earth, semi * 2.0f, 10, 5).Solid(),
        Torus("meridian", "#FFB300", earth, {1, 1, 1}, 0.36f, 0.022f, 12, 3).R(90, 0, 23),
        Cylinder("pole", "#FFB300", {0, -0.29f, 0}, {0.06f, 0.18f, 0.06f}, 6),
        Cylinder("stand", "#6D4C41", {0, -0.38f, 0}, {0.46f, 0.06f, 0.46f}, 12).Solid(),
    };
    // Each row is tilt from the top, azimuth and width. On a ball the surface faces straight away
    // from the centre, so the angles that place a patch also turn it, unlike on the mushroom's
    // flattened cap.
    const float lands[][3] = {{40, 30, 0.24f}, {75, 150, 0.2f}, {110, 270, 0.22f}};
    int n = 0;
    for (const auto& l : lands) {
        Part land = Sphere("land" + std::to_string(++n), "#43A047",
                           OnEllipsoid(earth, semi, l[0], l[1], -0.01f), {l[2], 0.05f, l[2] * 0.7f}, 6, 3);
        land.rot = Tilt(l[0], l[1]);
        d.parts.push_back(land);
    }
    return d;
}

ToyDesign AlarmClock() {
    ToyDesign d = Toy(1028, "闹钟", "alarm clock", "purple drum case, white face, two gold bells", 0.85f);
    // Layers towards the front: the case ends at z = 0.15, the face at 0.157 and the hands at
    // 0.165. Each hand is shifted by half its length, so that one end lies at the clock's centre.
    d.parts = {
        Cylinder("case", "#AB47BC", {0, 0, 0}, {0.72f, 0.3f, 0.72f}, 14).R(90, 0, 0).Solid(),
        Cylinder("face", "#FFFFFF", {0, 0, 0.152f}, {0.6f, 0.01f, 0.6f}, 14).R(90, 0, 0),
        Cube("hourHand", "#212121", {0, 0.07f, 0.16f}, {0.035f, 0.14f, 0.01f}),
        Cube("minuteHand", "#212121", {0.1f, 0, 0.16f}, {0.2f, 0.03f, 0.01f}),
        Cube("hammer", "#78909C", {0, 0.4f, 0}, {0.05f, 0.1f, 0.05f}),
    };
    Mirror(d.parts, Sphere("bell", "#FFCA28", {-0.21f, 0.35f, 0}, {0.26f, 0.2f, 0.2f}, 8, 4).R(0, 0, 25));
    Mirror(d.parts, Cylinder("leg", "#78909C", {-0.2f, -0.38f, 0}, {0.07f, 0.1f, 0.07f}, 6).R(0, 0, -20));
    return d;
}

ToyDesign Pinwheel() {
    ToyDesign d =
        Toy(2011, "风车", "pinwheel", "four blades in red, yellow, blue and green on a stick", 1.0f);
    const char* colors[] = {"#F44336", "#FFEB3B", "#2196F3", "#4CAF50"};
    for (int k = 0; k < 4; ++k) {
        const float phi = 90.0f * static_cast<float>(k);
        // Each blade is a flat triangle off centre with its point turned ahead: the pinwheel swirl.
        d.parts.push_back(Cylinder("blade" + std::to_string(k + 1), colors[k],
                                   {0.17f * std::cos(phi * kDeg), 0.006f * static_cast<float>(k),
                                    0.17f * std::sin(phi * kDeg)},
                                   {0.42f, 0.03f, 0.42f}, 3)
                              .R(0, -(phi + 35), 0));
    }
    d.parts.push_back(Sphere("pin", "#FFFFFF", {0, 0.04f, 0}, {0.1f, 0.08f, 0.1f}, 6, 4));
    d.parts.push_back(
        Cylinder("stick", "#D7B48A", {0, -0.04f, -0.42f}, {0.05f, 0.58f, 0.05f}, 6).R(90, 0, 0));
    // A flat plate for the wheel and a thin box for the stick, which lies slightly below the
    // blades.
    d.colliders = {{{0, 0, 0}, {0.62f, 0.06f, 0.62f}}, {{0, -0.04f, -0.42f}, {0.06f, 0.06f, 0.58f}}};
    return d;
}

ToyDesign RedPacket() {
    ToyDesign d = Toy(2016, "红包", "red packet", "flat red envelope, darker flap, gold seal", 0.85f);
    // The flap is a three-sided prism pointing to the middle of the envelope. Its base is 0.866 *
    // 0.716 = 0.62 wide, the envelope's width, and lies at 0.28 + 0.15 = 0.43, the envelope's
    // edge. Its point at -0.02 ends under the seal.
    d.parts = {
        Cube("envelope", "#D50000", {0, 0, 0}, {0.62f, 0.07f, 0.86f}).Solid(),
        Cylinder("flap", "#B71C1C", {0, 0.04f, 0.28f}, {0.6f, 0.01f, 0.716f}, 3).R(0, 90, 0),
        Cylinder("seal", "#FFCA28", {0, 0.046f, 0}, {0.22f, 0.012f, 0.22f}, 12),
        Cube("stripe", "#FFCA28", {0, 0.036f, -0.3f}, {0.5f, 0.005f, 0.04f}),
    };
    return d;
}

// ---- group 8: instruments ----------------------------------------------------------------------

ToyDesign Drum() {
    ToyDesign d = Toy(1029, "小鼓", "drum", "raspberry shell, gold rims, blue head, crossed sticks", 0.78f);
    // The sticks cross over the head at plus and minus 35 degrees. They are written out instead of
    // mirrored because stick B lies 0.015 higher, which keeps the two from merging where they
    // cross.
    d.parts = {
        Cylinder("shell", "#D81B60", {0, 0, 0}, {0.76f, 0.46f, 0.76f}, 14).Solid(),
        Cylinder("rimTop", "#FFCA28", {0, 0.23f, 0}, {0.8f, 0.07f, 0.8f}, 14),
        Cylinder("rimBottom", "#FFCA28", {0, -0.23f, 0}, {0.8f, 0.07f, 0.8f}, 14),
        Cylinder("head", "#42A5F5", {0, 0.27f, 0}, {0.72f, 0.02f, 0.72f}, 14),
        Cylinder("stickA", "#D7B48A", {-0.08f, 0.31f, 0.02f}, {0.04f, 0.7f, 0.04f}, 5).R(90, 35, 0),
        Cylinder("stickB", "#D7B48A", {0.08f, 0.325f, 0.02f}, {0.04f, 0.7f, 0.04f}, 5).R(90, -35, 0),
    };
    // Holds the shell and the upper rim; the sticks lie above it.
    d.colliders = {{{0, 0.01f, 0}, {0.74f, 0.52f, 0.74f}}};
    return d;
}

ToyDesign Bell() {
    ToyDesign d = Toy(1030, "铃铛", "bell", "gold dome flaring into a wide lip, ring on top");
    // The skirt is a cone whose point, at y = 0.16, is hidden inside the dome, so only its flare
    // shows. The lip's radius of 0.42 follows the skirt's lower edge at 0.43.
    d.parts = {
        Sphere("dome", "#FFC629", {0, 0.12f, 0}, {0.56f, 0.62f, 0.56f}, 10, 5).Solid(),
        Cone("skirt", "#FFC629", {0, -0.12f, 0}, {0.86f, 0.56f, 0.86f}, 12).Solid(),
        Torus("lip", "#F9A825", {0, -0.39f, 0}, {1, 1, 1}, 0.42f, 0.05f, 12, 4),
        Sphere("clapper", "#B37400", {0, -0.44f, 0}, {0.14f, 0.14f, 0.14f}, 6, 4),
        Torus("loop", "#F9A825", {0, 0.47f, 0}, {1, 1, 1}, 0.08f, 0.025f, 8, 3).R(90, 0, 0),
    };
    return d;
}

ToyDesign Maraca() {
    ToyDesign d = Toy(1031, "沙锤", "maraca", "lime egg with yellow and pink bands on a wooden handle", 1.0f);
    // Both bands have the radius of the head where they sit: 0.25 at its middle, and 0.25 * sqrt(1
    // - (0.17 / 0.31)^2) = 0.209 for the front one, 0.17 further along.
    d.parts = {
        Sphere("head", "#7CB342", {0, 0, 0.18f}, {0.5f, 0.5f, 0.62f}).Solid(),
        Torus("band", "#FFEB3B", {0, 0, 0.18f}, {1, 1, 1}, 0.25f, 0.03f, 12, 3).R(90, 0, 0),
        Torus("bandFront", "#FF4081", {0, 0, 0.35f}, {1, 1, 1}, 0.209f, 0.025f, 10, 3).R(90, 0, 0),
        Cylinder("handle", "#FFCC80", {0, 0, -0.3f}, {0.12f, 0.46f, 0.12f}, 8).R(90, 0, 0).Solid(),
        Sphere("knob", "#FFCC80", {0, 0, -0.54f}, {0.16f, 0.16f, 0.1f}, 6, 3),
    };
    return d;
}

ToyDesign Guitar() {
    ToyDesign d = Toy(1032, "吉他", "guitar", "flat orange-wood figure-eight body, long brown neck", 1.0f);
    // Two overlapping discs make the waisted body, its top at y = 0.07. The strings run at 0.081
    // from the bridge at z = 0.3 to the head at -0.86, clear of the neck, whose top is at 0.05.
    d.parts = {
        Cylinder("lowerBout", "#E07B39", {0, 0, 0.2f}, {0.56f, 0.14f, 0.56f}, 14).Solid(),
        Cylinder("upperBout", "#E07B39", {0, 0, -0.13f}, {0.44f, 0.14f, 0.44f}, 12).Solid(),
        Cylinder("soundHole", "#3E2723", {0, 0.071f, 0}, {0.16f, 0.01f, 0.16f}, 10),
        Cube("bridge", "#5D4037", {0, 0.074f, 0.3f}, {0.2f, 0.02f, 0.05f}),
        Cube("neck", "#6D4C41", {0, 0.02f, -0.58f}, {0.11f, 0.06f, 0.5f}).Solid(),
        Cube("head", "#4E342E", {0, 0.02f, -0.88f}, {0.16f, 0.07f, 0.14f}),
        Cube("strings", "#ECEFF1", {0, 0.081f, -0.28f}, {0.05f, 0.004f, 1.16f}),
    };
    return d;
}

ToyDesign Horn() {
    ToyDesign d = Toy(2012, "小喇叭", "toy trumpet", "yellow flared bell, blue tube, red valves", 0.95f);
    // The bell's point faces backwards and is buried in the tube; its wide end is at z = 0.51. The
    // dark disc there is narrower, 0.46 against 0.52, and leaves a yellow rim.
    d.parts = {
        Cone("bell", "#FFCA28", {0, 0, 0.28f}, {0.52f, 0.46f, 0.52f}, 12).R(-90, 0, 0).Solid(),
        Cylinder("opening", "#3E2723", {0, 0, 0.505f}, {0.46f, 0.012f, 0.46f}, 12).R(90, 0, 0),
        Cylinder("tube", "#42A5F5", {0, 0, -0.2f}, {0.12f, 0.6f, 0.12f}, 8).R(90, 0, 0).Solid(),
        Cone("mouthpiece", "#B0BEC5", {0, 0, -0.54f}, {0.14f, 0.1f, 0.14f}, 6).R(90, 0, 0),
    };
    int n = 0;
    for (float z : {-0.28f, -0.17f, -0.06f}) {
        d.parts.push_back(
            Cylinder("valve" + std::to_string(++n), "#E53935", {0, 0.1f, z}, {0.07f, 0.14f, 0.07f}, 6));
    }
    return d;
}

// ---- group 9: treasure -------------------------------------------------------------------------

ToyDesign Coin() {
    ToyDesign d = Toy(2005, "金币", "gold coin", "thick gold disc, bright faces, square mark", 0.8f);
    // Faces and marks are repeated on both sides, so the coin looks the same whichever way up it
    // lands. Each layer stands 0.006 above the one beneath: 0.07, 0.076, 0.082.
    d.parts = {
        Cylinder("disc", "#E0A100", {0, 0, 0}, {0.9f, 0.14f, 0.9f}, 16).Solid(),
        Cylinder("faceTop", "#FFC629", {0, 0.07f, 0}, {0.76f, 0.012f, 0.76f}, 16),
        Cylinder("faceBottom", "#FFC629", {0, -0.07f, 0}, {0.76f, 0.012f, 0.76f}, 16),
        Cube("markTop", "#B37400", {0, 0.078f, 0}, {0.2f, 0.008f, 0.2f}),
        Cube("markBottom", "#B37400", {0, -0.078f, 0}, {0.2f, 0.008f, 0.2f}),
    };
    return d;
}

ToyDesign Ingot() {
    ToyDesign d = Toy(2013, "金元宝", "gold ingot", "gold boat with raised ends and a bright dome");
    // The dome rises to 0.31 from the boat's middle, and the mirrored ends are tilted balls sunk
    // into the boat, so the outline curves up at both sides.
    d.parts = {
        Sphere("boat", "#FFB300", {0, -0.06f, 0}, {1.0f, 0.38f, 0.62f}).Solid(),
        Sphere("dome", "#FFD54F", {0, 0.12f, 0}, {0.44f, 0.38f, 0.38f}, 10, 5).Solid(),
    };
    Mirror(d.parts, Sphere("end", "#FFB300", {-0.36f, 0.08f, 0}, {0.34f, 0.3f, 0.5f}, 8, 4).R(0, 0, -28));
    return d;
}

ToyDesign Star() {
    ToyDesign d = Toy(2014, "星星", "star", "plump yellow five-pointed star with a face");
    d.parts = {Cylinder("core", "#FFE45C", {0, 0, 0}, {0.4f, 0.2f, 0.4f}, 10)};
    AddStar(d.parts, "#FFE45C", {0, 0, 0}, 0.26f, {0.34f, 0.36f, 0.2f});
    // The face is on the upper side, 0.001 above the core's top at 0.1, because the quads are
    // turned 90 about x to look up.
    Mirror(d.parts, Quad("eye", "#5A3A1A", {-0.06f, 0.101f, 0.03f}, {0.05f, 0.07f, 1}).R(90, 0, 0));
    // Off centre because a five-pointed star is not symmetric in z: the front tip is at 0.44 and
    // the two back tips at 0.44 * cos 144 = -0.356, whose middle is 0.042.
    d.colliders = {{{0, 0, 0.042f}, {0.8f, 0.2f, 0.76f}}};
    return d;
}

// ---- group 99: special toys a player owns (gold halo) ------------------------------------------

ToyDesign Robot() {
    ToyDesign d = Toy(2305, "小机器人", "robot", "silver head, cyan eyes, blue body, gold halo", 0.85f);
    // Set by the four designs of this group and no other; the contact sheet adds "(special)" to
    // their labels.
    d.halo = true;
    // Mouth and panel are thin plates just outside the front faces, at 0.2 for the head and 0.18
    // for the body. The eyes are unlit, so they glow evenly.
    d.parts = {
        Cube("head", "#B0BEC5", {0, 0.22f, 0}, {0.46f, 0.34f, 0.4f}).Solid(),
        Cube("mouth", "#37474F", {0, 0.14f, 0.203f}, {0.18f, 0.03f, 0.01f}),
        Cylinder("antenna", "#78909C", {0, 0.45f, 0}, {0.03f, 0.12f, 0.03f}, 5),
        Sphere("antennaBall", "#F44336", {0, 0.53f, 0}, {0.08f, 0.08f, 0.08f}, 6, 4),
        Cube("body", "#42A5F5", {0, -0.2f, 0}, {0.5f, 0.42f, 0.36f}).Solid(),
        Cube("panel", "#FFCA28", {0, -0.17f, 0.183f}, {0.2f, 0.14f, 0.01f}),
    };
    Mirror(d.parts,
           Cylinder("eye", "#00E5FF", {-0.1f, 0.25f, 0.205f}, {0.1f, 0.02f, 0.1f}, 8).R(90, 0, 0).Unlit());
    Mirror(d.parts, Cube("arm", "#90A4AE", {-0.31f, -0.18f, 0}, {0.1f, 0.34f, 0.12f}));
    return d;
}

ToyDesign Dinosaur() {
    ToyDesign d =
        Toy(2306, "小恐龙", "dinosaur", "green body and head, orange back spikes, gold halo", 0.85f);
    d.halo = true;
    d.parts = {
        Sphere("body", "#66BB6A", {0, -0.02f, -0.06f}, {0.5f, 0.5f, 0.7f}, 8, 5).Solid(),
        Sphere("head", "#66BB6A", {0, 0.26f, 0.32f}, {0.36f, 0.34f, 0.42f}, 8, 5).Solid(),
        Cone("tail", "#66BB6A", {0, -0.08f, -0.52f}, {0.26f, 0.46f, 0.2f}, 8).R(-100, 0, 0),
    };
    // Pairs of z and height, in that order. Each height is the back's curve at that z plus 0.04:
    // at z = -0.12 the body's top is about 0.226, so the spike is centred at 0.266. Its half
    // height of 0.07 leaves the base 0.03 inside the body.
    const float spikes[][2] = {{0.05f, 0.257f}, {-0.12f, 0.266f}, {-0.29f, 0.209f}};
    int n = 0;
    for (const auto& s : spikes) {
        d.parts.push_back(
            Cone("spike" + std::to_string(++n), "#FF9800", {0, s[1], s[0]}, {0.1f, 0.14f, 0.08f}, 5));
    }
    Mirror(d.parts, Quad("eye", "#212121", {-0.09f, 0.32f, 0.49f}, {0.06f, 0.06f, 1}).R(0, 180, 0));
    Mirror(d.parts, Cube("leg", "#43A047", {-0.14f, -0.28f, 0.02f}, {0.12f, 0.14f, 0.16f}));
    return d;
}

ToyDesign Astronaut() {
    ToyDesign d =
        Toy(2307, "宇航员", "astronaut", "white suit and helmet, dark blue visor, gold halo", 0.85f);
    d.halo = true;
    // The visor is a smaller ball pushed forward, so only its front comes through the helmet: it
    // reaches z = 0.24 where the helmet ends at 0.22. The glint floats just ahead of its curve.
    d.parts = {
        Capsule("suit", "#ECEFF1", {0, -0.18f, 0}, {0.44f, 0.24f, 0.38f}, 8, 2).Solid(),
        Sphere("helmet", "#ECEFF1", {0, 0.22f, 0}, {0.46f, 0.44f, 0.44f}, 8, 6).Solid(),
        Sphere("visor", "#283593", {0, 0.23f, 0.12f}, {0.34f, 0.26f, 0.24f}, 8, 4),
        Quad("glint", "#FFFFFF", {-0.07f, 0.29f, 0.232f}, {0.06f, 0.04f, 1}).R(0, 180, 0),
        Cube("pack", "#B0BEC5", {0, -0.1f, -0.22f}, {0.34f, 0.36f, 0.14f}),
        Cube("badge", "#F44336", {-0.1f, -0.1f, 0.19f}, {0.08f, 0.06f, 0.01f}),
    };
    return d;
}

ToyDesign SnowDoll() {
    ToyDesign d =
        Toy(2308, "冰雪娃娃", "snow doll", "two snowballs, red scarf, ice crown, gold halo", 0.85f);
    d.halo = true;
    // The snowballs overlap between y = 0 and 0.08, and the scarf is wrapped around that joint and
    // hides it.
    d.parts = {
        Sphere("base", "#F4FBFF", {0, -0.2f, 0}, {0.58f, 0.56f, 0.58f}, 8, 5).Solid(),
        Sphere("head", "#F4FBFF", {0, 0.2f, 0}, {0.42f, 0.4f, 0.42f}, 8, 5).Solid(),
        Torus("scarf", "#E53935", {0, 0.03f, 0}, {1, 1, 1}, 0.2f, 0.07f, 8, 3),
        Cone("nose", "#FF7043", {0, 0.19f, 0.25f}, {0.07f, 0.16f, 0.07f}, 5).R(90, 0, 0),
        Cone("crown", "#80DEEA", {0, 0.44f, 0}, {0.08f, 0.16f, 0.08f}, 5),
    };
    Mirror(d.parts, Quad("eye", "#212121", {-0.07f, 0.26f, 0.195f}, {0.045f, 0.045f, 1}).R(0, 180, 0));
    // Written for the left side: the turn of 18 about z leans it outwards, and Mirror reverses the
    // turn for the right one.
    Mirror(d.parts, Cone("crownSide", "#80DEEA", {-0.09f, 0.42f, 0}, {0.07f, 0.13f, 0.07f}, 5).R(0, 0, 18));
    return d;
}

}  // namespace

// A new design function has no effect until it is called here. The list holds 52 designs: ids 1001
// to 1032, 2001 to 2016 and 2305 to 2308.
std::vector<ToyDesign> ToyCatalog() {
    std::vector<ToyDesign> all = {
        Apple(),     Orange(),     Watermelon(), Cherry(),     Donut(),  Cupcake(),  IceCream(),  Lollipop(),
        Football(),  Basketball(), TennisBall(), Rugby(),      Carrot(), Mushroom(), Eggplant(),  Corn(),
        Car(),       Bus(),        Airplane(),   Sailboat(),   Duck(),   Teddy(),    Penguin(),   Pig(),
        Pencil(),    Book(),       Globe(),      AlarmClock(), Drum(),   Bell(),     Maraca(),    Guitar(),
        MagicWand(), IceCube(),    Boomerang(),  Dice(),       Coin(),   Bomb(),     Hourglass(), Magnet(),
        Rocket(),    Train(),      Pinwheel(),   Horn(),       Ingot(),  Star(),     Gift(),      RedPacket(),
        Robot(),     Dinosaur(),   Astronaut(),  SnowDoll(),
    };
    // The ids are unique, so the sorted order is fully determined even though std::sort is not
    // stable. Callers rely on a fixed order: the sheet's cells and the kinds picked for the battle
    // picture both go by position in the list.
    std::sort(all.begin(), all.end(), [](const ToyDesign& a, const ToyDesign& b) { return a.id < b.id; });
    return all;
}

}  // namespace toys
