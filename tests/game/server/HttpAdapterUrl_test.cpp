// The URL of every server operation as it leaves the game: the common query in its order, the
// request type, the extra parameters percent-encoded, booleans as True/False, the ranking and
// rich-list URLs, and a base address without its final "/".
#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/app/Device.h"
#include "engine/net/HttpClient.h"
#include "game/gamedata/PlayerData.h"
#include "game/platform/AnalyticsSDK.h"
#include "game/server/HttpAdapter.h"
#include "tests/game/server/ServerLinkFixture.h"

namespace game {
namespace {

// Checks the exact text of outgoing URLs without needing a server to answer: the base address is a
// placeholder host, and the send observer captures each request as the adapter hands it over. A
// table runs the operations one after another against the same adapter, so player id, captured
// requests and pending stage have to be reset around each row. Further tests cover how the base
// address is completed or refused, how an unsent stage is put ahead of the next request, and how
// error replies are told apart from others.
class HttpAdapterUrls : public test::ServerLinkFixture {
protected:
    void SetUp() override {
        ServerLinkFixture::SetUp();
        eng::Settings::Set("serverBaseUrl", "https://game.example/fn/");
        // The whole request is kept, not just its URL, because the table also checks the method
        // and the empty body.
        eng::HttpClient::Get().SetSendObserver([this](const eng::HttpRequest& r) { sent_.push_back(r); });
    }
    // What the common query must say for this device, spelled out in its order.
    std::string Common(const std::string& id) const {
        // Parameter order matters, as the result is compared as one string. The device model is
        // percent-encoded since it may hold blanks, while the device id is inserted as it is.
        return "https://game.example/fn/Login_VOR_Test?_id=" + id +
               "&platform=vor&release=0&ecpm=15&os=android&version=1.1.3&device_type=" +
               eng::UrlEncode(eng::Device::Get().DeviceModel()) +
               "&device_id=" + AnalyticsSDK::instance().GetDeviceId();
    }
    std::vector<eng::HttpRequest> sent_;
};

// One row of the table. The call is stored as a function so that it runs only after the row's
// player id has been set.
struct UrlCase {
    const char* name;
    std::string unicode;         // PlayerData::Unicode before the call.
    std::function<void()> call;  // The operation.
    bool common;                 // The expected URL starts with the common query.
    std::string tail;            // What follows the common query (or the base address).
};

// A row's expected URL is prefix plus tail. VersionCheck for "p1" gives Common("p1") + "&type=12",
// while RankReward with no id gives the bare base + "Brightlake_Reward?userid=&plat=vor". A new
// operation needs a row here, with common set to false if it does not go through Login_VOR_Test.
TEST_F(HttpAdapterUrls, EveryOperationSendsItsUrl) {
    HttpAdapter& a = HttpAdapter::instance();
    const std::string base = "https://game.example/fn/";
    const std::string device = "&device_type=" + eng::UrlEncode(eng::Device::Get().DeviceModel()) +
                               "&device_id=" + AnalyticsSDK::instance().GetDeviceId();
    // clang-format off
    const std::vector<UrlCase> cases = {
        {"NewPlayerSendsAnEmptyId", "", [&] { a.Login({}, {}, 3); }, true, "&type=1"},
        {"ReturningPlayerSendsTheId", "p1", [&] { a.Login({}, {}, 3); }, true, "&type=1"},
        {"WxLoginEncodesTheCode", "", [&] { a.WxLogin("dev:0a", {}, {}, 3); }, true, "&type=11&code=dev%3A0a"},
        {"SignIn", "p1", [&] { a.SignIn({}, {}); }, true, "&type=3"},
        {"VersionCheck", "p1", [&] { a.VersionCheck({}, {}); }, true, "&type=12"},
        {"AddMoneySendsTheVideoPurpose", "p1", [&] { a.AddMoney(VideoType::reward, {}, {}); }, true, "&type=4&from=3"},
        {"AddVideoTime", "p1", [&] { a.AddVideoTime(VideoType::Continue, {}, {}); }, true, "&type=9&from=5"},
        {"TiXianMoney", "p1", [&] { a.TiXianMoney(VideoType::TongGuanHB, {}, {}); }, true, "&type=5&from=19"},
        {"StageUpdateZeroSendsNoStage", "p1", [&] { a.StageUpdate(0); }, true, "&type=6"},
        {"StageUpdateSendsTheStage", "p1", [&] { a.StageUpdate(12); }, true, "&type=6&dstage=12"},
        {"MiaoSha", "p1", [&] { a.MiaoSha(2, {}, {}); }, true, "&type=7&level=2"},
        {"ZhengDianTiXianWithVideoIsTrue", "p1", [&] { a.ZhengDianTiXian(2, true, {}, {}); }, true, "&type=8&level=2&hasVideo=True"},
        {"ZhengDianTiXianWithoutVideoIsFalse", "p1", [&] { a.ZhengDianTiXian(-1, false, {}, {}); }, true, "&type=8&level=-1&hasVideo=False"},
        {"DoCertificateEncodesSpacesAndChinese", "p1", [&] { a.DoCertificate("张 三", "11010519491231002X", {}, {}); }, true,
         "&type=10&name=%E5%BC%A0%20%E4%B8%89&id=11010519491231002X"},
        {"DailyTiXian", "p1", [&] { a.DailyTiXian(VideoType::DailyTiXian, 4, {}, {}); }, true, "&type=13&from=30&id=4"},
        {"DailyRewardAdsAlwaysSends30", "p1", [&] { a.DailyRewardAds({}, {}); }, true, "&type=14&from=30"},
        {"RequestRankEncodesTheName", "p1", [&] { PlayerData::SetName("小 明&"); a.RequestRank({}, {}, 100); }, false,
         "Brightlake_Get?userid=p1&plat=vor&limit=100&name=%E5%B0%8F%20%E6%98%8E%26"},
        {"UpdateRank", "p1", [&] { a.UpdateRank(7, "m-1 2", {}, {}); }, false,
         "Brightlake_Update?userid=p1&plat=vor&addtrophy=7&mesid=m-1%202"},
        {"RankReward", "", [&] { a.RankReward({}); }, false, "Brightlake_Reward?userid=&plat=vor"},
        {"RichList", "p1", [&] { a.GetRichRankData({}, {}); }, false,
         "Brightlake_Rank_VOR_test?release=0&os=android&version=1.1.3" + device},
    };
    // clang-format on
    for (const UrlCase& c : cases) {
        // The id goes in first and the list is cleared after it, so that only what the row's own
        // call sends is counted.
        PlayerData::SetUnicode(c.unicode);
        sent_.clear();
        c.call();
        // No frame is stepped before this, so the observer must have been told during the call
        // itself. A wrong count ends the whole table, because the lines below read sent_[0].
        ASSERT_EQ(sent_.size(), 1u) << c.name;
        EXPECT_EQ(sent_[0].method, "POST") << c.name;
        EXPECT_EQ(sent_[0].body, "") << c.name;
        EXPECT_EQ(sent_[0].url, (c.common ? Common(c.unicode) : base) + c.tail) << c.name;
        // Drops what the row left in flight, so a late failure or retry cannot add a request to
        // the next row. StageUpdate(12), for one, would otherwise still be waiting for its answer.
        eng::HttpClient::Get().Reset();
        PlayerData::SetInt("pendingStage", 0);  // Each row alone: no stage of an earlier row rides along.
    }
}

// Operation names are appended directly to the base, so without the added slash the path would run
// together as "fnLogin_VOR_Test".
TEST_F(HttpAdapterUrls, ABaseAddressWithoutItsSlashGetsOne) {
    eng::Settings::Set("serverBaseUrl", "https://game.example/fn");
    EXPECT_EQ(HttpAdapter::instance().baseUrl(), "https://game.example/fn/");
    HttpAdapter::instance().VersionCheck({}, {});
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_THAT(sent_[0].url, ::testing::StartsWith("https://game.example/fn/Login_VOR_Test?_id="));
}

// The refusal comes before the send, so the observer sees nothing and the caller learns of it
// through the failure callback.
TEST_F(HttpAdapterUrls, APlainHttpBaseSendsNothingAndFails) {
    eng::Settings::Set("serverBaseUrl", "http://game.example/");
    std::string failure;
    HttpAdapter::instance().VersionCheck({}, [&failure](const std::string& m) { failure = m; });
    // Allows for a failure callback that is delivered on a later frame and not inside the call.
    app_->StepFrames(2);
    EXPECT_TRUE(sent_.empty());
    EXPECT_THAT(failure, ::testing::HasSubstr("not an https:// URL"));
}

// The stage is written straight to the store, as if an earlier report had failed. One VersionCheck
// then produces two requests, the stage update first and the caller's own second, so code that
// counts sends must allow for a pending stage.
TEST_F(HttpAdapterUrls, AnEarlierUnsentStageGoesAlongWithTheNextRequest) {
    PlayerData::SetUnicode("p1");
    PlayerData::SetInt("pendingStage", 9);
    HttpAdapter::instance().VersionCheck({}, {});
    ASSERT_EQ(sent_.size(), 2u);
    EXPECT_THAT(sent_[0].url, ::testing::EndsWith("&type=6&dstage=9"));
    EXPECT_THAT(sent_[1].url, ::testing::EndsWith("&type=12"));
}

struct ErrorCase {
    const char* text;
    bool valid;
};
// True means that the text is an error reply, not a usable record. Both code and message must be
// strings: extra keys are accepted, but a numeric code such as 3 is not. A player record, an
// array, broken JSON and empty text all give false, so callers can pass any reply body without
// parsing it first.
TEST(HttpAdapterIsValidResponse, IsTrueOnlyForACloudErrorMessage) {
    const ErrorCase cases[] = {
        {R"({"code":"unknown_player","message":"no player has this id"})", true},
        {R"({"message":"m","code":"c","extra":1})", true},
        {R"({"code":3,"message":"m"})", false},
        {R"({"_id":"abc","stage":2})", false},
        {R"([1,2])", false},
        {"not json", false},
        {"", false},
    };
    for (const ErrorCase& c : cases) {
        // The reply text is printed on failure, as the rows have no names of their own.
        EXPECT_EQ(HttpAdapter::isValidResponse(c.text), c.valid) << c.text;
    }
}

}  // namespace
}  // namespace game
