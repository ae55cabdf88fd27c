// brightlake-skillicons: draws the skill icons (resources/skillicon/<id>.png) for every skill toy and
// battle item of Configs/base, and the flight sprites (resources/effect/<name>_fx, _glow, _spark.png)
// that the effect templates name. The output is committed; the same build writes the same bytes.
//
//   brightlake-skillicons [--resources DIR] [--check] [--sheet PNG]
//
// --check draws into a temporary folder and compares with the files under DIR, byte for byte,
// writing nothing there: it fails naming every file that is missing or differs. --sheet also draws
// every picture side by side on the game's sky, to look at.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/render/Texture.h"
#include "engine/resources/Resources.h"
#include "tools/skillicons/Icons.h"

namespace {

struct Options {
    std::string resources = BRIGHTLAKE_SOURCE_RESOURCES;
    bool check = false;
    std::string sheet;
};

// Returns false after printing the usage line, which main turns into exit status 2. A repeated
// option overwrites the earlier value.
bool ParseOptions(int argc, char** argv, Options& out) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that takes a value but stands last fails the i + 1 test and falls through to
        // the usage message, so argv is not read past its end.
        if (arg == "--resources" && i + 1 < argc) {
            out.resources = argv[++i];
        } else if (arg == "--check") {
            out.check = true;
        } else if (arg == "--sheet" && i + 1 < argc) {
            out.sheet = argv[++i];
        } else {
            std::fprintf(stderr, "usage: brightlake-skillicons [--resources DIR] [--check] [--sheet PNG]\n");
            return false;
        }
    }
    return true;
}

// Binary mode keeps the bytes untranslated for the comparison. A file that can't be opened reads
// as an empty string, so the caller tests for existence first.
std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// All pictures in rows of six on a sky gradient, each cell 208 px.
bool WriteSheet(const std::vector<skillicons::IconFile>& files,
                const std::vector<std::vector<uint8_t>>& pixels, const std::string& path) {
    constexpr int kCell = 208, kColumns = 6;
    // Rounds up so a partly filled last row gets its space: 13 pictures take 3 rows.
    const int rows = (static_cast<int>(files.size()) + kColumns - 1) / kColumns;
    const int width = kCell * kColumns, height = kCell * rows;
    std::vector<uint8_t> sheet(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        const float t = static_cast<float>(y) / static_cast<float>(height);
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &sheet[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = static_cast<uint8_t>(0x7F + (0x4A - 0x7F) * t);
            p[1] = static_cast<uint8_t>(0xD3 + (0x9B - 0xD3) * t);
            p[2] = static_cast<uint8_t>(0xFF + (0xF0 - 0xFF) * t);
            p[3] = 255;
        }
    }
    for (size_t i = 0; i < files.size(); ++i) {
        const int size = files[i].size;
        // Centres the picture in its cell: 192 px leaves 8 px on each side and 128 px leaves 40. A
        // size above kCell would make the margin negative and spill into neighbouring cells or off
        // the sheet, so raise kCell along with any larger picture.
        const int x0 = static_cast<int>(i % kColumns) * kCell + (kCell - size) / 2;
        const int y0 = static_cast<int>(i / kColumns) * kCell + (kCell - size) / 2;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const uint8_t* s = &pixels[i][(static_cast<size_t>(y) * size + x) * 4];
                uint8_t* d = &sheet[(static_cast<size_t>(y0 + y) * width + x0 + x) * 4];
                const int a = s[3];
                for (int k = 0; k < 3; ++k) {
                    // Source-over with straight alpha on an opaque background. The 127 rounds to
                    // nearest instead of down; alpha 255 yields exactly the picture's value and
                    // alpha 0 leaves the sky unchanged.
                    d[k] = static_cast<uint8_t>((s[k] * a + d[k] * (255 - a) + 127) / 255);
                }
            }
        }
    }
    eng::Result<void> written = eng::WritePng(path, width, height, sheet);
    if (!written) {
        std::fprintf(stderr, "brightlake-skillicons: %s\n", written.error().message.c_str());
    }
    return written.has_value();
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        return 2;
    }
    // The one directory serves both as the engine's resource root and as the place where pictures
    // are written or compared.
    eng::Resources::SetRoot(options.resources);
    std::string error;
    const std::vector<skillicons::IconFile> files = skillicons::AllFiles(error);
    if (files.empty()) {
        std::fprintf(stderr, "brightlake-skillicons: %s\n", error.c_str());
        return 1;
    }
    const std::filesystem::path resources(options.resources);
    // The process id keeps two checks running at once out of each other's folder. Only with
    // --check does this differ from the resources directory, which matters because the folder is
    // deleted further down.
    const std::filesystem::path out =
        options.check
            ? std::filesystem::temp_directory_path() / ("brightlake-skillicons-" + std::to_string(getpid()))
            : resources;
    // Filled in the order of files, since WriteSheet pairs the two lists by index.
    std::vector<std::vector<uint8_t>> pixels;
    int differing = 0;
    for (const skillicons::IconFile& f : files) {
        pixels.push_back(skillicons::Render(f));
        const std::filesystem::path path = out / f.path;
        // Creates the subfolders named in the file's path; ones that already exist are no error.
        std::filesystem::create_directories(path.parent_path());
        // The check also goes through a written PNG, because it compares encoded files and not
        // pixels. A change in how WritePng encodes therefore counts as a difference too.
        if (eng::Result<void> written = eng::WritePng(path.string(), f.size, f.size, pixels.back());
            !written) {
            std::fprintf(stderr, "brightlake-skillicons: %s\n", written.error().message.c_str());
            return 1;
        }
        if (options.check) {
            const std::filesystem::path committed = resources / f.path;
            if (!std::filesystem::is_regular_file(committed)) {
                std::fprintf(stderr, "brightlake-skillicons: %s is missing\n", committed.string().c_str());
                // Counting goes on instead of stopping here, so a single run names every stale
                // file.
                ++differing;
            } else if (ReadBytes(committed) != ReadBytes(path)) {
                std::fprintf(stderr, "brightlake-skillicons: %s differs from what the generator draws\n",
                             committed.string().c_str());
                ++differing;
            }
        }
    }
    if (options.check) {
        // Must stay inside the check branch: in a normal run out is the resources directory
        // itself. It comes before the result is judged, so a failed comparison also cleans up.
        std::filesystem::remove_all(out);
        if (differing > 0) {
            std::fprintf(stderr,
                         "brightlake-skillicons: %d of %zu files are stale; run brightlake-skillicons and "
                         "commit its output\n",
                         differing, files.size());
            return 1;
        }
        std::fprintf(stderr, "brightlake-skillicons: all %zu files match\n", files.size());
    } else {
        std::fprintf(stderr, "brightlake-skillicons: wrote %zu files under %s\n", files.size(),
                     options.resources.c_str());
    }
    // Reached after a normal run or a passing check, not after stale files were found. The path is
    // used as given, not placed under the resources directory, and WriteSheet prints its own
    // error, so only the exit status is left to set.
    if (!options.sheet.empty() && !WriteSheet(files, pixels, options.sheet)) {
        return 1;
    }
    return 0;
}
