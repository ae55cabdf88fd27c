// Scenes: the battle scene (table, walls, slot tray, the named marks the battle reads, the deal
// animation, camera and light), the empty scenes, and the effect templates the battle and its
// screen instantiate (the slot lock, the skill objects and their clips). Layout in world units:
// the camera looks straight down, so x is screen right and z is screen up. Used by brightlake-toys.
#pragma once

#include <string>
#include <vector>

#include "tools/toys/Model.h"

namespace toys {

// The play area inside the walls; the table top is the plane y = 0.
inline constexpr float kPlayHalfWidth = 3.3f;
inline constexpr float kPlayTopZ = 5.0f;
inline constexpr float kPlayBottomZ = -3.0f;
inline constexpr float kPlayCentreZ = (kPlayTopZ + kPlayBottomZ) / 2;
// The seven slots lie evenly from "start" to "end" on the tray below the play area.
inline constexpr float kSlotZ = -4.15f;
inline constexpr float kSlotY = 1.6f;  // High above the tray: the camera looks straight down.
inline constexpr float kSlotHalfSpan = 3.0f;

struct OutputFile {
    std::string path;  // Under resources/, with the extension.
    Json json;
};

std::vector<OutputFile> SceneFiles();   // scenes/battle, loading, main, toyroom.
std::vector<OutputFile> EffectFiles();  // effect/lock, skill/<toy id> and the clips skill/<skill>.
// effect/freeze, time, goldbig, starbig (the flying rewards), effect/bomb and effect/explosion.
std::vector<OutputFile> SkillEffectFiles();
// The toy room: the adapter with the room, its four corners and the given camera mount and light.
Json ToyRoomScene(Json roots);
int RoomHighestLevel(int type);  // The miracle type's highest level in the design tables.

}  // namespace toys
