// Toys: the catalogue of toy designs (one per toy id of the design tables) and how a design becomes
// the template "items/<id>". Designs are written in any units; Build centres each one on its
// root and scales it to its base size, so that the table's `scale` column alone decides how big a
// kind is dealt. Used only by brightlake-toys.
#pragma once

#include <string>
#include <vector>

#include "tools/toys/Model.h"

namespace toys {

inline constexpr int kTriangleBudget = 300;  // Per toy; tests/game/resources checks it too.

struct ToyDesign {
    int id = 0;
    std::string name;     // Chinese, as in the toy table's notes.
    std::string english;  // For the docs.
    std::string look;     // Shape and colour in a few words, for the docs.
    float size = 0.9f;    // Largest extent of the built model, world units.
    bool halo = false;    // The gold ring of the special toys a player owns.
    std::vector<Part> parts;
    std::vector<Box3> colliders;  // In design units; empty: one fitted to every solid part.
};

// Every toy kind, in toy-id order.
std::vector<ToyDesign> ToyCatalog();

struct BuiltToy {
    std::vector<Part> parts;      // Centred and scaled.
    std::vector<Box3> colliders;  // In the root's frame.
    int triangles = 0;
    Vec3 extent;  // Size of the model's bounds.
};

BuiltToy Build(const ToyDesign& design);
Json ToyTemplate(const ToyDesign& design);

}  // namespace toys
