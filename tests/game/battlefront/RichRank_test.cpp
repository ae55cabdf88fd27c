// Tests for the wealth ranking, headless on its shipped template, its requests refused by a closed
// loopback port and its replies handed in: reading the list, the rows as the window draws them
// (ranks by position, the stripe of odd ranks, the medals, the player's own row), the list loaded
// once per run, and a failed load that the next opening tries again.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app/Headless.h"
#include "engine/app/Settings.h"
#include "engine/audio/Audio.h"
#include "engine/core/ProcessReset.h"
#include "engine/net/HttpClient.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/battlefront/BattleComponents.h"
#include "game/battlefront/RichRankUI.h"
#include "game/gamedata/Configs.h"
#include "game/gamedata/PlayerData.h"
#include "game/gamedata/Utils.h"
#include "game/shell/UIManager.h"
#include "tests/engine/net/LocalHttpServer.h"
#include "tests/support/StepUntilReal.h"

namespace game {
namespace {

// Every row claims rankNo 7, so a window that drew that field instead of the position would show 7
// four times. The amounts are a whole number, one and two decimals and one below 1, which
// exercises the two-decimal money format.
constexpr const char* kList = R"([
  {"_id": "", "rankNo": 7, "name": "甲", "money": 128.5, "stage": 40},
  {"_id": "", "rankNo": 7, "name": "乙", "money": 66, "stage": 31},
  {"_id": "", "rankNo": 7, "name": "丙", "money": 20.25, "stage": 22},
  {"_id": "", "rankNo": 7, "name": "丁", "money": 0.3, "stage": 9}
])";

TEST(TheWealthList, ReadsAnArrayOfRowsInItsOrderAndNothingElse) {
    auto list = RichRankDataManager::Parse(kList);
    ASSERT_TRUE(list.has_value());
    ASSERT_EQ(list->size(), 4u);
    EXPECT_EQ((*list)[1].name, "乙");
    EXPECT_FLOAT_EQ((*list)[2].money, 20.25f);
    EXPECT_EQ((*list)[3].stage, 9);
    EXPECT_TRUE(RichRankDataManager::Parse("[]").has_value()) << "an empty list is a list";
    // An error object is valid JSON but no array, and [1, 2] is an array whose elements are no
    // rows. Both must yield no value, so that a server's refusal is never mistaken for an empty
    // ranking.
    for (const char* bad : {R"({"code":"bad_parameter","message":"x"})", "[1, 2]", "not json", ""}) {
        EXPECT_FALSE(RichRankDataManager::Parse(bad).has_value()) << bad;
    }
}

// The real request goes out but cannot succeed, so a list arrives only when a test calls OnReply
// itself. The URLs sent are counted separately to show when the window asks.
class TheWealthRanking : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the bodies can rely on the
        // tables being loaded.
        ASSERT_TRUE(eng::PlayerPrefs::Open(":memory:"));
        eng::Audio::Init(true);
        eng::RegisterEngineComponents();
        RegisterBattleComponents();
        Configs::Update();
        ASSERT_TRUE(Configs::LoadAll());
        eng::Settings::Set(
            "serverBaseUrl",
            "https://127.0.0.1:" + std::to_string(eng::test::LocalHttpServer::ClosedPort()) + "/");
        // The observer captures the fixture, so TearDown has to remove it before the fixture is
        // destroyed.
        eng::HttpClient::Get().SetSendObserver([this](const eng::HttpRequest& r) { sent_.push_back(r.url); });
        PlayerData::serverData() = protocol::RedPacketServerData{};
        // These two values feed the player's own row, which should read 12.50元 and 18.
        PlayerData::serverData()->tixianTotal = 12.5f;
        PlayerData::serverData()->stage = 18;
    }
    void TearDown() override {
        eng::HttpClient::Get().SetSendObserver({});
        eng::HttpClient::Get().Reset();
        UIManager::instance()->CloseAll();
        // The closed windows get one frame to go away before the process state under them is
        // reset.
        app_.StepFrames(1);
        eng::ProcessReset::All();
        eng::PlayerPrefs::Close();
        eng::Audio::Close();
    }
    RichRankUI* Open() {
        auto* w = UIManager::instance()->Show<RichRankUI>(eUIType::RichRankUI);
        app_.StepFrames(1);
        return w;
    }
    // Steps until the request has failed both tries (the closed port refuses at once).
    bool WaitForTheRequest() {
        // The client being idle does not by itself mean the manager is done, so its Requesting
        // flag is awaited separately. If the first wait gives up, the second is skipped and the
        // result is false.
        return eng::test::StepUntilReal(
                   app_, [] { return eng::HttpClient::Get().InFlight() == 0; }, 20) &&
               eng::test::StepUntilReal(
                   app_, [] { return !RichRankDataManager::Requesting(); }, 20);
    }
    static std::string Part(eng::Transform* row, const char* name) {
        eng::Transform* t = mFindChildRecursive(row, name);
        auto* text = t != nullptr ? t->GetGameObject()->GetComponentInChildren<eng::Text>(true) : nullptr;
        return text != nullptr ? text->text : "<none>";
    }
    // A child under a hidden parent counts as hidden, and so does a child that does not exist.
    static bool Shown(eng::Transform* row, const char* name) {
        eng::Transform* t = mFindChildRecursive(row, name);
        return t != nullptr && t->GetGameObject()->ActiveInHierarchy();
    }
    // Requests are matched by path, so other traffic is left out, while a retry of the list counts
    // as one more.
    int ListRequests() const {
        int n = 0;
        for (const auto& u : sent_) {
            n += u.find("/Brightlake_Rank_VOR") != std::string::npos ? 1 : 0;
        }
        return n;
    }

    std::vector<std::string> sent_;
    eng::Headless app_;
};

TEST_F(TheWealthRanking, DrawsEachEntryByItsPlaceAndThePlayersOwnRowAt1001) {
    RichRankUI* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(ListRequests(), 1);
    // The reply is handed in directly and no frame is stepped before the checks, so the open
    // window has to redraw within this call.
    RichRankDataManager::OnReply(kList);
    ASSERT_EQ(w->rows.size(), 4u);
    struct Row {
        const char* rank;
        const char* name;
        const char* stage;
        const char* money;
        bool stripe;
        bool medal;
    };
    // The index plus one is the rank: indices 0 and 2 become the odd ranks 1 and 3 and get the
    // stripe, and the first three get a medal. An amount of 0.3 is padded to 0.30元.
    const Row expected[] = {{"1", "甲", "40", "128.50元", true, true},
                            {"2", "乙", "31", "66.00元", false, true},
                            {"3", "丙", "22", "20.25元", true, true},
                            {"4", "丁", "9", "0.30元", false, false}};
    for (size_t i = 0; i < 4; ++i) {
        eng::Transform* row = w->rows[i].Get();
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(Part(row, "rankText"), expected[i].rank) << "the place in the list, not the row's rankNo";
        EXPECT_EQ(Part(row, "name"), expected[i].name);
        EXPECT_EQ(Part(row, "stage"), expected[i].stage);
        EXPECT_EQ(Part(row, "money"), expected[i].money);
        EXPECT_EQ(Shown(row, "bg1"), expected[i].stripe) << i;
        EXPECT_EQ(Shown(row, "rankbg"), expected[i].medal) << i;
        EXPECT_FALSE(Shown(row, "ziji")) << i;
    }
    const auto* medal =
        mFindChildRecursive(w->rows[1].Get(), "rankbg")->GetGameObject()->GetComponent<eng::Image>();
    // The null check comes first because two missing sprites would compare equal in the next line.
    ASSERT_NE(medal->sprite, nullptr);
    EXPECT_EQ(medal->sprite, w->rankImgs[1]);
    eng::Transform* own = w->myself.Get();
    EXPECT_EQ(Part(own, "rankText"), "1001");
    EXPECT_EQ(Part(own, "name"), PlayerData::Name());
    EXPECT_EQ(Part(own, "money"), "12.50元");
    EXPECT_EQ(Part(own, "stage"), "18");
    EXPECT_TRUE(Shown(own, "ziji"));
    EXPECT_TRUE(Shown(own, "bg1")) << "1001 is odd";
}

TEST_F(TheWealthRanking, LoadsTheListOncePerRun) {
    RichRankUI* w = Open();
    RichRankDataManager::OnReply(kList);
    // Only the window goes away here; the list stays with RichRankDataManager, which is what the
    // second opening draws from.
    w->DestroySelf();
    app_.StepFrames(1);
    const int asked = ListRequests();
    RichRankUI* again = Open();
    EXPECT_EQ(again->rows.size(), 4u) << "drawn at once from the loaded list";
    app_.StepFrames(2);
    EXPECT_EQ(ListRequests(), asked) << "a loaded list is not asked for again";
}

TEST_F(TheWealthRanking, AFailedOrRefusedLoadShowsNothingAndTheNextOpeningAsksAgain) {
    RichRankUI* w = Open();
    ASSERT_TRUE(WaitForTheRequest());
    EXPECT_EQ(ListRequests(), 2) << "tried and retried";
    // After the network failure, a refusal from the server is handed in as well. Neither may leave
    // rows or mark the list as loaded.
    RichRankDataManager::OnReply(R"({"code":"bad_parameter","message":"x"})");
    EXPECT_TRUE(w->rows.empty());
    EXPECT_FALSE(RichRankDataManager::Loaded());
    w->DestroySelf();
    app_.StepFrames(1);
    RichRankUI* again = Open();
    // Two tries from the first opening plus the first try of the second make 3.
    EXPECT_EQ(ListRequests(), 3);
    RichRankDataManager::OnReply(kList);
    EXPECT_EQ(again->rows.size(), 4u);
}

}  // namespace
}  // namespace game
