// Scenes: the battle scene and the empty scenes.
//
// The screen is portrait: at orthographic size 7 the camera sees z from -7 to 7 and x about
// +-3.9 (+-3.65 on a 2:1 phone at size 7.3), so the table and tray stay within x +-3.6. From the top
// of the screen: the head-up bar over the sky (z > 5.3), the play area inside its rim, the slot
// tray, then the item buttons over the table's lower edge.
#include "tools/toys/Scenes.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace toys {
namespace {

constexpr const char* kWood = "#F3D9A4";
constexpr const char* kRim = "#C9975B";
constexpr const char* kTray = "#B98347";
constexpr const char* kSlotPad = "#FBE9C4";
constexpr const char* kSky = "#7FD3FF";

constexpr float kRimThickness = 0.3f;
constexpr float kRimHeight = 0.6f;   // What one sees.
constexpr float kWallHeight = 8.0f;  // What a thrown toy meets.
// The wall by the slots stays below a toy that a skill throws back from a slot (the battle lifts
// it 1 above its slot and sends it towards the table), so that it clears the wall instead of
// starting inside it and being pushed out on the wrong side.
constexpr float kSlotWallHeight = kSlotY + 0.3f;
constexpr float kTableEdgeZ = -5.3f;  // The board runs on under the tray.
constexpr float kTableTopEdgeZ = kPlayTopZ + kRimThickness;
constexpr float kTableHalfWidth = kPlayHalfWidth + kRimThickness;

Json Empty(const std::string& name, Vec3 pos) {
    return Node(name, "", pos);
}

Json CameraNode() {
    Json camera = Json::object();
    camera["type"] = "Camera";
    camera["orthographic"] = true;
    camera["orthographicSize"] = 7;  // The battle screen sets 7 to 7.3 by the screen's aspect.
    camera["near"] = 1;
    camera["far"] = 60;
    camera["clearFlags"] = "SolidColor";
    camera["backgroundColor"] = kSky;
    Json node = Node("Main Camera", "", {0, 30, 0}, {90, 0, 0}, {1, 1, 1}, Json::array({camera}));
    Json tagged = Json::object();
    for (const auto& [key, value] : node.items()) {
        tagged[key] = value;
        if (key == "name") {
            tagged["tag"] = "MainCamera";
        }
    }
    return tagged;
}

Json LightNode() {
    // Travels right and down the screen: the key light comes from the top left, as the UI's
    // shadows fall.
    Json light = Json::object();
    light["type"] = "Light";
    light["color"] = "#FFF8EC";
    light["intensity"] = 0.6;
    return Node("Directional Light", "", {0, 20, 0}, {70, 135, 0}, {1, 1, 1}, Json::array({light}));
}

// A visible rim board with a tall invisible wall above it, on the default layer so that touches
// (which look for "Ground") and picks (which look for "SceneObj") pass through it.
Json Wall(const std::string& name, Vec3 centre, Vec3 size, float wallHeight = kWallHeight) {
    const Vec3 pos{centre.x, kRimHeight / 2, centre.z};
    const Vec3 scale{size.x, kRimHeight, size.z};
    Part board = RoundedCube(name, kRim, pos, scale, 0.12f);
    // Collider in the board's own units: from the table top up to wallHeight.
    const Box3 wall{{0, (wallHeight / 2 - kRimHeight / 2) / kRimHeight, 0}, {1, wallHeight / kRimHeight, 1}};
    return Node(name, "", pos, {}, scale, Json::array({MeshRendererJson(board), BoxColliderJson(wall)}));
}

Json Ground() {
    const Vec3 scale{2 * kTableHalfWidth, 0.5f, kTableTopEdgeZ - kTableEdgeZ};
    const Vec3 pos{0, -0.25f, (kTableTopEdgeZ + kTableEdgeZ) / 2};
    Part top = Cube("ground", kWood, pos, scale);
    return Node("ground", "Ground", pos, {}, scale,
                Json::array({MeshRendererJson(top), BoxColliderJson({{0, 0, 0}, {1, 1, 1}})}));
}

Json Tray() {
    Json children = Json::array();
    Part base =
        RoundedCube("trayBase", kTray, {0, 0.12f, kSlotZ}, {2 * kSlotHalfSpan + 1.1f, 0.24f, 1.2f}, 0.2f);
    children.push_back(PartNode(base, ""));
    for (int i = 0; i < 7; ++i) {
        const float x = -kSlotHalfSpan + static_cast<float>(i) * kSlotHalfSpan / 3;
        children.push_back(PartNode(Cylinder("slot" + std::to_string(i + 1), kSlotPad, {x, 0.245f, kSlotZ},
                                             {0.88f, 0.02f, 0.88f}, 16),
                                    ""));
    }
    return Node("tray", "", {}, {}, {1, 1, 1}, Json::array(), children);
}

// Twelve marks for the tutorial's first level (four kinds, three of each). The battle puts copy i
// of kind k on mark 3k + i (marks by name), so the grid mixes kinds: row (k + i) mod 4, column i.
Json Stage1() {
    Json marks = Json::array();
    std::array<Json, 12> byName;
    for (int k = 0; k < 4; ++k) {
        for (int i = 0; i < 3; ++i) {
            const int row = (k + i) % 4;
            const float stagger = (row % 2 == 0) ? -0.3f : 0.3f;
            const float x = -2.0f + 2.0f * static_cast<float>(i) + stagger;
            const float z = 2.55f - 1.7f * static_cast<float>(row);
            const int mark = 3 * k + i;
            char name[8];
            std::snprintf(name, sizeof name, "%02d", mark);
            byName[static_cast<size_t>(mark)] = Empty(name, {x, 0, z});
        }
    }
    for (Json& m : byName) {
        marks.push_back(std::move(m));
    }
    return Node("stage1", "", {0, 0, kPlayCentreZ}, {}, {1, 1, 1}, Json::array(), marks);
}

// The deal animation: two gold rings open out over the spawn point and a burst of sparks flies
// off, while the battle waits its 1.1 s before the toys drop. Hidden until the battle plays it.
Json BirthAni() {
    Json children = Json::array();
    children.push_back(
        PartNode(Torus("ringOuter", "#FFE45C", {}, {0, 0, 0}, 0.45f, 0.06f, 20, 4).Unlit(), ""));
    children.push_back(
        PartNode(Torus("ringInner", "#FFFFFF", {}, {0, 0, 0}, 0.3f, 0.05f, 16, 4).Unlit(), ""));
    Json tracks = Json::array();
    tracks.push_back(
        TrackJson("ringOuter", "scale", {{0, 0, 0, 0}, {0.45f, 3, 1, 3}, {1.0f, 4, 1, 4}, {1.35f, 0, 0, 0}}));
    tracks.push_back(TrackJson("ringOuter", "rotation", {{0, 0, 0, 0}, {1.35f, 0, 360, 0}}));
    tracks.push_back(
        TrackJson("ringInner", "scale",
                  {{0, 0, 0, 0}, {0.2f, 0, 0, 0}, {0.6f, 3, 1, 3}, {1.1f, 4.5f, 1, 4.5f}, {1.3f, 0, 0, 0}}));
    tracks.push_back(TrackJson("ringInner", "rotation", {{0, 0, 0, 0}, {1.3f, 0, -540, 0}}));
    const char* sparkColors[] = {"#FFE45C", "#FF4FD8", "#7FD3FF", "#7ED957", "#FFA31A", "#FFFFFF"};
    for (int k = 0; k < 6; ++k) {
        const float a = 60.0f * static_cast<float>(k) * 3.14159265f / 180.0f;
        const std::string name = "spark" + std::to_string(k + 1);
        children.push_back(PartNode(Sphere(name, sparkColors[k], {}, {0, 0, 0}, 6, 4).Unlit(), ""));
        const float x = 2.6f * std::cos(a);
        const float z = 2.6f * std::sin(a);
        tracks.push_back(TrackJson(name, "position", {{0, 0, 0, 0}, {0.25f, 0, 0, 0}, {1.1f, x, 0.3f, z}}));
        tracks.push_back(TrackJson(
            name, "scale",
            {{0, 0, 0, 0}, {0.25f, 0.35f, 0.35f, 0.35f}, {0.8f, 0.3f, 0.3f, 0.3f}, {1.1f, 0, 0, 0}}));
    }
    Json clip = Json::object();
    clip["name"] = "birthani";
    clip["length"] = 1.4;
    clip["tracks"] = tracks;
    Json anim = Json::object();
    anim["type"] = "Animation";
    anim["clips"] = Json::array({clip});
    anim["playAutomatically"] = "birthani";
    Json node = Node("birthani", "", {0, 3, kPlayCentreZ}, {}, {1, 1, 1}, Json::array({anim}), children);
    node["active"] = false;
    return node;
}

Json Battle() {
    Json children = Json::array();
    children.push_back(Ground());
    const float sideZ = (kTableTopEdgeZ + kPlayBottomZ - kRimThickness) / 2;
    const float sideLength = kTableTopEdgeZ - (kPlayBottomZ - kRimThickness);
    children.push_back(
        Wall("rimLeft", {-kPlayHalfWidth - kRimThickness / 2, 0, sideZ}, {kRimThickness, 0, sideLength}));
    children.push_back(
        Wall("rimRight", {kPlayHalfWidth + kRimThickness / 2, 0, sideZ}, {kRimThickness, 0, sideLength}));
    children.push_back(
        Wall("rimTop", {0, 0, kPlayTopZ + kRimThickness / 2}, {2 * kPlayHalfWidth, 0, kRimThickness}));
    children.push_back(Wall("rimBottom", {0, 0, kPlayBottomZ - kRimThickness / 2},
                            {2 * kPlayHalfWidth, 0, kRimThickness}, kSlotWallHeight));
    children.push_back(Tray());
    children.push_back(Empty("start", {-kSlotHalfSpan, kSlotY, kSlotZ}));
    children.push_back(Empty("end", {kSlotHalfSpan, kSlotY, kSlotZ}));
    // The slot row's node sits under one at the tray: the loss animation lifts it towards its
    // parent's x and z, so the row rises in place.
    children.push_back(Node("slotRow", "", {0, kSlotY, kSlotZ}, {}, {1, 1, 1}, Json::array(),
                            Json::array({Empty("restore", {})})));
    children.push_back(Empty("birth", {0, 4.5f, kPlayCentreZ}));
    // The drag area: the play area and the tray, so that a toy dragged down is released into
    // the slots (the battle screen sends releases within 120 px above its bottom edge there).
    children.push_back(Empty("saferect1", {-kPlayHalfWidth + 0.2f, 0.5f, kPlayTopZ - 0.2f}));
    children.push_back(Empty("saferect2", {kPlayHalfWidth - 0.2f, 0.5f, kSlotZ - 0.6f}));
    children.push_back(Empty("skillRoot", {0, 0, kPlayCentreZ}));
    children.push_back(Stage1());
    children.push_back(BirthAni());
    return Node("battle", "", {}, {}, {1, 1, 1}, Json::array(), children);
}

Json Scene(const std::string& name, Json roots) {
    Json scene = Json::object();
    scene["name"] = name;
    scene["children"] = std::move(roots);
    return scene;
}

}  // namespace

std::vector<OutputFile> SceneFiles() {
    std::vector<OutputFile> files;
    files.push_back(
        {"scenes/battle.json", Scene("battle", Json::array({CameraNode(), LightNode(), Battle()}))});
    // The menu scenes hold no toys; their scripts sit on plain objects of their own name.
    const auto script = [](const char* type) {
        Json node = Json::object();
        node["name"] = type;
        node["components"] = Json::array({Json{{"type", type}}});
        return node;
    };
    files.push_back({"scenes/loading.json",
                     Scene("loading", Json::array({CameraNode(), LightNode(), script("LoadingController"),
                                                   script("LoginManager")}))});
    files.push_back({"scenes/main.json",
                     Scene("main", Json::array({CameraNode(), LightNode(), script("MainSceneAdapter")}))});
    // The toy room's camera hangs on its home mount; the room's corners lend it their close-up
    // mounts in turn.
    Json roomCamera = CameraNode();
    Json& cam = roomCamera["components"][0];
    cam["orthographic"] = false;
    cam["fieldOfView"] = 50;
    cam["near"] = 0.3;
    cam["far"] = 80;
    cam["backgroundColor"] = "#FFE9C7";
    roomCamera.erase("transform");
    Json cameraRoot = Node("cameraRoot", "", {0, 9.5f, -11.5f}, {34, 0, 0}, {1, 1, 1}, Json::array(),
                           Json::array({roomCamera}));
    Json light = LightNode();
    light["components"][0]["intensity"] = 0.9;
    // From behind the camera and above, so the room's walls and the corners' fronts are lit.
    light["transform"]["rotation"] = Json::array({50, 20, 0});
    files.push_back({"scenes/toyroom.json",
                     Scene("toyroom", Json::array({ToyRoomScene(Json::array({cameraRoot, light}))}))});
    return files;
}

}  // namespace toys
