// Tests for the desktop stand-in of the Android side: the WeChat code it makes up (format, one
// code per device, delivered on a later frame and not inside the call), its logging and QQ
// answers, and an unknown method.
#include "game/platform/AndroidHost.h"

#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/app/Device.h"
#include "protocol/DevLoginCode.h"
#include "tests/game/platform/PlatformFixture.h"

namespace game {
namespace {

using ::testing::ElementsAre;
using testing_support::PlatformTest;

// A device whose id the test chooses; the rest as on the desktop.
class FixedIdDevice final : public eng::DeviceServices {
public:
    // The id is fixed at construction, so a test moves to another device by installing a new
    // object.
    explicit FixedIdDevice(std::string id) : id_(std::move(id)) {}
    std::string PersistentDataPath() override { return "."; }
    std::string DeviceModel() override { return "test"; }
    std::string OperatingSystem() override { return "test"; }
    std::string DeviceUniqueId() override { return id_; }
    bool OpenURL(const std::string&) override { return false; }
    // The same for every instance, so two devices made here differ in nothing but their unique id.
    std::string NewGuid() override { return "00000000-0000-4000-8000-000000000000"; }
    void SetClipboard(const std::string&) override {}
    std::string GetClipboard() override { return {}; }

private:
    std::string id_;
};

class DesktopHostTest : public PlatformTest {
protected:
    void SetUp() override {
        // The base goes first because it resets the current host and prepares calls_, which the
        // receiver below appends to.
        PlatformTest::SetUp();
        DesktopAndroidHost::SetLoginReceiver(
            [this](const std::string& code) { calls_.push_back("LoadingUI::DoWeiXinLogin(" + code + ")"); });
    }
    void TearDown() override {
        // The receiver holds this, so it must be gone before the fixture is destroyed.
        DesktopAndroidHost::SetLoginReceiver({});
        // Drops the test's device, so that its id does not reach the next test.
        eng::Device::Set(nullptr);
        PlatformTest::TearDown();
    }
    // The code weiLogin delivers on a device with this id.
    std::string CodeFor(const std::string& deviceId) {
        eng::Device::Set(std::make_unique<FixedIdDevice>(deviceId));
        // Forgets the answers of earlier calls, so the count below covers this request alone.
        calls_.clear();
        AndroidHost::Current().Call("weiLogin");
        // The answer comes on a later frame. One frame is enough, as the first test shows; the
        // second would also bring out a duplicate.
        app_.StepFrames(2);
        // No answer and several answers both come back as an empty string, which the caller's
        // check on the first code turns into a failure.
        if (calls_.size() != 1) {
            return "";
        }
        // This is the whole recorded call with the code inside it, which serves as well as the
        // bare code for comparing devices.
        return calls_[0];
    }
};

TEST_F(DesktopHostTest, WeiLoginAnswersOnALaterFrameWithADevCode) {
    eng::Device::Set(std::make_unique<FixedIdDevice>("0123456789abcdef0123456789abcdef"));
    AndroidHost::Current().Call("weiLogin");
    EXPECT_TRUE(calls_.empty()) << "not inside the call";
    app_.StepFrames(1);
    ASSERT_EQ(calls_.size(), 1u);
    const std::string expected = "LoadingUI::DoWeiXinLogin(" + DesktopAndroidHost::LoginCode() + ")";
    EXPECT_EQ(calls_[0], expected);
    EXPECT_TRUE(protocol::IsValidDevLoginCode(DesktopAndroidHost::LoginCode()));
    // The id is this 16-digit run written twice, so looking for one run also rules out either half
    // of the id.
    EXPECT_THAT(DesktopAndroidHost::LoginCode(), ::testing::Not(::testing::HasSubstr("0123456789abcdef")))
        << "the device id is not handed out as the code";
    app_.StepFrames(3);
    EXPECT_EQ(calls_.size(), 1u) << "one answer per call";
}

TEST_F(DesktopHostTest, OneDeviceIsOnePlayerAndTwoDevicesAreTwo) {
    const std::string first = CodeFor("0123456789abcdef0123456789abcdef");
    // A second device object with the same id must give the same code, so the code cannot depend
    // on the object or on the number of calls.
    const std::string again = CodeFor("0123456789abcdef0123456789abcdef");
    const std::string other = CodeFor("fedcba9876543210fedcba9876543210");
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
}

TEST_F(DesktopHostTest, LogActionLogsAndAddQQGroupShowsAMessage) {
    AndroidHost::Current().Call("LogAction");
    EXPECT_TRUE(log_.Contains("LogAction"));
    AndroidHost::Current().Call("AddQQGroup");
    // No frame is stepped here, so the message is shown inside the call, unlike the login answer.
    // A single element also shows that LogAction made no recorded call.
    EXPECT_THAT(calls_, ElementsAre(::testing::StartsWith("UIManager::ShowMessage(")));
}

TEST_F(DesktopHostTest, AnUnknownMethodIsWarnedAndDoesNothing) {
    AndroidHost::Current().Call("openWallet");
    // Stepping frames gives a delayed answer the chance to show up before the list is checked.
    app_.StepFrames(2);
    EXPECT_TRUE(calls_.empty());
    EXPECT_TRUE(log_.Contains("openWallet"));
}

}  // namespace
}  // namespace game
