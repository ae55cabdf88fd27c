// The wealth ranking's list and window.
#include "game/battlefront/RichRankUI.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/resources/Template.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/battlefront/BattleEndlessStartUI.h"
#include "game/gamedata/PlayerData.h"
#include "game/gamedata/Utils.h"
#include "game/server/HttpAdapter.h"
#include "game/shell/EventCenter.h"

namespace game {

namespace {

// Fetches a wealth list once, keeps it in static state and draws it in whichever windows are
// alive. Show calls RequestList, which raises RefreshRichRankList at once if the list is loaded
// and otherwise after a good reply; each window subscribed in Awake then rebuilds its rows in
// Refresh. The windows never receive the list as an argument but read richRankDatas, so it must be
// stored before the event is raised. RenderRow fills list rows and the player's own row alike.
constexpr const char* kRowTemplate = "ui/RichRankItem";  // The same row as "myself".
constexpr float kRowHeight = 84;

void SetShown(eng::Transform* t, bool shown) {
    if (t != nullptr) {
        t->GetGameObject()->SetActive(shown);
    }
}

// The Text is searched for through the named child, so that child may be a mere container. A
// missing child or Text leaves the row unchanged.
void SetText(eng::Transform* row, const char* name, const std::string& value) {
    eng::Transform* t = mFindChildRecursive(row, name);
    if (eng::Text* text =
            t != nullptr ? t->GetGameObject()->GetComponentInChildren<eng::Text>(true) : nullptr) {
        text->text = value;
    }
}

}  // namespace

// ---- the list ------------------------------------------------------------------------------------

std::optional<std::vector<RichRankData>> RichRankDataManager::Parse(std::string_view reply) {
    // With exceptions off, malformed JSON yields a discarded value, which is not an array and so
    // fails the next check.
    const nlohmann::json j = nlohmann::json::parse(reply, nullptr, /*allow_exceptions=*/false);
    if (!j.is_array()) {
        return std::nullopt;
    }
    std::vector<RichRankData> list;
    for (const nlohmann::json& row : j) {
        if (!row.is_object()) {
            // One entry that is not an object rejects the whole reply; a missing key merely takes
            // its default. An empty array is a valid, empty list.
            return std::nullopt;
        }
        RichRankData data;
        data._id = row.value("_id", std::string());
        data.rankNo = row.value("rankNo", 0);
        data.name = row.value("name", std::string());
        data.money = row.value("money", 0.0f);
        data.stage = row.value("stage", 0);
        list.push_back(std::move(data));
    }
    return list;
}

void RichRankDataManager::RequestList() {
    // A loaded list is not requested again until ResetProcessState. The event is raised inside
    // this call, so the caller's window must already be subscribed.
    if (loaded_) {
        EventCenter::RefreshRichRankList.Invoke();
        return;
    }
    if (requesting_) {
        return;  // The reply on its way raises the event for every window.
    }
    // Set before the request goes out, so that a callback clearing it cannot be overwritten
    // afterwards.
    requesting_ = true;
    HttpAdapter::instance().GetRichRankData([](const std::string& reply) { OnReply(reply); },
                                            [](const std::string& /*message*/) { requesting_ = false; });
}

void RichRankDataManager::OnReply(const std::string& reply) {
    // Cleared for good and bad replies alike; otherwise a refused one would block later requests.
    requesting_ = false;
    std::optional<std::vector<RichRankData>> list = Parse(reply);
    if (!list) {
        // A refusal ({code, message}) or worse: nothing loaded, so the next window asks again.
        ENG_LOG_WARN("game", "RichRankDataManager: the wealth list is not a list of rows");
        return;
    }
    richRankDatas = std::move(*list);
    loaded_ = true;
    EventCenter::RefreshRichRankList.Invoke();
}

void RichRankDataManager::ResetProcessState() {
    richRankDatas.clear();
    loaded_ = false;
    requesting_ = false;
}

// ---- the window ----------------------------------------------------------------------------------

void RichRankUI::Awake() {
    UIBase::Awake();
    eng::Transform* root = GetTransform();
    myself = mFindChildRecursive(root, "myself");
    content = mFindChildRecursive(root, "content");
    closeButton = FindPart<eng::Button>(root, "closeButton");
    rankImgs = BattleEndlessStartUI::LoadMedals();
    const eng::ObjRef<RichRankUI> self(this);
    // Subscribing in Awake puts it ahead of the RequestList call in Show, which may raise the
    // event immediately.
    refresh_ = EventCenter::RefreshRichRankList.Subscribe([self] {
        if (RichRankUI* ui = self.Get()) {
            ui->Refresh();
        }
    });
    if (eng::Button* b = closeButton.Get()) {
        b->onClick.AddListener([self] {
            if (RichRankUI* ui = self.Get()) {
                ui->Close();
            }
        });
    }
}

void RichRankUI::OnDestroy() {
    // The event is static and outlives the window, so the subscription is ended here.
    refresh_.Disconnect();
    UIBase::OnDestroy();
}

void RichRankUI::Show() {
    UIBase::Show();
    RichRankDataManager::RequestList();
}

void RichRankUI::Refresh() {
    eng::Transform* own = myself.Get();
    eng::Transform* parent = content.Get();
    // Checked before the old rows are destroyed, so a template lacking either part is left
    // untouched.
    if (own == nullptr || parent == nullptr) {
        return;
    }
    for (const auto& row : rows) {
        if (eng::Transform* t = row.Get()) {
            eng::Object::Destroy(t->GetGameObject());
        }
    }
    rows.clear();
    const auto& list = RichRankDataManager::richRankDatas;
    auto tmpl = eng::LoadTemplate(kRowTemplate);
    if (!tmpl) {
        ENG_LOG_WARN("game", "RichRankUI: the row: {}", tmpl.error().message);
    }
    for (size_t i = 0; tmpl && i < list.size(); ++i) {
        auto made = eng::Instantiate(**tmpl, parent);
        if (!made) {
            ENG_LOG_WARN("game", "RichRankUI: a row: {}", made.error().message);
            break;
        }
        eng::Transform* row = (*made)->GetTransform();
        if (auto* rt = (*made)->GetComponent<eng::RectTransform>()) {
            rt->anchoredPosition = {0, -kRowHeight * (static_cast<float>(i) + 0.5f)};
        }
        RichRankData data = list[i];
        // The position in the list decides the rank shown, overriding the rankNo that was parsed.
        // This works on a copy, so the shared list keeps its values.
        data.rankNo = static_cast<int>(i) + 1;
        RenderRow(row, data, rankImgs);
        rows.emplace_back(row);
    }
    if (auto* rt = parent->GetGameObject()->GetComponent<eng::RectTransform>()) {
        // Set in one go because all rows are built in the same frame: three rows give a height of
        // 252.
        rt->sizeDelta = {rt->sizeDelta.x, kRowHeight * static_cast<float>(list.size())};
    }
    // The player's total comes from the server record, which may be absent; the row then shows
    // 0.00元.
    const auto& record = PlayerData::serverData();
    RenderRow(own,
              RichRankData{.rankNo = kOwnRank,
                           .name = PlayerData::Name(),
                           .money = record ? record->tixianTotal : 0.0f,
                           .stage = PlayerData::Stage()},
              rankImgs);
}

void RichRankUI::RenderRow(eng::Transform* row, const RichRankData& data,
                           const std::vector<std::shared_ptr<const eng::Texture>>& medals) {
    if (row == nullptr) {
        return;
    }
    SetText(row, "name", data.name);
    SetText(row, "stage", std::to_string(data.stage));
    SetText(row, "money", fmt::format("{:.2f}元", data.money));
    SetText(row, "rankText", std::to_string(data.rankNo));
    // Odd ranks show the extra background, so neighbouring list rows alternate.
    SetShown(mFindChildRecursive(row, "bg1"), data.rankNo % 2 == 1);
    eng::Transform* rankbg = mFindChildRecursive(row, "rankbg");
    // Ranks 1 to 3 use medals[0] to medals[2]. If fewer images were loaded, rankbg is still shown
    // but keeps the sprite it had.
    const bool medal = data.rankNo >= 1 && data.rankNo <= 3;
    SetShown(rankbg, medal);
    if (medal && rankbg != nullptr && static_cast<size_t>(data.rankNo - 1) < medals.size()) {
        if (auto* img = rankbg->GetGameObject()->GetComponent<eng::Image>()) {
            img->sprite = medals[static_cast<size_t>(data.rankNo - 1)];
        }
    }
    // kOwnRank doubles as the marker of the player's own row, so list rows, numbered from 1, must
    // not collide with it.
    SetShown(mFindChildRecursive(row, "ziji"), data.rankNo == kOwnRank);
}

}  // namespace game
