// The picture cache against a real loopback listener: one download per URL and run, the disk copy
// under /pics after a restart, a corrupt copy replaced, exactly one answer when nothing loads, and
// local files outside the cache refused.
#include "game/server/LoadImageManager.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/app/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Texture.h"
#include "engine/storage/FileWrite.h"
#include "game/gamedata/Utils.h"
#include "tests/engine/net/LocalHttpServer.h"
#include "tests/game/server/ServerLinkFixture.h"

namespace game {
namespace {

using Image = LoadImageManager::Image;

// Checks where LoadImageManager takes a picture from: memory, the disk copy or a download. Host is
// an empty component that exists to own a coroutine: Load starts Run on it, and Run awaits
// LoadImage and collects each answer. The listener serves a real PNG made in SetUp, so its request
// count tells whether an answer came from the network or from a cache. StopRun followed by
// StartRun drops the pictures in memory but keeps the data folder, which is how the tests reach
// the disk copy.
class Host final : public eng::Component {};

// A file that cannot be opened gives an empty string, not an error, so a missing file shows up in
// the decode check of the caller.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class PictureCache : public test::ServerLinkFixture {
protected:
    void SetUp() override {
        ServerLinkFixture::SetUp();
        // A 3 x 2 picture, as a player icon server would send it.
        std::vector<uint8_t> pixels(3 * 2 * 4, 0);
        // Four bytes a pixel, 24 in all; the first and the fourth byte of each are set and the
        // others stay zero.
        for (size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = 200;
            pixels[i + 3] = 255;
        }
        std::string file = dir_.File("icon-source.png");
        ASSERT_TRUE(eng::WritePng(file, 3, 2, pixels));
        png_ = ReadBytes(file);
        // The handler reads png_ through this, so the bytes are loaded before the listener starts.
        server_ = std::make_unique<eng::test::LocalHttpServer>([this](const eng::test::ReceivedRequest& r) {
            // Only this exact path is refused. Any other path gets the picture, so tests can make
            // up URLs freely.
            if (r.target == "/missing.png") {
                return eng::test::CannedReply{.status = 404, .contentType = "text/plain", .body = "no"};
            }
            return eng::test::CannedReply{.contentType = "image/png", .body = png_};
        });
    }
    void TearDown() override {
        // The handler uses this fixture, so the listener goes first, before the run is taken down.
        server_.reset();
        ServerLinkFixture::TearDown();
    }

    // Runs LoadImage on a host to its end; every loadEnd call lands in the returned list.
    std::vector<Image> Load(const std::string& url) {
        std::vector<Image> answers;
        bool finished = false;
        auto* host = eng::GameObject::Create("host")->AddComponent<Host>();
        // Run writes to these two locals by reference. That holds because Load waits for the end
        // of the routine, and destroys the host before it returns.
        host->StartRoutine(Run(url, answers, finished));
        EXPECT_TRUE(StepUntil([&] { return finished; }));
        eng::Object::Destroy(host->GetGameObject());
        app_->StepFrames(1);
        return answers;
    }
    // The URL is taken by value because a coroutine keeps its own copy of such a parameter while
    // suspended; a reference could outlive the caller's string.
    eng::Routine Run(std::string url, std::vector<Image>& answers, bool& finished) {
        co_await LoadImageManager::instance().LoadImage(
            url, [&answers](Image image) { answers.push_back(image); });
        // Set only after LoadImage has ended, so answers holds every call it made and the tests
        // can check the exact number.
        finished = true;
    }

    std::string png_;
    std::unique_ptr<eng::test::LocalHttpServer> server_;
};

TEST_F(PictureCache, AUrlFetchedTwiceInOneRunIsDownloadedOnce) {
    std::string url = server_->Url("/icons/7.png");
    std::vector<Image> first = Load(url);
    std::vector<Image> second = Load(url);
    EXPECT_EQ(server_->RequestCount(), 1);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    ASSERT_NE(first[0], nullptr);
    EXPECT_EQ(first[0]->width, 3);
    EXPECT_EQ(first[0]->height, 2);
    // Compares the pointers, so an equal picture decoded a second time would fail.
    EXPECT_EQ(second[0], first[0]) << "the second answer comes from memory";
}

TEST_F(PictureCache, TheCacheFileIsTheMd5OfTheUrlUnderPics) {
    // The query string belongs to the hashed URL, so the same path with another version gets its
    // own cache file.
    std::string url = server_->Url("/icons/7.png?v=2");
    Load(url);
    std::string expected =
        eng::Device::Get().PersistentDataPath() + "/pics/" + Utils::MD5Encrypt(url) + ".png";
    EXPECT_EQ(LoadImageManager::instance().GetMD5Url(url), expected);
    EXPECT_TRUE(std::filesystem::exists(expected));
    EXPECT_TRUE(eng::DecodeTexture(ReadBytes(expected), "cache"));
}

TEST_F(PictureCache, AfterARestartThePictureIsReadFromItsCacheFile) {
    std::string url = server_->Url("/icons/8.png");
    Load(url);
    StopRun();
    StartRun();
    std::vector<Image> answers = Load(url);
    // Still the one request from before the restart: the second picture cannot have come from the
    // network.
    EXPECT_EQ(server_->RequestCount(), 1);
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_NE(answers[0], nullptr);
    EXPECT_EQ(answers[0]->width, 3);
}

TEST_F(PictureCache, ACorruptCacheFileAnswersNothingThenThePictureAndIsReplaced) {
    std::string url = server_->Url("/icons/9.png");
    std::string path = LoadImageManager::instance().GetMD5Url(url);
    // The temporary stream closes at the end of this statement, so the bad file is complete on
    // disk before Load reads it.
    std::ofstream(path, std::ios::binary) << "not a picture";
    std::vector<Image> answers = Load(url);
    // The bad copy is answered first with no picture, then the download brings the real one.
    // Callers must therefore expect loadEnd twice for one URL.
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0], nullptr);
    ASSERT_NE(answers[1], nullptr);
    EXPECT_EQ(server_->RequestCount(), 1);
    EXPECT_TRUE(eng::DecodeTexture(ReadBytes(path), "cache")) << "rewritten with the downloaded picture";
    // The .part file must not stay behind once the cache file has been replaced.
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
}

TEST_F(PictureCache, OnAFullDiskThePictureIsShownNotCachedAndFetchedAgainNextRun) {
    eng::LogCapture log;
    // Makes each file write fail as if the disk were full, whatever its path.
    eng::SetFileWriteFault([](const std::string&) { return ENOSPC; });
    std::string url = server_->Url("/icons/11.png");
    std::string path = LoadImageManager::instance().GetMD5Url(url);
    std::vector<Image> answers = Load(url);
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_NE(answers[0], nullptr) << "the picture still comes";
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(path + ".part")) << "no short file left";
    EXPECT_TRUE(log.Contains("the picture is not cached")) << ::testing::PrintToString(log.Lines());
    EXPECT_TRUE(log.Contains("No space left on device"));
    EXPECT_EQ(Load(url)[0], answers[0]) << "from memory for the rest of the run";

    // Cleared before the restart, so that the second download can be written to disk.
    eng::SetFileWriteFault({});
    StopRun();
    StartRun();
    ASSERT_NE(Load(url)[0], nullptr);
    // One download in each run: the memory copy went with the first run, and the disk never had
    // one.
    EXPECT_EQ(server_->RequestCount(), 2) << "fetched again, as nothing was kept";
    EXPECT_TRUE(eng::DecodeTexture(ReadBytes(path), "cache")) << "kept once there is room";
}

TEST_F(PictureCache, NothingToLoadAnswersOnceWithNoPicture) {
    // Four ways to get nothing: a 404 reply, a refused connection, a URL of blanks and an empty
    // one.
    const std::string urls[] = {
        server_->Url("/missing.png"),
        "https://127.0.0.1:" + std::to_string(eng::test::LocalHttpServer::ClosedPort()) + "/x.png", "   ",
        ""};
    for (const std::string& url : urls) {
        std::vector<Image> answers = Load(url);
        ASSERT_EQ(answers.size(), 1u) << url;
        EXPECT_EQ(answers[0], nullptr) << url;
    }
    // Only the 404 reaches this listener; the refused connection goes to another port.
    EXPECT_EQ(server_->RequestCount(), 1) << "blank URLs send nothing";
}

TEST_F(PictureCache, ALocalFileOutsideTheCacheIsNotRead) {
    // This is the valid PNG from SetUp, so getting no picture means the path was refused, not that
    // decoding failed.
    std::string outside = dir_.File("icon-source.png");
    std::vector<Image> answers = Load("file://" + outside);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], nullptr);
}

TEST_F(PictureCache, AStoppedLoadCancelsItsDownload) {
    auto* host = eng::GameObject::Create("host")->AddComponent<Host>();
    // Started without Run, since this load never reaches its end.
    host->StartRoutine(LoadImageManager::instance().LoadImage(server_->Url("/icons/10.png"), {}));
    // No frame has been stepped yet: the routine runs up to its request as soon as it is started.
    EXPECT_EQ(eng::HttpClient::Get().InFlight(), 1);
    // Destroying the owner stops the routine, and one frame later its request is no longer in
    // flight.
    eng::Object::Destroy(host->GetGameObject());
    app_->StepFrames(1);
    EXPECT_EQ(eng::HttpClient::Get().InFlight(), 0);
}

}  // namespace
}  // namespace game
