// Recipes: every clip the synthesiser can render, by clip name. Each render function returns a
// finished clip (normalised, faded at the ends unless it loops).
#pragma once

#include <span>

#include "tools/sfx/Dsp.h"

namespace sfx {

struct Recipe {
    const char* name;  // The clip name in AudioNames; the file is <name>.wav.
    Clip (*render)();
};

std::span<const Recipe> EffectRecipes();  // Effects.cpp
std::span<const Recipe> MusicRecipes();   // Music.cpp

}  // namespace sfx
