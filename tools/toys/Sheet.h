// Sheet: renders every shipped toy template with the game's GL renderer into one PNG (docs/), so
// a person can check at a glance that every kind is distinct. Each kind shows twice: as the
// tutorial lays it out (unrotated, seen from above) and turned as a toy in a slot is. Needs a GL
// context; SDL's offscreen driver is used unless SDL_VIDEODRIVER says otherwise.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Result.h"
#include "tools/toys/Toys.h"

namespace toys {

// Loads "items/<id>" from the current resources root for every design.
[[nodiscard]] eng::Result<void> RenderSheet(const std::vector<ToyDesign>& designs,
                                            const std::string& pngPath);

// The battle scene on a 750 x 1334 screen with the last stage's pile dealt by the battle's rule
// (its number of kinds, three toys each, at its size), five toys in the slots and locks on the
// last two: for checking the scene's layout by eye.
[[nodiscard]] eng::Result<void> RenderBattle(const std::vector<ToyDesign>& designs,
                                             const std::string& pngPath);

}  // namespace toys
