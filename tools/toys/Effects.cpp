// Effects: the slot lock and the skill objects with their clips.
//
// The battle moves a skill object by playing the clip "skill/<skill>" on the object of its first
// collider, and pulls toys in chains towards the children "1" and "2" of that object. So every
// skill template is a root (placed by the battle) with one child that carries the trigger box,
// the meshes and the two anchors; the clip moves that child relative to the root.
#include <array>
#include <cmath>

#include "tools/toys/Scenes.h"

namespace toys {
namespace {

Json Clip(const std::string& name, float lengthSec, Json tracks, bool loop = false) {
    Json clip = Json::object();
    clip["name"] = name;
    clip["length"] = Number(lengthSec);
    if (loop) {
        clip["loop"] = true;
    }
    clip["tracks"] = std::move(tracks);
    return clip;
}

// A looping clip that plays by itself on an object of the template (a flame's flicker).
Json IdleAnimation(Json clip) {
    Json anim = Json::object();
    anim["type"] = "Animation";
    anim["playAutomatically"] = clip["name"];
    anim["clips"] = Json::array({std::move(clip)});
    return anim;
}

struct SkillObject {
    int toyId;
    int skill;         // The clip "skill/<skill>" that moves it.
    std::string body;  // Name of the child that carries the collider.
    Vec3 start;        // The clip's first position, so nothing jumps before it plays.
    Box3 trigger;      // Where it finds toys, in the body's frame.
    Vec3 anchor1, anchor2;
    std::vector<Part> parts;
    std::vector<Json> extraChildren;  // Animated decorations.
};

Json SkillTemplate(const SkillObject& s) {
    Json body = Json::object();
    body["type"] = "Rigidbody";
    body["useGravity"] = false;
    body["constraints"] = "FreezeAll";  // The clip moves it; physics only reports what it touches.
    Json anim = Json::object();
    anim["type"] = "Animation";
    anim["clips"] = Json::array({"skill/" + std::to_string(s.skill)});
    Json children = Json::array();
    for (const Part& p : s.parts) {
        children.push_back(PartNode(p, ""));
    }
    for (const Json& extra : s.extraChildren) {
        children.push_back(extra);
    }
    children.push_back(Node("1", "", s.anchor1));
    children.push_back(Node("2", "", s.anchor2));
    Json bodyNode = Node(s.body, "", s.start, {}, {1, 1, 1},
                         Json::array({BoxColliderJson(s.trigger, true), body, anim}), children);
    return Node(std::to_string(s.toyId), "", {}, {}, {1, 1, 1}, Json::array(), Json::array({bodyNode}));
}

// ---- the magnet (skill 7): drops over its spot, hovers while the nearest kinds fly to its poles,
// then rises away.

SkillObject MagnetObject() {
    SkillObject s;
    s.toyId = 2008;
    s.skill = 7;
    s.body = "magnet";
    s.start = {0, 7, 0};
    s.trigger = {{0, -0.6f, 0}, {1.6f, 2.0f, 1.8f}};
    s.anchor1 = {-0.5f, 0, -0.95f};
    s.anchor2 = {0.5f, 0, -0.95f};
    s.parts = {
        Cube("bridge", "#E53935", {0, 0, 0.55f}, {1.0f, 0.4f, 0.4f}),
        Cube("legL", "#E53935", {-0.5f, 0, -0.05f}, {0.4f, 0.4f, 1.1f}),
        Cube("legR", "#E53935", {0.5f, 0, -0.05f}, {0.4f, 0.4f, 1.1f}),
        Cylinder("cornerL", "#E53935", {-0.5f, 0, 0.55f}, {0.4f, 0.4f, 0.4f}, 12),
        Cylinder("cornerR", "#E53935", {0.5f, 0, 0.55f}, {0.4f, 0.4f, 0.4f}, 12),
        Cube("poleL", "#CFD8DC", {-0.5f, 0, -0.75f}, {0.41f, 0.41f, 0.3f}),
        Cube("poleR", "#CFD8DC", {0.5f, 0, -0.75f}, {0.41f, 0.41f, 0.3f}),
    };
    // Field lines: a blue ring between the poles that pulses while it pulls.
    Json ring =
        PartNode(Torus("field", "#7FD3FF", {0, 0, -1.0f}, {1, 1, 1}, 0.45f, 0.05f, 16, 4).Unlit(), "");
    ring["components"].push_back(IdleAnimation(Clip(
        "pulse", 0.6f,
        Json::array(
            {TrackJson("", "scale", {{0, 0.6f, 1, 0.6f}, {0.3f, 1.3f, 1, 1.3f}, {0.6f, 0.6f, 1, 0.6f}})}),
        true)));
    s.extraChildren.push_back(ring);
    return s;
}

Json MagnetClip() {
    return Clip("7", 3.0f,
                Json::array({
                    TrackJson("", "position",
                              {{0, 0, 7, 0},
                               {0.5f, 0, 1.6f, 0},
                               {1.0f, 0, 1.4f, 0},
                               {1.5f, 0, 1.6f, 0},
                               {2.0f, 0, 1.4f, 0},
                               {2.5f, 0, 1.6f, 0},
                               {3.0f, 0, 8, 0}}),
                    TrackJson("", "rotation",
                              {{0, 0, 0, 0},
                               {0.5f, 0, 0, 0},
                               {1.0f, 0, -8, 0},
                               {1.5f, 0, 8, 0},
                               {2.0f, 0, -8, 0},
                               {2.5f, 0, 0, 0},
                               {3.0f, 0, 0, 0}}),
                    TrackJson("", "scale",
                              {{0, 0.5f, 0.5f, 0.5f},
                               {0.4f, 1.1f, 1.1f, 1.1f},
                               {0.6f, 1, 1, 1},
                               {2.6f, 1, 1, 1},
                               {3.0f, 0.6f, 0.6f, 0.6f}}),
                }));
}

// ---- the rocket (skill 8): shoots up the table; touched kinds trail behind its tail.

SkillObject RocketObject() {
    SkillObject s;
    s.toyId = 2009;
    s.skill = 8;
    s.body = "rocket";
    s.start = {0, 1.2f, -8};
    s.trigger = {{0, -0.6f, 0}, {1.3f, 3.0f, 2.0f}};
    s.anchor1 = {-0.35f, 0, -1.2f};
    s.anchor2 = {0.35f, 0, -1.2f};
    s.parts = {
        Cylinder("hull", "#ECEFF1", {0, 0, -0.1f}, {0.6f, 1.1f, 0.6f}, 14).R(90, 0, 0),
        Cone("nose", "#E53935", {0, 0, 0.75f}, {0.6f, 0.6f, 0.6f}, 14).R(90, 0, 0),
        Cylinder("window", "#29B6F6", {0, 0.29f, 0.1f}, {0.26f, 0.04f, 0.26f}, 12),
        Cylinder("nozzle", "#78909C", {0, 0, -0.7f}, {0.42f, 0.12f, 0.42f}, 12).R(90, 0, 0),
        Cube("finL", "#E53935", {-0.38f, 0, -0.55f}, {0.22f, 0.05f, 0.4f}),
        Cube("finR", "#E53935", {0.38f, 0, -0.55f}, {0.22f, 0.05f, 0.4f}),
        Cube("finTop", "#E53935", {0, 0.38f, -0.55f}, {0.05f, 0.22f, 0.4f}),
    };
    Json flame =
        PartNode(Cone("flame", "#FFB300", {0, 0, -1.0f}, {0.36f, 0.5f, 0.36f}, 10).R(-90, 0, 0).Unlit(), "");
    flame["components"].push_back(IdleAnimation(Clip(
        "flicker", 0.2f,
        Json::array(
            {TrackJson("", "scale",
                       {{0, 0.36f, 0.5f, 0.36f}, {0.1f, 0.42f, 0.75f, 0.42f}, {0.2f, 0.36f, 0.5f, 0.36f}})}),
        true)));
    s.extraChildren.push_back(flame);
    Json core =
        PartNode(Cone("flameCore", "#FFF59D", {0, 0, -0.9f}, {0.2f, 0.3f, 0.2f}, 8).R(-90, 0, 0).Unlit(), "");
    s.extraChildren.push_back(core);
    return s;
}

Json RocketClip() {
    return Clip("8", 2.2f,
                Json::array({TrackJson("", "position",
                                       {{0, 0, 1.2f, -8},
                                        {0.55f, 0.3f, 1.2f, -4},
                                        {1.1f, -0.3f, 1.2f, 0},
                                        {1.65f, 0.3f, 1.2f, 4},
                                        {2.2f, 0, 1.2f, 8}})}));
}

// ---- the train (skill 9): chugs across the table from left to right, slower, wagons in tow.

SkillObject TrainObject() {
    SkillObject s;
    s.toyId = 2010;
    s.skill = 9;
    s.body = "train";
    s.start = {-8, 0.55f, 0};
    s.trigger = {{-0.4f, -0.2f, 0}, {2.6f, 3.0f, 1.3f}};
    s.anchor1 = {-1.7f, 0, -0.3f};
    s.anchor2 = {-1.7f, 0, 0.3f};
    // The engine faces +x; a yellow wagon behind it.
    s.parts = {
        Cube("chassis", "#37474F", {0.1f, -0.3f, 0}, {1.5f, 0.14f, 0.7f}),
        Cylinder("boiler", "#E53935", {0.35f, 0.02f, 0}, {0.55f, 0.8f, 0.55f}, 12).R(0, 0, 90),
        Cube("cab", "#E53935", {-0.35f, 0.1f, 0}, {0.5f, 0.7f, 0.72f}),
        Cube("cabWindow", "#B3E5FC", {-0.35f, 0.22f, 0}, {0.26f, 0.22f, 0.74f}),
        Cube("roof", "#263238", {-0.35f, 0.48f, 0}, {0.62f, 0.07f, 0.82f}),
        Cylinder("chimney", "#263238", {0.45f, 0.45f, 0}, {0.2f, 0.34f, 0.2f}, 10),
        Cylinder("lamp", "#FFF59D", {0.8f, 0.08f, 0}, {0.16f, 0.05f, 0.16f}, 10).R(0, 0, 90).Unlit(),
        Cube("wagon", "#FFC107", {-1.15f, -0.05f, 0}, {0.8f, 0.42f, 0.68f}),
        Cube("wagonBase", "#37474F", {-1.15f, -0.3f, 0}, {0.86f, 0.12f, 0.7f}),
        Cube("hitch", "#37474F", {-0.68f, -0.3f, 0}, {0.2f, 0.06f, 0.1f}),
    };
    int n = 0;
    for (float x : {0.55f, -0.1f, -0.9f, -1.4f}) {
        for (float z : {-0.37f, 0.37f}) {
            s.parts.push_back(
                Cylinder("wheel" + std::to_string(++n), "#FFCA28", {x, -0.36f, z}, {0.3f, 0.06f, 0.3f}, 10)
                    .R(90, 0, 0));
        }
    }
    Json puff = PartNode(Sphere("smoke", "#ECEFF1", {0.45f, 0.8f, 0}, {0.3f, 0.3f, 0.3f}, 8, 5), "");
    puff["components"].push_back(IdleAnimation(Clip(
        "puff", 0.5f,
        Json::array(
            {TrackJson("", "position", {{0, 0.45f, 0.7f, 0}, {0.5f, 0.2f, 1.1f, 0}}),
             TrackJson("", "scale", {{0, 0.2f, 0.2f, 0.2f}, {0.35f, 0.45f, 0.45f, 0.45f}, {0.5f, 0, 0, 0}})}),
        true)));
    s.extraChildren.push_back(puff);
    return s;
}

Json TrainClip() {
    Keys position;
    // A small bounce every 0.3 s: chug, chug.
    constexpr int kSteps = 12;
    for (int i = 0; i <= kSteps; ++i) {
        const float t = 3.6f * static_cast<float>(i) / kSteps;
        position.push_back({t, -8 + 16 * static_cast<float>(i) / kSteps, (i % 2 == 0) ? 0.55f : 0.62f, 0});
    }
    return Clip("9", 3.6f, Json::array({TrackJson("", "position", position)}));
}

// ---- the whirlwind (skill 14): a spinning funnel that wanders over the table. The pinwheel's art
// crowns it; the gift box's random skill, when it stays a whirlwind, gets its own crown.

std::vector<Part> Funnel(const char* light, const char* dark) {
    std::vector<Part> parts;
    const float radii[] = {0.28f, 0.45f, 0.62f, 0.8f};
    for (int k = 0; k < 4; ++k) {
        parts.push_back(
            Torus("swirl" + std::to_string(k + 1), k % 2 == 0 ? light : dark,
                  {0.04f * static_cast<float>(k % 2 ? 1 : -1), 0.12f + 0.34f * static_cast<float>(k), 0},
                  {1, 1, 1}, radii[k], 0.07f + 0.01f * static_cast<float>(k), 16, 4)
                .R(0, 25.0f * static_cast<float>(k), 6.0f * static_cast<float>(k % 2 ? 1 : -1)));
    }
    return parts;
}

SkillObject WindObject(int toyId) {
    SkillObject s;
    s.toyId = toyId;
    s.skill = 14;
    s.body = "whirlwind";
    s.start = {-1.5f, 0, -2};
    s.trigger = {{0, 0.6f, 0}, {1.9f, 3.2f, 1.9f}};
    s.anchor1 = {-0.7f, 0.5f, 0};
    s.anchor2 = {0.7f, 0.5f, 0};
    if (toyId == 2015) {
        s.parts = Funnel("#FCE4EC", "#F8BBD0");
        s.parts.push_back(Cube("giftBox", "#00BFA5", {0, 1.55f, 0}, {0.6f, 0.46f, 0.6f}));
        s.parts.push_back(Cube("giftLid", "#00A58E", {0, 1.83f, 0}, {0.66f, 0.12f, 0.66f}));
        s.parts.push_back(Cube("giftRibbonX", "#E53935", {0, 1.62f, 0}, {0.68f, 0.62f, 0.12f}));
        s.parts.push_back(Cube("giftRibbonZ", "#E53935", {0, 1.62f, 0}, {0.12f, 0.62f, 0.68f}));
        s.parts.push_back(
            Sphere("giftBowL", "#E53935", {-0.11f, 1.96f, 0}, {0.2f, 0.11f, 0.11f}, 6, 4).R(0, 0, 28));
        s.parts.push_back(
            Sphere("giftBowR", "#E53935", {0.11f, 1.96f, 0}, {0.2f, 0.11f, 0.11f}, 6, 4).R(0, 0, -28));
    } else {
        s.parts = Funnel("#E1F5FE", "#B3E5FC");
        const char* colors[] = {"#F44336", "#FFEB3B", "#2196F3", "#4CAF50"};
        for (int k = 0; k < 4; ++k) {
            const float phi = 90.0f * static_cast<float>(k) * 3.14159265f / 180.0f;
            s.parts.push_back(
                Cylinder("blade" + std::to_string(k + 1), colors[k],
                         {0.3f * std::cos(phi), 1.55f + 0.01f * static_cast<float>(k), 0.3f * std::sin(phi)},
                         {0.75f, 0.04f, 0.75f}, 3)
                    .R(0, -(90.0f * static_cast<float>(k) + 35), 0));
        }
        s.parts.push_back(Sphere("pin", "#FFFFFF", {0, 1.6f, 0}, {0.16f, 0.12f, 0.16f}, 8, 4));
    }
    return s;
}

Json WindClip() {
    return Clip("14", 4.0f,
                Json::array({
                    TrackJson("", "position",
                              {{0, -1.5f, 0, -2},
                               {0.8f, -2.0f, 0, 1.5f},
                               {1.6f, 0.5f, 0, 3.0f},
                               {2.4f, 2.0f, 0, 0.5f},
                               {3.2f, 0.5f, 0, -2.2f},
                               {4.0f, -1.0f, 0, 0}}),
                    TrackJson("", "rotation", {{0, 0, 0, 0}, {4.0f, 0, 1440, 0}}),
                    TrackJson("", "scale", {{0, 0, 0, 0}, {0.4f, 1, 1, 1}, {3.6f, 1, 1, 1}, {4.0f, 0, 0, 0}}),
                }));
}

// ---- the slot lock --------------------------------------------------------------------------------
// The battle screen squashes it flat (scale z = 0) and tilts it towards the camera, so it is drawn as
// an unlit picture in its x-y plane, built from pieces that never overlap: flattened, overlapping
// faces would fight over the same depth.

Json Lock() {
    constexpr const char* kGold = "#FFC629";
    constexpr const char* kOutline = "#B37400";
    constexpr const char* kSteel = "#B0BEC5";
    constexpr const char* kHole = "#5A3A1A";
    constexpr float d = 0.12f;  // Depth, before the screen flattens it.
    std::vector<Part> parts = {
        // Body 0.56 x 0.42 with a 0.04 outline, keyhole slot in the middle.
        Cube("bodyLeft", kGold, {-0.155f, -0.1f, 0}, {0.21f, 0.34f, d}),
        Cube("bodyRight", kGold, {0.155f, -0.1f, 0}, {0.21f, 0.34f, d}),
        Cube("bodyTop", kGold, {0, 0.035f, 0}, {0.1f, 0.07f, d}),
        Cube("bodyBottom", kGold, {0, -0.22f, 0}, {0.1f, 0.1f, d}),
        Cube("keyhole", kHole, {0, -0.085f, 0}, {0.1f, 0.17f, d}),
        Cube("rimTop", kOutline, {0, 0.09f, 0}, {0.56f, 0.04f, d}),
        Cube("rimBottom", kOutline, {0, -0.29f, 0}, {0.56f, 0.04f, d}),
        Cube("rimLeft", kOutline, {-0.26f, -0.1f, 0}, {0.04f, 0.34f, d}),
        Cube("rimRight", kOutline, {0.26f, -0.1f, 0}, {0.04f, 0.34f, d}),
        // Shackle: two posts and a bar above the body.
        Cube("shackleLeft", kSteel, {-0.15f, 0.22f, 0}, {0.08f, 0.22f, d * 0.8f}),
        Cube("shackleRight", kSteel, {0.15f, 0.22f, 0}, {0.08f, 0.22f, d * 0.8f}),
        Cube("shackleTop", kSteel, {0, 0.365f, 0}, {0.38f, 0.07f, d * 0.8f}),
    };
    Json children = Json::array();
    for (Part& p : parts) {
        p.unlit = true;
        children.push_back(PartNode(p, "SceneObj"));
    }
    // The collider sits on a child, so a pick resolves to its parent: the lock itself.
    Json body = Node("lockbody", "SceneObj", {}, {}, {1, 1, 1},
                     Json::array({BoxColliderJson({{0, 0.04f, 0}, {0.6f, 0.8f, 0.2f}})}), children);
    return Node("lock", "SceneObj", {}, {}, {1, 1, 1}, Json::array(), Json::array({body}));
}

// The glow behind a toy that the unlock window shows: a warm disc with a white heart and eight
// rays, unlit in its x-y plane and facing -z (towards the window's camera). The window scales it
// by 4, so at scale 1 it is about 0.4 units across. The layers step towards the camera
// so that no two faces share a depth.
Json LightBg() {
    std::vector<Part> parts;
    for (int k = 0; k < 8; ++k) {
        const float a = 45.0f * static_cast<float>(k);
        const float rad = a * 3.14159265f / 180.0f;
        const float len = (k % 2 == 0) ? 0.09f : 0.06f;
        const float r = 0.115f + len / 2;
        parts.push_back(Cube("ray" + std::to_string(k + 1), k % 2 == 0 ? "#FFE45C" : "#FFF3B0",
                             {r * std::cos(rad), r * std::sin(rad), 0.02f}, {len, 0.03f, 0.01f})
                            .R(0, 0, a));
    }
    parts.push_back(Cylinder("halo", "#FFD23C", {0, 0, 0}, {0.24f, 0.01f, 0.24f}, 24).R(-90, 0, 0));
    parts.push_back(Cylinder("heart", "#FFF8E1", {0, 0, -0.02f}, {0.17f, 0.01f, 0.17f}, 24).R(-90, 0, 0));
    Json children = Json::array();
    for (Part& p : parts) {
        p.unlit = true;
        children.push_back(PartNode(p, "UI"));
    }
    return Node("lightBg", "UI", {}, {}, {1, 1, 1}, Json::array(), children);
}

// The beam that rises over a toy room decoration as its level is bought: a column of yellow light
// out of a ring of cloud puffs, rising and fading within 1.2 s (the game destroys it after).
Json BeamUpCloudYellow() {
    Json children = Json::array();
    children.push_back(PartNode(Cylinder("beam", "#FFE45C", {0, 2.5f, 0}, {0.9f, 5, 0.9f}, 16).Unlit(), ""));
    children.push_back(
        PartNode(Cylinder("core", "#FFF8E1", {0, 2.5f, 0}, {0.45f, 5.02f, 0.45f}, 12).Unlit(), ""));
    for (int k = 0; k < 8; ++k) {
        const float a = 45.0f * static_cast<float>(k) * 3.14159265f / 180.0f;
        const float s = (k % 2 == 0) ? 0.55f : 0.42f;
        children.push_back(
            PartNode(Sphere("cloud" + std::to_string(k + 1), k % 2 == 0 ? "#FFF3B0" : "#FFFFFF",
                            {0.65f * std::cos(a), 0.2f, 0.65f * std::sin(a)}, {s, s * 0.7f, s}, 10, 5)
                         .Unlit(),
                     ""));
    }
    Json tracks = Json::array();
    tracks.push_back(
        TrackJson("beam", "scale", {{0, 0.2f, 0, 0.2f}, {0.3f, 0.9f, 5, 0.9f}, {1.2f, 0, 5, 0}}));
    tracks.push_back(
        TrackJson("core", "scale", {{0, 0.1f, 0, 0.1f}, {0.3f, 0.45f, 5.02f, 0.45f}, {1.2f, 0, 5.02f, 0}}));
    Json clip = Json::object();
    clip["name"] = "beamup";
    clip["length"] = 1.2;
    clip["tracks"] = tracks;
    Json anim = Json::object();
    anim["type"] = "Animation";
    anim["clips"] = Json::array({clip});
    anim["playAutomatically"] = "beamup";
    return Node("BeamUpCloudYellow", "", {}, {}, {1, 1, 1}, Json::array({anim}), children);
}

}  // namespace

std::vector<OutputFile> EffectFiles() {
    std::vector<OutputFile> files;
    files.push_back({"effect/lock.json", Lock()});
    files.push_back({"effect/lightBg.json", LightBg()});
    files.push_back({"effect/BeamUpCloudYellow.json", BeamUpCloudYellow()});
    for (const SkillObject& s :
         {MagnetObject(), RocketObject(), TrainObject(), WindObject(2011), WindObject(2015)}) {
        files.push_back({"skill/" + std::to_string(s.toyId) + ".json", SkillTemplate(s)});
    }
    files.push_back({"skill/7.json", MagnetClip()});
    files.push_back({"skill/8.json", RocketClip()});
    files.push_back({"skill/9.json", TrainClip()});
    files.push_back({"skill/14.json", WindClip()});
    for (OutputFile& f : SkillEffectFiles()) {
        files.push_back(std::move(f));
    }
    return files;
}

}  // namespace toys
