// Tests for the window manager: one window per type (also while it closes), closeOthers, the close
// sounds, the close-wait on "Finished", the confirm dialog's immediate destroy, pop-up callbacks,
// the forced update window, the message channels and item gains, the data assets' fallbacks and
// the countdown. A headless world with the shipped templates and a silent sound backend.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/app/Headless.h"
#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessReset.h"
#include "engine/core/World.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/ui/Canvas.h"
#include "game/gamedata/GlobalData.h"
#include "game/gamedata/PlayerData.h"
#include "game/shell/AudioManager.h"
#include "game/shell/AudioNames.h"
#include "game/shell/CoinCounter.h"
#include "game/shell/ConfirmUI.h"
#include "game/shell/CountingDownUI.h"
#include "game/shell/EventCenter.h"
#include "game/shell/MessageUI.h"
#include "game/shell/NotBuiltYet.h"
#include "game/shell/PopUIBase.h"
#include "game/shell/SpriteMapping.h"
#include "game/shell/TipsUI.h"
#include "game/shell/UIManager.h"
#include "game/shell/UIMapping.h"
#include "game/shell/startup/StartupComponents.h"

namespace game {
namespace {

using ::testing::ElementsAre;

// A pop-up with both backgrounds, standing in for a window a later change builds.
constexpr const char* kPopTemplate = R"({
  "name": "TestPop",
  "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                 {"type": "Animator", "popUpTarget": "panel"}],
  "children": [{"name": "closeBg", "components": [{"type": "RectTransform", "anchorMin": [0, 0],
                 "anchorMax": [1, 1], "sizeDelta": [0, 0]}, {"type": "Image", "color": "#00000080"}]},
               {"name": "panel", "components": [{"type": "RectTransform", "sizeDelta": [400, 300]},
                 {"type": "Image"}],
                "children": [{"name": "bgPop", "components": [{"type": "RectTransform"}]},
                             {"name": "bgNormal", "components": [{"type": "RectTransform"}]}]}]
})";
// A window without an animator: it opens and closes at once.
constexpr const char* kPlainTemplate = R"({"name": "TestPlain", "components": [{"type": "RectTransform"}]})";

// Adds nothing to PopUIBase, so what the pop-up test observes is the base class's own behaviour.
// It is paired with kPopTemplate, whose "closeBg", "bgPop" and "bgNormal" children supply the
// objects behind the fields that test reads.
class TestPop : public PopUIBase {};
class TestMenu : public UIBase {
public:
    // Makes this the silent window: showing it starts no effect sound, and closing it plays
    // "click" where other windows play "closeview". Tests that list sounds exactly rely on this
    // when they open the menu.
    bool haveAudio() const override { return false; }
};
// Overrides nothing, so the different parent and the refused close requests seen in the tests go
// with eUIType::UpdateAPKUI, not with this class.
class TestUpdate : public UIBase {};

// Gives each test a headless world in which three window types are swapped for small test classes
// and templates. SetUp saves the factories it replaces and TearDown puts them back, so that tests
// of the real windows in the same process are not affected.
class WindowManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(eng::PlayerPrefs::Open(":memory:"));
        eng::Audio::Init(true);
        // The observer holds `this`, so it must be gone before the fixture is. The process reset
        // in TearDown drops it.
        NotBuiltYet::SetObserver([this](const std::string& call) { seams_.push_back(call); });
        Fake(eUIType::SingInUI, kPopTemplate);
        Fake(eUIType::MainUI, kPlainTemplate);
        Fake(eUIType::UpdateAPKUI, kPlainTemplate);
        // Stand-ins for windows other areas build: theirs come back after the test.
        for (eUIType t : kFaked) {
            // Has to run before the Register calls below, which replace these factories. Pushing
            // in the order of kFaked makes saved_[i] belong to kFaked[i], which TearDown counts
            // on.
            saved_.push_back(UIRegistry::Find(t));
        }
        UIRegistry::Register<TestPop>(eUIType::SingInUI);
        UIRegistry::Register<TestMenu>(eUIType::MainUI);
        UIRegistry::Register<TestUpdate>(eUIType::UpdateAPKUI);
        ui_ = UIManager::instance();
    }
    void TearDown() override {
        for (size_t i = 0; i < kFaked.size(); ++i) {
            const eUIType t = kFaked[i];
            // An empty std::function means the type had no factory when the test began. Putting
            // the old state back then means removing the test's factory, not registering an empty
            // one.
            if (saved_[i]) {
                UIRegistry::RegisterFactory(t, saved_[i]);
            } else {
                UIRegistry::Unregister(t);
            }
            const std::string path = "ui/" + std::string(ToString(t));
            // The text and the template loaded from it are dropped separately. With just one of
            // them removed, a later user of the same path could still meet the fake window.
            eng::Resources::UnregisterText(path);
            eng::UnloadTemplate(path);
        }
        // Runs after the factories are back and while the preferences are still open; it also
        // releases the observer that points at this fixture.
        eng::ProcessReset::All();
        eng::PlayerPrefs::Close();
    }
    // Puts a test template at "ui/<type>", the path UIMapping gives for that type. A template
    // already loaded for the path is unloaded first, so that the next load reads the new text.
    static void Fake(eUIType type, const char* tmpl) {
        const std::string path = "ui/" + std::string(ToString(type));
        eng::UnloadTemplate(path);
        eng::Resources::RegisterText(path, tmpl);
    }

    // The effect sounds started since `from` (a value of AudioManager::index()), oldest first.
    static std::vector<std::string> SoundsSince(int from) {
        // Walks the ring of effect channels from `from` up to, but not including, the current
        // index. With 8 channels, for example, from 6 to index 1 reads channels 6, 7 and 0. Equal
        // values mean no sound, so a full round of kEffectChannels sounds would also read as none;
        // keep the number of sounds between two readings below that.
        std::vector<std::string> names;
        for (int i = from; i != AudioManager::index(); i = (i + 1) % AudioManager::kEffectChannels) {
            eng::AudioSource* s = AudioManager::sound(i);
            // A channel without a clip still adds an entry, so the list keeps its length and a
            // failed comparison shows where the clip was absent.
            names.push_back(s->Clip() != nullptr ? s->Clip()->Name() : "?");
        }
        return names;
    }
    // Reads the live components under messageRoot at the moment of the call, so a message counts
    // from its creation until its object is destroyed.
    int ItemMessages() const {
        return static_cast<int>(
            ui_->messageRoot->GetGameObject()->GetComponentsInChildren<ItemMessage>().size());
    }
    MessageUI* Messages() const {
        return ui_->messageRoot->GetGameObject()->GetComponentInChildren<MessageUI>(true);
    }

    // A type faked in SetUp must be listed here as well: this array decides which factories are
    // saved and which factories, texts and templates are undone in TearDown.
    static constexpr std::array<eUIType, 3> kFaked = {eUIType::SingInUI, eUIType::MainUI,
                                                      eUIType::UpdateAPKUI};
    // Runs parallel to kFaked; an entry is empty where the type had no factory.
    std::vector<UIRegistry::Factory> saved_;
    // Being a member, the world exists before SetUp begins and is destroyed after TearDown has
    // finished, so both can use the managers in it.
    eng::Headless app_;
    UIManager* ui_ = nullptr;
    // The calls reported through NotBuiltYet, in order, such as "UIManager::Show(ShopUI)".
    std::vector<std::string> seams_;
};

TEST_F(WindowManagerTest, ShowingAnOpenTypeReturnsTheSameWindowSilentlyAlsoWhileItCloses) {
    // Sounds are measured from a reading of the channel index, so the reading has to come before
    // the action whose sounds are wanted. It is taken anew for each of the three Show calls.
    int sounds = AudioManager::index();
    UIBase* tips = ui_->Show(eUIType::TipsUI);
    ASSERT_NE(tips, nullptr);
    EXPECT_EQ(tips->uiType(), eUIType::TipsUI);
    EXPECT_THAT(SoundsSince(sounds), ElementsAre(AudioNames::openview));
    ASSERT_TRUE(tips->animator);
    // No frame has been stepped yet, so the opening animation is started within Show itself.
    EXPECT_EQ(tips->animator->CurrentState(), "PopUpIn");

    sounds = AudioManager::index();
    EXPECT_EQ(ui_->Show(eUIType::TipsUI), tips);
    EXPECT_TRUE(SoundsSince(sounds).empty());

    app_.StepFrames(30);
    tips->Close();
    ASSERT_TRUE(tips->isClosing());
    // Read after Close, because the closing sound would otherwise be counted against the Show call
    // below.
    sounds = AudioManager::index();
    // The reference turns false once the window is destroyed. The raw pointer does not, so `tips`
    // must not be used after frames have run to the end of the closing animation.
    eng::ObjRef<UIBase> closing(tips);
    EXPECT_EQ(ui_->Show(eUIType::TipsUI), tips) << "the caller receives the closing window";
    EXPECT_TRUE(SoundsSince(sounds).empty());
    EXPECT_TRUE(tips->isClosing());

    // "PopUpOut" runs, reaches "Finished", and only then is the window gone.
    app_.StepFrames(2);
    EXPECT_TRUE(closing);
    // The 120 frames are an upper limit, not the expected length: StepUntil reports whether the
    // condition came true, and the assertion fails if the window is still there at the end.
    ASSERT_TRUE(app_.StepUntil([&] { return !closing; }, 120));
    EXPECT_EQ(ui_->GetShowInstance(eUIType::TipsUI), nullptr);
    // Compared with null and not with `tips`, since a new window may happen to get the address of
    // the destroyed one.
    EXPECT_NE(ui_->Show(eUIType::TipsUI), nullptr) << "a closed type opens afresh";
}

TEST_F(WindowManagerTest, ShowMainMenuWithCloseOthersClosesEveryOtherWindowFirst) {
    // References are used because all three windows are destroyed while the test still asks about
    // them.
    eng::ObjRef<UIBase> tips(ui_->Show(eUIType::TipsUI));
    eng::ObjRef<UIBase> confirm(ui_->Show(eUIType::ConfirmUI));
    eng::ObjRef<UIBase> pop(ui_->Show(eUIType::SingInUI));
    ASSERT_TRUE(tips && confirm && pop);
    // OpenTypes lists the windows in the order they were opened, which makes the list exact and
    // not just a set.
    EXPECT_THAT(ui_->OpenTypes(), ElementsAre(eUIType::TipsUI, eUIType::ConfirmUI, eUIType::SingInUI));

    UIBase* menu = ui_->Show(eUIType::MainUI, true);
    ASSERT_NE(menu, nullptr);
    // Checked before any frame, so the closes are begun inside Show. The confirm dialog takes the
    // animated way here, although its own buttons remove it at once; were it destroyed already,
    // its reference could not be followed on this line.
    EXPECT_TRUE(tips->isClosing() && confirm->isClosing() && pop->isClosing());
    // Each leaves the registry as its own animation ends, not during the loop.
    ASSERT_TRUE(app_.StepUntil([&] { return !tips && !confirm && !pop; }, 120));
    EXPECT_THAT(ui_->OpenTypes(), ElementsAre(eUIType::MainUI));
    // Newest on top: the menu is the last child of the content root.
    EXPECT_EQ(ui_->contentRoot->GetChild(ui_->contentRoot->ChildCount() - 1), menu->GetTransform());
}

// Pins down that the sound belongs to the request and the closing to the window. Two calls on each
// of two windows give four sounds, in call order, while each window leaves the registry once.
TEST_F(WindowManagerTest, ClosingTwicePlaysTheSoundTwiceButClosesOnce) {
    UIBase* tips = ui_->Show(eUIType::TipsUI);
    UIBase* menu = ui_->Show(eUIType::MainUI);  // Silent window: "click" instead.
    int sounds = AudioManager::index();
    tips->Close();
    tips->Close();
    menu->Close();
    menu->Close();
    EXPECT_THAT(SoundsSince(sounds), ElementsAre(AudioNames::closeview, AudioNames::closeview,
                                                 AudioNames::click, AudioNames::click));
    // Without an animator the close is immediate; the second call found it closing already.
    EXPECT_EQ(ui_->GetShowInstance(eUIType::MainUI), nullptr);
    // The pointer is still good here: no frame has run since Close, so the closing animation has
    // not ended and the window is only marked as closing.
    eng::ObjRef<UIBase> ref(tips);
    ASSERT_TRUE(app_.StepUntil([&] { return !ref; }, 120));
    EXPECT_TRUE(ui_->OpenTypes().empty());

    sounds = AudioManager::index();
    ui_->Close(eUIType::ShopUI);  // Not open: nothing at all.
    // By now TipsUI has been destroyed, so closing by type treats a window that was open earlier
    // just like ShopUI, which was not opened in this test: no sound and no error.
    ui_->Close(eUIType::TipsUI);
    EXPECT_TRUE(SoundsSince(sounds).empty());
}

TEST_F(WindowManagerTest, TheConfirmDialogRunsItsActionAndIsGoneAtOnce) {
    struct Case {
        const char* name;
        bool confirm;
        bool withClose;
        // The actions expected to have run, in order. An empty list means the button closes the
        // dialog without calling anything.
        std::vector<std::string> ran;
    };
    // The third case passes no close action. The close button must then still dismiss the dialog
    // and must not call the empty function.
    for (const Case& c : {Case{"confirm", true, true, {"confirm"}}, Case{"cancel", false, true, {"close"}},
                          Case{"cancel without a close action", false, false, {}}}) {
        SCOPED_TRACE(c.name);
        // Fresh for each case, as both actions append to it by reference. They run inside Click
        // below, while the list is still in scope.
        std::vector<std::string> ran;
        auto* dialog = ui_->Show<ConfirmUI>(eUIType::ConfirmUI);
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(dialog->continueBtn && dialog->closeBtn);
        EXPECT_FALSE(dialog->content->text.empty());
        dialog->SetAction([&] { ran.push_back("confirm"); },
                          c.withClose ? std::function<void()>([&] { ran.push_back("close"); }) : nullptr);
        // Taken before the click so that two moments can be told apart: the manager forgets the
        // window during the click, while the object itself is checked after one more frame.
        eng::ObjRef<eng::GameObject> obj(dialog->GetGameObject());
        (c.confirm ? dialog->continueBtn : dialog->closeBtn)->Click();
        EXPECT_EQ(ran, c.ran);
        EXPECT_EQ(ui_->GetShowInstance(eUIType::ConfirmUI), nullptr) << "no closing animation";
        app_.StepFrames(1);
        EXPECT_FALSE(obj);
    }
}

// The previous test calls Click on the button directly. This one taps the screen, so it also
// covers the way from a touch position to the button, which fails if something else lies on top of
// it.
TEST_F(WindowManagerTest, ATapOnTheConfirmButtonConfirms) {
    auto* dialog = ui_->Show<ConfirmUI>(eUIType::ConfirmUI);
    ASSERT_NE(dialog, nullptr);
    int confirmed = 0;
    // Given without a second argument: the close action is optional.
    dialog->SetAction([&] { ++confirmed; });
    app_.StepSeconds(0.5f);  // Popped in.
    // Measured after the opening animation has had its half second, because the panel, and the
    // button with it, may be elsewhere or smaller while it pops in.
    const eng::Vec2 at =
        dialog->continueBtn->GetGameObject()->GetComponent<eng::RectTransform>()->ScreenCenter();
    app_.Tap({at.x, at.y});
    EXPECT_EQ(confirmed, 1);
    EXPECT_EQ(ui_->GetShowInstance(eUIType::ConfirmUI), nullptr);
}

TEST_F(WindowManagerTest, APopUpRunsItsCallbackOnceAfterItsCloseAndShowsTheNormalBackground) {
    auto* pop = ui_->Show<TestPop>(eUIType::SingInUI);
    ASSERT_NE(pop, nullptr);
    ASSERT_TRUE(pop->bgPop && pop->bgNormal);
    // The pop-up starts with the normal background, and ChangePopBg(true) swaps the pair, so that
    // one of the two is active at a time.
    EXPECT_FALSE(pop->bgPop->ActiveSelf());
    EXPECT_TRUE(pop->bgNormal->ActiveSelf());
    pop->ChangePopBg(true);
    EXPECT_TRUE(pop->bgPop->ActiveSelf());
    EXPECT_FALSE(pop->bgNormal->ActiveSelf());

    int runs = 0;
    bool closingWhenRun = false;
    // The callback may read the window because it runs during the close request, before the
    // closing animation has had a frame to finish and destroy it.
    pop->SetCallBack([&] {
        ++runs;
        closingWhenRun = pop->isClosing();
    });
    // The dimmed background closes it, like the close button.
    ASSERT_TRUE(pop->closeBg);
    // The template gives "closeBg" just a RectTransform and an Image, so the Button found here was
    // added by the window's own set-up. This click begins the close; the Close call after it finds
    // the window closing already and must not run the callback again, hence one run.
    pop->closeBg->GetGameObject()->GetComponent<eng::Button>()->Click();
    pop->Close();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(closingWhenRun) << "cb runs after the close has begun";
}

TEST_F(WindowManagerTest, TheForcedUpdateWindowSitsUnderWindowRootAndIgnoresCloseRequests) {
    UIBase* update = ui_->Show(eUIType::UpdateAPKUI);
    ASSERT_NE(update, nullptr);
    // The update window has a root of its own, apart from contentRoot, where TipsUI goes.
    EXPECT_EQ(update->GetTransform()->Parent(), ui_->windowRoot.Get());
    EXPECT_EQ(ui_->Show(eUIType::TipsUI)->GetTransform()->Parent(), ui_->contentRoot.Get());
    // Read after TipsUI has opened, so its opening sound is left out and just the sounds of
    // closing are compared below.
    const int sounds = AudioManager::index();
    ui_->Close(eUIType::UpdateAPKUI);
    // The second kind of close request: first by type, now through closeOthers. This one does
    // close TipsUI, which gives the single "closeview"; the menu is silent, and the update window
    // adds nothing.
    ui_->Show(eUIType::MainUI, true);
    app_.StepFrames(60);
    EXPECT_EQ(ui_->GetShowInstance(eUIType::UpdateAPKUI), update);
    EXPECT_FALSE(update->isClosing());
    EXPECT_THAT(SoundsSince(sounds), ElementsAre(AudioNames::closeview)) << "only TipsUI's";
    // Goes round the refused close request and takes the window out of the registry at once, with
    // no frame in between.
    update->DestroySelf();  // Its own cancel button's way out.
    EXPECT_EQ(ui_->GetShowInstance(eUIType::UpdateAPKUI), nullptr);
}

TEST_F(WindowManagerTest, AWindowNotBuiltYetIsLoggedAndNotOpened) {
    // Show returns null for a type that has no window yet, so callers have to check the result.
    // The call is reported to the observer, and the type does not count as open afterwards.
    EXPECT_EQ(ui_->Show(eUIType::ShopUI), nullptr);
    EXPECT_THAT(seams_, ::testing::Contains("UIManager::Show(ShopUI)"));
    EXPECT_EQ(ui_->GetShowInstance(eUIType::ShopUI), nullptr);

    // A built window opens as asked and is not reported.
    RegisterStartupComponents();
    // The startup registration just above gives ExitConfirmUI its factory. The same call then
    // returns a window and leaves no report, which shows that the report depends on the missing
    // window and not on the type.
    UIBase* exit = ui_->Show(eUIType::ExitConfirmUI);
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(ui_->GetShowInstance(eUIType::ExitConfirmUI), exit);
    EXPECT_THAT(seams_, ::testing::Not(::testing::Contains("UIManager::Show(ExitConfirmUI)")));
}

TEST_F(WindowManagerTest, TheManagerIsOneAndSurvivesSceneLoads) {
    EXPECT_EQ(UIManager::instance(), ui_);
    EXPECT_TRUE(ui_->GetGameObject()->GetScene()->IsPersistent());
    // Must exist before the second manager is added, or the message it logs would be missed.
    eng::LogCapture log;
    eng::GameObject* intruder = eng::GameObject::Create("second");
    // A second manager is added on purpose. It is reported in the log, and instance() still gives
    // the first one after a frame has passed.
    intruder->AddComponent<UIManager>();
    app_.StepFrames(1);
    EXPECT_EQ(UIManager::instance(), ui_);
    EXPECT_TRUE(log.Contains("second instance"));
}

TEST_F(WindowManagerTest, RedPacketMessagesCarryTheRedTagOnlyWhileRedPacketsAreOn) {
    std::vector<std::string> shown;
    eng::Connection c = EventCenter::ShowMessage.Subscribe([&](const std::string& t) { shown.push_back(t); });
    // There is no server record yet, which counts as red packets being off: the text goes out
    // unchanged.
    UIManager::ShowRedPacketMessage("余额不足");
    PlayerData::serverData() = protocol::RedPacketServerData{};
    // Creating the record is not what turns the tag on; this flag is. With it set, the same text
    // gets the coloured prefix.
    PlayerData::serverData()->redOpen = true;
    UIManager::ShowRedPacketMessage("余额不足");
    // Sent while red packets are on, to show that the plain ShowMessage does not add the tag.
    UIManager::ShowMessage("广告拉取过于频繁");
    EXPECT_THAT(shown,
                ElementsAre("余额不足", "<color='#FF0000'>【红包】</color>余额不足", "广告拉取过于频繁"));
}

TEST_F(WindowManagerTest, AFloatingMessageRisesHidesAndIsReplacedByTheNextOne) {
    MessageUI* messages = Messages();
    ASSERT_NE(messages, nullptr);
    ASSERT_TRUE(messages->MsgGo && messages->MsgContent);
    auto* panel = messages->MsgGo->GetComponent<eng::RectTransform>();
    EXPECT_FALSE(messages->MsgGo->ActiveSelf());

    UIManager::ShowMessage("第一条");
    // Leaves the first message well on its way up. Its hide would be due between 0.8 and 1.3
    // seconds after it was shown, the span in which the second message is seen to vanish below.
    app_.StepSeconds(0.8f);
    const float risen = panel->anchoredPosition.y;
    EXPECT_GT(risen, messages->orgPos.y + 100);
    UIManager::ShowMessage("第二条");
    EXPECT_EQ(messages->MsgContent->text, "第二条");
    // An exact comparison is right here: no frame has run since the second message, so the panel
    // was put straight back to orgPos and has not begun to move.
    EXPECT_EQ(panel->anchoredPosition.y, messages->orgPos.y) << "the rise starts over";
    app_.StepSeconds(0.8f);
    // Now 1.6 seconds after the first message, past the time of its own hide. Still being visible
    // means the second message replaced that hide instead of adding to it.
    EXPECT_TRUE(messages->MsgGo->ActiveSelf()) << "the first message's hide was cancelled";
    app_.StepSeconds(0.5f);
    EXPECT_FALSE(messages->MsgGo->ActiveSelf());
    // Hiding leaves the panel at the top of its rise; the return to orgPos happens when the next
    // message is shown.
    EXPECT_NEAR(panel->anchoredPosition.y, MessageUI::kRiseHeight, 0.5f);
}

TEST_F(WindowManagerTest, ThreeItemGainsInOneFrameMakeThreeItemMessagesAtOnce) {
    MessageUI* messages = Messages();
    ASSERT_NE(messages, nullptr);
    EventCenter::GainItem.Invoke(3001, 2);
    EventCenter::GainItem.Invoke(3002, 1);
    EventCenter::GainItem.Invoke(3003, 5);
    // No frame has been stepped since the three events, so the messages are made while the events
    // are handled, and the queue is empty again by the time the last Invoke returns.
    EXPECT_EQ(ItemMessages(), 3);
    EXPECT_TRUE(messages->items.empty());
    std::vector<std::string> texts;
    for (ItemMessage* m : ui_->messageRoot->GetGameObject()->GetComponentsInChildren<ItemMessage>()) {
        ASSERT_TRUE(m->num && m->icon);
        texts.push_back(m->num->text);
        EXPECT_NE(m->icon->sprite, nullptr) << "the item's small icon";
    }
    // The texts come in the order of the gains, so "+2" belongs to item 3001 and "+5" to 3003. The
    // amounts differ so that a mixed-up order would show.
    EXPECT_THAT(texts, ElementsAre("+2", "+1", "+5"));
    // The later dequeues find nothing; each message rises and is gone after a second.
    app_.StepSeconds(0.5f);
    EXPECT_EQ(ItemMessages(), 3);
    // Brings the total to 1.1 seconds, just past the one second a message lives. At 0.5 seconds
    // all three were still there.
    app_.StepSeconds(0.6f);
    EXPECT_EQ(ItemMessages(), 0);
}

TEST_F(WindowManagerTest, DataAssetsFallBackAsDocumented) {
    // Every type has exactly one row, naming ui/<type>.
    for (int i = 0; i < kUITypeCount; ++i) {
        const auto type = static_cast<eUIType>(i);
        EXPECT_EQ(UIMapping::instance().TemplatePath(type), "ui/" + std::string(ToString(type)));
    }
    eng::LogCapture log;
    // An unknown name gives a usable, childless template instead of null, so the caller can
    // instantiate it without a check. The name in the log is what tells that it was missing.
    auto missing = TemplateMapping::GetTemplate("noSuchTemplate");
    ASSERT_NE(missing, nullptr);
    auto made = eng::Instantiate(*missing);
    ASSERT_TRUE(made);
    EXPECT_EQ((*made)->GetTransform()->ChildCount(), 0);
    EXPECT_TRUE(log.Contains("noSuchTemplate"));

    // An unknown key gives the very sprite stored as "default". The last line then makes sure that
    // a known key does not end up there too.
    auto fallback = SpriteMapping::GetSprite("9999");
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback, SpriteMapping::GetSprite("default"));
    EXPECT_NE(SpriteMapping::GetSprite("3001"), fallback);
}

TEST_F(WindowManagerTest, TheCoinCounterShowsTheBalanceAndCountsUpOnAGain) {
    UIBase* menu = ui_->Show(eUIType::MainUI);
    // The plain template has no children, so the coin display found below was put under the menu
    // by this call.
    menu->InjectCoin();
    ASSERT_TRUE(menu->coinTrans);
    EXPECT_EQ(menu->coinTrans->Parent(), menu->GetTransform());
    auto* counter = menu->coinTrans->GetGameObject()->GetComponent<CoinCounter>();
    ASSERT_NE(counter, nullptr);
    // Read, not assumed to be zero, so the checks hold for whatever balance a new player begins
    // with.
    const int start = PlayerData::Coin();
    EXPECT_EQ(counter->Shown(), start);
    PlayerData::AddCoin(100);
    // The gain is caught halfway: from a balance of 0, the counter would show something between 1
    // and 99 here and exactly 100 at 0.7 seconds. The balance in PlayerData is not what is being
    // animated.
    app_.StepSeconds(0.2f);
    EXPECT_GT(counter->Shown(), start);
    EXPECT_LT(counter->Shown(), start + 100);
    app_.StepSeconds(0.5f);
    EXPECT_EQ(counter->Shown(), start + 100);
}

TEST_F(WindowManagerTest, TheCountdownPausesTheBattleShowsEachTimerAndCloses) {
    auto* countdown = ui_->Show<CountingDownUI>(eUIType::CountingDownUI);
    ASSERT_NE(countdown, nullptr);
    // The pause is in force as soon as Show returns, before the first frame of the countdown.
    EXPECT_TRUE(GlobalData::isPaused);
    eng::ObjRef<UIBase> ref(countdown);
    std::vector<std::string> seen;
    // The condition doubles as a recorder: it notes the active timer on each poll and ends once
    // the window is destroyed. `countdown` is followed only while `ref` still holds.
    ASSERT_TRUE(app_.StepUntil(
        [&] {
            if (ref) {
                // Works as an "if" with a variable: the body runs once when "timers" is found and
                // not at all when it is missing, because the step sets the pointer to null.
                for (eng::Transform* t = countdown->GetTransform()->Find("timers"); t != nullptr;
                     t = nullptr) {
                    for (int i = 0; i < t->ChildCount(); ++i) {
                        const std::string& name = t->GetChild(i)->GetGameObject()->Name();
                        // A timer stays active over many frames, so a name is added only when it
                        // differs from the last one: polls of timer3, timer3, timer2 give two
                        // entries. A timer that came back later would be listed again and fail the
                        // comparison.
                        if (t->GetChild(i)->GetGameObject()->ActiveSelf() &&
                            (seen.empty() || seen.back() != name)) {
                            seen.push_back(name);
                        }
                    }
                }
            }
            return !ref;
        },
        600));
    EXPECT_THAT(seen, ElementsAre("timer3", "timer2", "timer1", "timer0"));
    // The window lifts the pause itself as it goes; nothing in the test resets the flag.
    EXPECT_FALSE(GlobalData::isPaused);
}

}  // namespace
}  // namespace game
