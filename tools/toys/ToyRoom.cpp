// ToyRoom: the toy room scene, one corner per miracle type.
//
// The camera looks into a warm playroom from the front and above. Each corner stands on a round
// podium with the miracle's own toy on a pillar in the middle; every level adds one decoration (a
// toy of the catalogue) on a ring around it, so a corner fills up as it is upgraded. Child 0 of a
// corner's toyRoot is the podium itself (shown from level 0 on); child k is level k's decoration.
// Each corner also has the label's anchor (focusPoint), a close-up camera mount (cameraParent) and
// a padlock over the pillar (unlock) that the game shows while the miracle is locked.
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "game/gamedata/Configs.h"
#include "tools/toys/Scenes.h"
#include "tools/toys/Toys.h"

namespace toys {
namespace {

constexpr float kPi = 3.14159265f;

struct Corner {
    int type;  // Miracle type.
    Vec3 pos;
    const char* podium;
    const char* rim;
    std::vector<int> decorations;  // Toy ids, one per level; the first levels first.
};

// Toys grouped to fit each miracle: clocks and school things by the hourglass, vehicles and balls
// by the coin, soft toys and sweets by the star, garden things by the magnet.
std::vector<Corner> Corners() {
    return {
        {101,
         {-1.9f, 0, 2.2f},
         "#8FD3FF",
         "#2F6FC0",
         {1028, 1025, 1026, 1027, 1029, 1030, 1031, 1032, 1011, 1012}},
        {102,
         {1.9f, 0, 2.2f},
         "#FFD23C",
         "#B37400",
         {1017, 1018, 1019, 1020, 1009, 1010, 1001, 1003, 1002, 1004}},
        {103,
         {-1.9f, 0, -1.4f},
         "#FFB8E3",
         "#B23A8C",
         {1021, 1022, 1023, 1024, 1005, 1006, 1007, 1008, 1016, 1014}},
        {104,
         {1.9f, 0, -1.4f},
         "#A8E89A",
         "#3FAE2A",
         {1013, 1015, 1014, 1016, 1010, 1009, 1024, 1023, 1022, 1021}},
    };
}

const ToyDesign* FindDesign(const std::vector<ToyDesign>& designs, int id) {
    for (const ToyDesign& d : designs) {
        if (d.id == id) {
            return &d;
        }
    }
    return nullptr;
}

// A toy of the catalogue as still decoration: its meshes only (no body, no colliders).
Json Still(const std::vector<ToyDesign>& designs, int id, const std::string& name, Vec3 pos, float scale,
           float yaw) {
    Json meshes = Json::array();
    if (const ToyDesign* d = FindDesign(designs, id)) {
        for (const Part& p : Build(*d).parts) {
            meshes.push_back(PartNode(p, ""));
        }
    }
    return Node(name, "", pos, {0, yaw, 0}, {scale, scale, scale}, Json::array(), meshes);
}

Json Padlock() {
    std::vector<Part> parts = {
        RoundedCube("body", "#FFC629", {0, -0.12f, 0}, {0.62f, 0.5f, 0.22f}, 0.08f),
        Cube("keyhole", "#5A3A1A", {0, -0.14f, -0.12f}, {0.09f, 0.2f, 0.02f}),
        Cube("postLeft", "#B0BEC5", {-0.19f, 0.25f, 0}, {0.09f, 0.28f, 0.09f}),
        Cube("postRight", "#B0BEC5", {0.19f, 0.25f, 0}, {0.09f, 0.28f, 0.09f}),
        Cube("bar", "#B0BEC5", {0, 0.41f, 0}, {0.47f, 0.09f, 0.09f}),
    };
    Json children = Json::array();
    for (Part& p : parts) {
        children.push_back(PartNode(p.Unlit(), ""));
    }
    Json node = Node("unlock", "", {0, 2.1f, -0.2f}, {}, {0.8f, 0.8f, 0.8f}, Json::array(), children);
    node["active"] = false;
    return node;
}

Json CornerNode(const std::vector<ToyDesign>& designs, const Corner& c, int highestLevel, int miracleToy,
                int index) {
    Json levels = Json::array();
    // Level 0: the podium, its rim and the pillar with the miracle's toy.
    Json base = Json::array();
    base.push_back(PartNode(Cylinder("podium", c.podium, {0, 0.15f, 0}, {2.0f, 0.3f, 2.0f}, 28), ""));
    base.push_back(PartNode(Torus("rim", c.rim, {0, 0.3f, 0}, {1, 1, 1}, 1.0f, 0.05f, 28, 4), ""));
    base.push_back(PartNode(Cylinder("pillar", "#FFF4DE", {0, 0.55f, 0}, {0.7f, 0.5f, 0.7f}, 16), ""));
    base.push_back(Still(designs, miracleToy, "emblem", {0, 1.2f, 0}, 1.0f, 200));
    levels.push_back(Node("0", "", {}, {}, {1, 1, 1}, Json::array(), base));
    for (int level = 1; level <= highestLevel; ++level) {
        const int id = c.decorations[static_cast<size_t>(level - 1) % c.decorations.size()];
        // Round the ring from the front, alternating sides, so early levels face the camera.
        const int k = level - 1;
        const float step = 360.0f / static_cast<float>(std::max(highestLevel, 1));
        const float angle = (k % 2 == 0 ? 1.0f : -1.0f) * step * static_cast<float>((k + 1) / 2) - 90.0f;
        const float rad = angle * kPi / 180.0f;
        const Vec3 at{0.7f * std::cos(rad), 0.55f, 0.7f * std::sin(rad)};
        levels.push_back(Still(designs, id, std::to_string(level), at, 0.45f, 180.0f - angle - 90.0f));
    }
    Json part = Json::object();
    part["type"] = "ToyRoomPartsAdapter";
    part["id"] = c.type;
    Json children = Json::array();
    children.push_back(Node("toyRoot", "", {}, {}, {1, 1, 1}, Json::array(), levels));
    // The label stands in front of the podium, so that it hides none of the corner.
    children.push_back(Node("focusPoint", "", {0, 0, -1.45f}));
    // The close-up looks down past the corner, so that it stands above the upgrade window.
    children.push_back(Node("cameraParent", "", {0, 4.6f, -4.2f}, {47, 0, 0}));
    children.push_back(Padlock());
    return Node("part" + std::to_string(index), "", c.pos, {}, {1, 1, 1}, Json::array({part}), children);
}

Json RoomShell() {
    Json parts = Json::array();
    parts.push_back(PartNode(RoundedCube("floor", "#F3D9A4", {0, -0.25f, -2.0f}, {11, 0.5f, 15}, 0.2f), ""));
    parts.push_back(PartNode(Cylinder("rug", "#FFE9F7", {0, 0.01f, 0.2f}, {6.2f, 0.02f, 6.2f}, 32), ""));
    parts.push_back(PartNode(Cylinder("rugInner", "#FFD9EE", {0, 0.02f, 0.2f}, {4.4f, 0.02f, 4.4f}, 32), ""));
    parts.push_back(PartNode(Cube("backWall", "#FFF1D6", {0, 3, 5.5f}, {11, 6.5f, 0.3f}), ""));
    parts.push_back(PartNode(Cube("skirting", "#C9975B", {0, 0.25f, 5.3f}, {11, 0.5f, 0.12f}), ""));
    parts.push_back(PartNode(Cube("leftWall", "#FFE7C2", {-5.5f, 3, -2.0f}, {0.3f, 6.5f, 15}), ""));
    parts.push_back(PartNode(Cube("rightWall", "#FFE7C2", {5.5f, 3, -2.0f}, {0.3f, 6.5f, 15}), ""));
    // A window with the sky, its frame and a shelf beneath.
    parts.push_back(PartNode(Cube("windowFrame", "#FFFFFF", {0, 3.6f, 5.32f}, {3.4f, 2.4f, 0.06f}), ""));
    parts.push_back(
        PartNode(Cube("windowSky", "#7FD3FF", {0, 3.6f, 5.28f}, {3.0f, 2.0f, 0.04f}).Unlit(), ""));
    parts.push_back(PartNode(Cube("windowBar", "#FFFFFF", {0, 3.6f, 5.25f}, {0.12f, 2.0f, 0.04f}), ""));
    parts.push_back(
        PartNode(Sphere("sun", "#FFE45C", {0.8f, 4.1f, 5.24f}, {0.5f, 0.5f, 0.05f}, 12, 6).Unlit(), ""));
    parts.push_back(
        PartNode(RoundedCube("shelf", "#C9975B", {-3.6f, 2.2f, 5.1f}, {2.2f, 0.15f, 0.6f}, 0.05f), ""));
    parts.push_back(
        PartNode(RoundedCube("shelf2", "#C9975B", {3.6f, 2.2f, 5.1f}, {2.2f, 0.15f, 0.6f}, 0.05f), ""));
    // Bunting along the back wall.
    const char* flags[] = {"#FF6B6B", "#FFD23C", "#7ED957", "#4A9BF0", "#FF4FD8", "#FFA31A"};
    for (int i = 0; i < 12; ++i) {
        const float x = -4.4f + 0.8f * static_cast<float>(i);
        parts.push_back(PartNode(
            Cone("flag" + std::to_string(i + 1), flags[i % 6], {x, 5.6f, 5.3f}, {0.45f, 0.55f, 0.06f}, 3)
                .R(180, 0, 0),
            ""));
    }
    return Node("room", "", {}, {}, {1, 1, 1}, Json::array(), parts);
}

}  // namespace

int RoomHighestLevel(int type) {
    int highest = 0;
    for (const auto& [id, row] : game::Configs::miracle()) {
        if (id / 1000 == type) {
            highest = std::max(highest, row.level);
        }
    }
    return highest;
}

Json ToyRoomScene(Json roots) {
    const std::vector<ToyDesign> designs = ToyCatalog();
    Json children = Json::array();
    // The room's shelves hold a few toys of their own.
    Json shelfToys = Json::array();
    const int shelf[] = {1022, 1027, 1019, 1006};
    for (int i = 0; i < 4; ++i) {
        const float x = (i < 2 ? -4.1f : 3.1f) + 1.0f * static_cast<float>(i % 2);
        shelfToys.push_back(
            Still(designs, shelf[i], "shelfToy" + std::to_string(i + 1), {x, 2.62f, 5.05f}, 0.7f, 180));
    }
    Json room = RoomShell();
    for (Json& t : shelfToys) {
        room["children"].push_back(std::move(t));
    }
    children.push_back(std::move(room));
    const std::vector<Corner> corners = Corners();
    for (size_t i = 0; i < corners.size(); ++i) {
        const Corner& c = corners[i];
        int miracleToy = 0;
        const auto first = game::Configs::miracle().find(c.type * 1000 + 1);
        if (first != game::Configs::miracle().end()) {
            miracleToy = first->second.toies;
        }
        children.push_back(CornerNode(designs, c, RoomHighestLevel(c.type), miracleToy, static_cast<int>(i)));
    }
    Json adapter = Node("ToyRoomAdapter", "", {}, {}, {1, 1, 1},
                        Json::array({Json{{"type", "ToyRoomAdapter"}}}), children);
    for (Json& r : roots) {
        adapter["children"].push_back(std::move(r));
    }
    return adapter;
}

}  // namespace toys
