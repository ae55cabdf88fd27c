// The game binary's --screenshot path, as a person sees the start-up screen: the sky gradient,
// the gold progress bar and white text, drawn by the GL renderer off-screen and kept as an artefact.
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "tests/support/TempDir.h"

namespace {

// Runs the built game through a shell, then decodes the PNG it wrote and judges it by one sky
// pixel and two colour counts. The picture is read only after the child has exited with status 0.
// What the child printed is kept to explain a failed run or a missing picture.
struct Pixel {
    int r, g, b;
};

TEST(TheStartupScreenshot, ShowsTheSkyTheGoldBarAndText) {
    std::filesystem::path artifacts = std::filesystem::path(BRIGHTLAKE_BINARY_DIR) / "artifacts";
    std::filesystem::create_directories(artifacts);
    std::filesystem::path png = artifacts / "startup.png";
    const eng::test::TempDir data("brightlake-shot");
    // A picture left by an earlier run would otherwise pass for this one's.
    std::filesystem::remove(png);

    std::string cmd = "BRIGHTLAKE_DATA_DIR=" + data.Path() + " SDL_VIDEODRIVER=offscreen " +
                      std::string(BRIGHTLAKE_BINARY_DIR) + "/brightlake --screenshot " + png.string() +
                      " --frames 120 2>&1";
    std::string output;
    FILE* pipe = popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::array<char, 512> buf{};
    // Reads until the child closes its output; lines over 511 characters arrive in pieces and are
    // joined again.
    while (fgets(buf.data(), buf.size(), pipe) != nullptr) {
        output += buf.data();
    }
    int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;

    int w = 0, h = 0, n = 0;
    // The final 3 forces RGB whatever the file holds, which the three-byte step in at() relies on.
    unsigned char* img = stbi_load(png.string().c_str(), &w, &h, &n, 3);
    ASSERT_NE(img, nullptr) << "no PNG at " << png << "\n" << output;
    auto at = [&](int x, int yFromTop) {
        const unsigned char* p = img + (static_cast<size_t>(yFromTop) * w + x) * 3;
        return Pixel{p[0], p[1], p[2]};
    };
    EXPECT_EQ(w, 750);
    EXPECT_EQ(h, 1334);
    Pixel sky = at(20, 20);
    EXPECT_GT(sky.b, 200);
    EXPECT_GT(sky.b, sky.r + 40) << "the top is sky blue";
    int gold = 0, white = 0;
    // Every second pixel each way: 375 x 667 = 250125 samples at full size, so 500 gold hits stand
    // for about 2000 pixels.
    for (int y = 0; y < h; y += 2) {
        for (int x = 0; x < w; x += 2) {
            Pixel p = at(x, y);
            gold += (p.r > 230 && p.g > 140 && p.g < 230 && p.b < 90) ? 1 : 0;
            white += (p.r > 245 && p.g > 245 && p.b > 245) ? 1 : 0;
        }
    }
    EXPECT_GT(gold, 500) << "the progress bar's gold fill";
    EXPECT_GT(white, 1000) << "the title and the texts";
    stbi_image_free(img);
}

}  // namespace
