// SkillEffects: the effects a skill shows on its way: the flying rewards "effect/freeze", "time",
// "goldbig" and "starbig" (screen elements that the battle flies from where the skill fired to the
// clock or a counter), the thrown bomb "effect/bomb" and its blast "effect/explosion".
//
// A flight is a 64-unit screen element; the battle scales it by 1.5 and moves its root, so every
// animation here moves children only: a soft glow behind, the picture (spun, rung or flipped by an
// Animation clip on its z rotation or x scale), and three sparkles that twinkle out of phase. Their
// sprites come from brightlake-skillicons ("effect/<name>_fx", "_glow", "_spark"). Nothing in them
// takes the pointer, so a flight passing over an item button never swallows a tap.
#include <string>
#include <vector>

#include "tools/toys/Scenes.h"

namespace toys {
namespace {

Json Pair(float x, float y) {
    return Json::array({Number(x), Number(y)});
}

// A screen element centred in its parent, `size` canvas units, showing a sprite.
Json Sprite(const std::string& name, const std::string& sprite, float size, float x = 0, float y = 0,
            Json extra = Json::array()) {
    Json rect = Json::object();
    rect["type"] = "RectTransform";
    if (x != 0 || y != 0) {
        rect["anchoredPosition"] = Pair(x, y);
    }
    rect["sizeDelta"] = Pair(size, size);
    Json image = Json::object();
    image["type"] = "Image";
    image["sprite"] = sprite;
    image["raycastTarget"] = false;
    Json components = Json::array({rect, image});
    for (Json& c : extra) {
        components.push_back(std::move(c));
    }
    Json node = Json::object();
    node["name"] = name;
    node["components"] = std::move(components);
    return node;
}

enum class Motion { Spin, Ring, Flip, SpinBack };

struct FlightLook {
    std::string name;
    Motion motion;
    float glowSize;
};

Json FlightClip(Motion motion) {
    Json clip = Json::object();
    clip["name"] = "idle";
    clip["loop"] = true;
    switch (motion) {
        case Motion::Spin:  // A snowflake turning slowly, a quarter turn a second.
            clip["length"] = 4;
            clip["tracks"] = Json::array({TrackJson("art", "rotation", {{0, 0, 0, 0}, {4, 0, 0, -360}})});
            break;
        case Motion::Ring:  // An alarm clock ringing: a fast shake about its centre.
            clip["length"] = Number(0.24f);
            clip["tracks"] = Json::array({TrackJson("art", "rotation",
                                                    {{0, 0, 0, -10},
                                                     {0.06f, 0, 0, 10},
                                                     {0.12f, 0, 0, -10},
                                                     {0.18f, 0, 0, 10},
                                                     {0.24f, 0, 0, -10}})});
            break;
        case Motion::Flip: {
            // A coin turning over once a second: its width follows |cos| of the turn, so it is
            // edge-on only for a moment.
            Keys width;
            const float turn[] = {1, 0.92f, 0.7f, 0.38f, 0.08f, 0.38f, 0.7f, 0.92f, 1};
            for (int i = 0; i < 9; ++i) {
                width.push_back({0.125f * static_cast<float>(i), turn[i], 1, 1});
            }
            clip["length"] = 1;
            clip["tracks"] = Json::array({TrackJson("art", "scale", width)});
            break;
        }
        case Motion::SpinBack:  // A star wheeling the other way, faster.
            clip["length"] = 2;
            clip["tracks"] = Json::array({TrackJson("art", "rotation", {{0, 0, 0, 0}, {2, 0, 0, 360}})});
            break;
    }
    return clip;
}

Json FlightTemplate(const FlightLook& look) {
    const std::string base = "effect/" + look.name;
    Json states = Json::array();
    Json idle = Json::object();
    idle["name"] = "Idle";
    idle["length"] = Number(1.2f);
    idle["loop"] = true;
    Json tracks = Json::array({
        UiTrackJson("glow", "scale", {{0, 0.85f}, {0.6f, 1.15f}, {1.2f, 0.85f}}),
        UiTrackJson("glow", "alpha", {{0, 0.75f}, {0.6f, 1}, {1.2f, 0.75f}}),
        UiTrackJson("spark1", "alpha", {{0, 0}, {0.3f, 1}, {0.6f, 0}, {1.2f, 0}}),
        UiTrackJson("spark1", "scale", {{0, 0.3f}, {0.3f, 1.1f}, {0.6f, 0.3f}, {1.2f, 0.3f}}),
        UiTrackJson("spark2", "alpha", {{0, 0}, {0.4f, 0}, {0.7f, 1}, {1.0f, 0}, {1.2f, 0}}),
        UiTrackJson("spark2", "scale", {{0, 0.3f}, {0.4f, 0.3f}, {0.7f, 1.1f}, {1.0f, 0.3f}, {1.2f, 0.3f}}),
        UiTrackJson("spark3", "alpha", {{0, 1}, {0.25f, 0}, {0.85f, 0}, {1.2f, 1}}),
        UiTrackJson("spark3", "scale", {{0, 1}, {0.25f, 0.3f}, {0.85f, 0.3f}, {1.2f, 1}}),
    });
    if (look.motion != Motion::Flip) {
        // The picture breathes; the coin's width belongs to its flip.
        tracks.push_back(UiTrackJson("art", "scale", {{0, 1}, {0.6f, 1.08f}, {1.2f, 1}}));
    }
    idle["tracks"] = std::move(tracks);
    states.push_back(std::move(idle));

    Json animator = Json::object();
    animator["type"] = "Animator";
    animator["builtIn"] = false;
    animator["unscaledTime"] = false;
    animator["defaultState"] = "Idle";
    animator["states"] = std::move(states);
    Json spin = Json::object();
    spin["type"] = "Animation";
    spin["playAutomatically"] = "idle";
    spin["clips"] = Json::array({FlightClip(look.motion)});
    Json rect = Json::object();
    rect["type"] = "RectTransform";
    rect["sizeDelta"] = Pair(64, 64);

    Json node = Json::object();
    node["name"] = look.name;
    node["components"] = Json::array({rect, animator, spin});
    node["children"] = Json::array({
        Sprite("glow", base + "_glow", look.glowSize),
        Sprite("art", base + "_fx", 64),
        Sprite("spark1", base + "_spark", 24, 30, 24),
        Sprite("spark2", base + "_spark", 20, -30, -14),
        Sprite("spark3", base + "_spark", 16, 12, -32),
    });
    return node;
}

// ---- the bomb: a black ball with a lit fuse. The camera looks straight down, so the fuse leans
// towards the top of the screen, where it shows. The battle adds the body and the Bomb behaviour
// and puts it on its throw layer; the box below is what meets the table.

Json Flicker(const std::string& name, float length, const Keys& scale) {
    Json clip = Json::object();
    clip["name"] = name;
    clip["length"] = Number(length);
    clip["loop"] = true;
    clip["tracks"] = Json::array({TrackJson("", "scale", scale)});
    Json anim = Json::object();
    anim["type"] = "Animation";
    anim["playAutomatically"] = name;
    anim["clips"] = Json::array({clip});
    return anim;
}

Json BombTemplate() {
    // The fuse leans along (0.57, 0.63, 0.53): right, up and towards the top of the screen.
    const Vec3 lean{0.574f, 0.627f, 0.526f};
    auto along = [&](float d) { return Vec3{lean.x * d, lean.y * d, lean.z * d}; };
    std::vector<Part> parts = {
        Sphere("shell", "#455A64", {0, 0, 0}, {0.8f, 0.8f, 0.8f}, 16, 10),
        Sphere("shine", "#ECEFF1", {-0.17f, 0.3f, 0.14f}, {0.16f, 0.06f, 0.11f}, 8, 4).R(0, 35, 0).Unlit(),
        Cylinder("cap", "#90A4AE", along(0.38f), {0.3f, 0.14f, 0.3f}, 12).R(40, 0, -35),
        Cylinder("fuse", "#D9A66A", along(0.56f), {0.07f, 0.26f, 0.07f}, 6).R(40, 0, -35),
    };
    Json children = Json::array();
    for (const Part& p : parts) {
        children.push_back(PartNode(p, ""));
    }
    // The flame at the fuse's end: an orange flare with a yellow heart nearer the camera.
    Json flare = PartNode(Sphere("spark", "#FF8A1F", along(0.72f), {0.28f, 0.28f, 0.28f}, 8, 5).Unlit(), "");
    flare["components"].push_back(
        Flicker("flicker", 0.16f,
                {{0, 0.24f, 0.24f, 0.24f}, {0.08f, 0.36f, 0.36f, 0.36f}, {0.16f, 0.24f, 0.24f, 0.24f}}));
    children.push_back(flare);
    Vec3 heart = along(0.72f);
    heart.y += 0.1f;
    children.push_back(
        PartNode(Sphere("sparkCore", "#FFF59D", heart, {0.14f, 0.14f, 0.14f}, 6, 4).Unlit(), ""));
    return Node("bomb", "", {}, {}, {1, 1, 1},
                Json::array({BoxColliderJson({{0, 0, 0}, {0.76f, 0.76f, 0.76f}})}), children);
}

// ---- the explosion: a white-hot flash, an orange fireball and a shock ring that open to about the
// blast's reach (1.5 units, where it picks the kinds it destroys) and vanish within 0.6 s, while
// fire, sparks, debris and smoke fly out as particle bursts. It lives 3 s where the bomb met the
// table; the flash clip leaves everything at scale 0.

Json Burst(const std::string& name, int count, const std::string& color, const std::string& endColor,
           float speed, float lifetime, float size, float gravity, int seed) {
    Json b = Json::object();
    b["type"] = "ParticleBurst";
    b["count"] = count;
    b["color"] = color;
    b["endColor"] = endColor;
    b["speed"] = Number(speed);
    b["lifetime"] = Number(lifetime);
    b["size"] = Number(size);
    if (gravity != 0) {
        b["gravity"] = Number(gravity);
    }
    b["seed"] = seed;
    return Node(name, "", {0, 0.3f, 0}, {}, {1, 1, 1}, Json::array({b}));
}

Json ExplosionTemplate() {
    Json clip = Json::object();
    clip["name"] = "blast";
    clip["length"] = Number(0.7f);
    clip["tracks"] = Json::array({
        TrackJson("flash", "scale", {{0, 0.3f, 0.3f, 0.3f}, {0.1f, 1.7f, 1.7f, 1.7f}, {0.3f, 0, 0, 0}}),
        TrackJson(
            "fireball", "scale",
            {{0, 0.2f, 0.2f, 0.2f}, {0.14f, 1.5f, 1.5f, 1.5f}, {0.45f, 1.1f, 1.1f, 1.1f}, {0.6f, 0, 0, 0}}),
        TrackJson("ring", "scale", {{0, 0.3f, 1, 0.3f}, {0.45f, 1.9f, 1, 1.9f}, {0.5f, 0, 0, 0}}),
    });
    Json anim = Json::object();
    anim["type"] = "Animation";
    anim["playAutomatically"] = "blast";
    anim["clips"] = Json::array({clip});
    Json children = Json::array({
        PartNode(Torus("ring", "#FFD23C", {0, 0.05f, 0}, {0.3f, 1, 0.3f}, 0.9f, 0.08f, 24, 4).Unlit(), ""),
        PartNode(Sphere("fireball", "#FF8A1F", {0, 0.2f, 0}, {0.2f, 0.2f, 0.2f}, 14, 8).Unlit(), ""),
        PartNode(Sphere("flash", "#FFF8D0", {0, 0.4f, 0}, {0.3f, 0.3f, 0.3f}, 14, 8).Unlit(), ""),
        Burst("smoke", 14, "#8D8D8DCC", "#E0E0E000", 2.2f, 1.6f, 1.0f, 0, 7),
        Burst("fire", 36, "#FFC629", "#FF3B3000", 7, 0.7f, 0.55f, 0, 3),
        Burst("debris", 10, "#5A3A1A", "#5A3A1A00", 6, 0.9f, 0.22f, 15, 11),
        Burst("sparks", 28, "#FFF59D", "#FF8A1F00", 11, 0.45f, 0.18f, 0, 5),
    });
    return Node("explosion", "", {}, {}, {1, 1, 1}, Json::array({anim}), children);
}

}  // namespace

std::vector<OutputFile> SkillEffectFiles() {
    std::vector<OutputFile> files;
    for (const FlightLook& look :
         {FlightLook{"freeze", Motion::Spin, 120}, FlightLook{"time", Motion::Ring, 116},
          FlightLook{"goldbig", Motion::Flip, 116}, FlightLook{"starbig", Motion::SpinBack, 120}}) {
        files.push_back({"effect/" + look.name + ".json", FlightTemplate(look)});
    }
    files.push_back({"effect/bomb.json", BombTemplate()});
    files.push_back({"effect/explosion.json", ExplosionTemplate()});
    return files;
}

}  // namespace toys
