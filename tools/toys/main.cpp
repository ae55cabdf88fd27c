// brightlake-toys: writes the toy templates (resources/items/<id>.json), the scenes, the lock and the
// skill objects with their clips, deterministically from the catalogue in this folder; with --sheet
// it also renders the contact sheet of all toys (docs/toys-sheet.png). The output is committed.
//
//   brightlake-toys [--resources DIR] [--out DIR] [--sheet PNG] [--battle PNG] [--markdown]
//
// --resources is where the design tables are read (and, without --out, where the files go); --out
// writes the files under another folder instead, so a check can compare them with resources/.
// --battle draws the battle scene with a dealt pile, slot toys and locks, to check the layout.
// It refuses to write anything when a toy id of the design tables has no design (or the other way
// round) or a toy is over its triangle budget.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "engine/resources/Resources.h"
#include "game/gamedata/Configs.h"
#include "tools/toys/Scenes.h"
#include "tools/toys/Sheet.h"
#include "tools/toys/Toys.h"

namespace {

struct Options {
    std::string resources = BRIGHTLAKE_SOURCE_RESOURCES;
    std::string out;  // Empty: the resources folder itself.
    std::string sheet;
    std::string battle;
    bool markdown = false;
};

bool ParseOptions(int argc, char** argv, Options& out) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--resources" && i + 1 < argc) {
            out.resources = argv[++i];
        } else if (arg == "--out" && i + 1 < argc) {
            out.out = argv[++i];
        } else if (arg == "--sheet" && i + 1 < argc) {
            out.sheet = argv[++i];
        } else if (arg == "--battle" && i + 1 < argc) {
            out.battle = argv[++i];
        } else if (arg == "--markdown") {
            out.markdown = true;
        } else {
            std::fprintf(stderr,
                         "usage: brightlake-toys [--resources DIR] [--out DIR] [--sheet PNG] [--battle PNG] "
                         "[--markdown]\n");
            return false;
        }
    }
    return true;
}

bool WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) {
        std::fprintf(stderr, "brightlake-toys: cannot write %s\n", path.string().c_str());
        return false;
    }
    return true;
}

// Every id of the toy table has a design and every design an id.
bool CheckCoverage(const std::vector<toys::ToyDesign>& designs) {
    std::set<int> table;
    for (const auto& [id, row] : game::Configs::toies()) {
        table.insert(id);
    }
    if (table.empty()) {
        std::fprintf(stderr, "brightlake-toys: the toy table of Configs/base is empty or did not load\n");
        return false;
    }
    std::set<int> designed;
    for (const toys::ToyDesign& d : designs) {
        designed.insert(d.id);
    }
    bool ok = true;
    for (int id : table) {
        if (!designed.contains(id)) {
            std::fprintf(stderr, "brightlake-toys: toy %d of Configs/base has no design\n", id);
            ok = false;
        }
    }
    for (int id : designed) {
        if (!table.contains(id)) {
            std::fprintf(stderr, "brightlake-toys: design %d is not a toy of Configs/base\n", id);
            ok = false;
        }
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        return 2;
    }
    eng::Resources::SetRoot(options.resources);
    const std::vector<toys::ToyDesign> designs = toys::ToyCatalog();
    if (!CheckCoverage(designs)) {
        return 1;
    }
    std::vector<toys::OutputFile> files;
    bool ok = true;
    for (const toys::ToyDesign& d : designs) {
        const toys::BuiltToy built = toys::Build(d);
        if (built.triangles > toys::kTriangleBudget) {
            std::fprintf(stderr, "brightlake-toys: toy %d has %d triangles, over the budget of %d\n", d.id,
                         built.triangles, toys::kTriangleBudget);
            ok = false;
        }
        files.push_back({fmt::format("items/{}.json", d.id), toys::ToyTemplate(d)});
        if (options.markdown) {
            const auto& row = game::Configs::toies().at(d.id);
            std::printf("| %d | %s | %s | %d | %s | %d | %.2f x %.2f x %.2f |\n", d.id, d.name.c_str(),
                        d.english.c_str(), row.group, d.look.c_str(), built.triangles, built.extent.x,
                        built.extent.y, built.extent.z);
        }
    }
    if (!ok) {
        return 1;
    }
    for (toys::OutputFile& f : toys::SceneFiles()) {
        files.push_back(std::move(f));
    }
    for (toys::OutputFile& f : toys::EffectFiles()) {
        files.push_back(std::move(f));
    }
    const std::filesystem::path root(options.out.empty() ? options.resources : options.out);
    for (const toys::OutputFile& f : files) {
        if (!WriteFile(root / f.path, toys::Format(f.json))) {
            return 1;
        }
    }
    std::fprintf(stderr, "brightlake-toys: wrote %zu files under %s\n", files.size(), root.string().c_str());
    if (!options.sheet.empty()) {
        if (eng::Result<void> sheet = toys::RenderSheet(designs, options.sheet); !sheet) {
            std::fprintf(stderr, "brightlake-toys: sheet: %s\n", sheet.error().message.c_str());
            return 1;
        }
        std::fprintf(stderr, "brightlake-toys: drew %s\n", options.sheet.c_str());
    }
    if (!options.battle.empty()) {
        if (eng::Result<void> shot = toys::RenderBattle(designs, options.battle); !shot) {
            std::fprintf(stderr, "brightlake-toys: battle: %s\n", shot.error().message.c_str());
            return 1;
        }
        std::fprintf(stderr, "brightlake-toys: drew %s\n", options.battle.c_str());
    }
    return 0;
}
