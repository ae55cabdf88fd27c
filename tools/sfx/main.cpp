// brightlake-sfx: renders every clip the game names in AudioNames into <out>/<name>.wav. The game
// ships the output (resources/clips); run this after changing a recipe and commit the files.
// Output is the same bytes on every run.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "game/shell/AudioNames.h"
#include "tools/sfx/Recipes.h"

#ifndef BRIGHTLAKE_SOURCE_RESOURCES
// Fallback for a build that does not define the path. It is relative, so the default output then
// depends on the directory the tool is started from.
#define BRIGHTLAKE_SOURCE_RESOURCES "resources"
#endif

namespace {

// Looks through the music table first, so a name in both tables would resolve to the music recipe.
// The pointer refers to an element of the recipe table itself, not to the span copied for the
// loop. Null means no recipe has that name.
const sfx::Recipe* FindRecipe(std::string_view name) {
    for (std::span<const sfx::Recipe> recipes : {sfx::MusicRecipes(), sfx::EffectRecipes()}) {
        for (const sfx::Recipe& recipe : recipes) {
            if (name == recipe.name) {
                return &recipe;
            }
        }
    }
    return nullptr;
}

bool IsNamedClip(std::string_view name) {
    for (std::string_view known : game::AudioNames::kAll) {
        if (known == name) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Exits with 0 after a full render or a help request, 2 for too many arguments, and 1 for a name
// mismatch or an output error.
int main(int argc, char** argv) {
    if (argc > 2 ||
        (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h"))) {
        std::printf("usage: brightlake-sfx [OUT_DIR]   (default: %s/clips)\n", BRIGHTLAKE_SOURCE_RESOURCES);
        return argc > 2 ? 2 : 0;
    }
    std::filesystem::path out = argc == 2 ? argv[1] : std::string(BRIGHTLAKE_SOURCE_RESOURCES) + "/clips";

    // A recipe nobody plays, or a name with no recipe, is a mistake on one side or the other.
    int problems = 0;
    // Both directions are checked before a file is written, and mismatches are counted rather than
    // ending the run, so one run reports them all and leaves the old output alone.
    for (std::span<const sfx::Recipe> recipes : {sfx::MusicRecipes(), sfx::EffectRecipes()}) {
        for (const sfx::Recipe& recipe : recipes) {
            if (!IsNamedClip(recipe.name)) {
                std::fprintf(stderr, "brightlake-sfx: recipe '%s' is not a clip in AudioNames\n",
                             recipe.name);
                ++problems;
            }
        }
    }
    // The render loop below dereferences FindRecipe's result without a test, and relies on this
    // check for it.
    for (std::string_view name : game::AudioNames::kAll) {
        if (FindRecipe(name) == nullptr) {
            // A string_view need not end in a zero byte, so its length is passed along with the
            // pointer.
            std::fprintf(stderr, "brightlake-sfx: no recipe for clip '%.*s'\n", static_cast<int>(name.size()),
                         name.data());
            ++problems;
        }
    }
    if (problems > 0) {
        return 1;
    }

    // With an error_code the call reports failure here instead of throwing. A directory that
    // already exists is not an error.
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    if (ec) {
        std::fprintf(stderr, "brightlake-sfx: cannot create '%s': %s\n", out.string().c_str(),
                     ec.message().c_str());
        return 1;
    }
    size_t totalBytes = 0;
    for (std::string_view name : game::AudioNames::kAll) {
        const sfx::Recipe* recipe = FindRecipe(name);
        sfx::Clip clip = recipe->render();
        std::vector<uint8_t> wav = sfx::EncodeWav(clip);
        std::filesystem::path file = out / (std::string(name) + ".wav");
        std::ofstream stream(file, std::ios::binary | std::ios::trunc);
        stream.write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
        // A failed open leaves the stream in a failed state and the write then does nothing, so
        // this one test covers both. Files written earlier in the loop stay on disk.
        if (!stream) {
            std::fprintf(stderr, "brightlake-sfx: cannot write '%s'\n", file.string().c_str());
            return 1;
        }
        totalBytes += wav.size();
        std::printf("%-12s %6.3f s  %5d Hz %s  %7zu bytes\n", recipe->name, clip.Seconds(), clip.Rate(),
                    clip.IsLoop() ? "loop" : "    ", wav.size());
    }
    std::printf("%zu clips, %.2f MB in %s\n", game::AudioNames::kAll.size(), totalBytes / 1048576.0,
                out.string().c_str());
    return 0;
}
