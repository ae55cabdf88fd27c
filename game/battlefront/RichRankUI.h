// The wealth ranking: players by the cash they have withdrawn. RichRankDataManager loads the list
// once per run (the first window to ask requests it; later ones get the loaded list at once) and
// raises EventCenter::RefreshRichRankList when it is ready. RichRankUI draws it: one copy of its
// row "myself" ("ui/RichRankItem") per entry under "content", then "myself" as the player's own
// row (rank 1001). No window of the game opens it. Laid out on "ui/RichRankUI". Game thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/ObjRef.h"
#include "engine/core/ProcessReset.h"
#include "game/shell/UIBase.h"

namespace eng {
class Button;
class Texture;
}  // namespace eng

namespace game {

struct RichRankData {
    std::string _id;
    int rankNo = 0;
    std::string name;
    float money = 0;  // Yuan withdrawn.
    int stage = 0;
};

class RichRankDataManager {
public:
    static inline std::vector<RichRankData> richRankDatas;  // Empty until the first reply.

    // Raises RefreshRichRankList at once when the list is loaded; otherwise requests it (unless a
    // request is on its way) and raises the event when the reply is read. A failed request leaves
    // nothing loaded, so the next window asks again.
    static void RequestList();
    // The server's reply: loads the list and raises the event, or (unreadable) loads nothing.
    static void OnReply(const std::string& reply);
    // The reply: a JSON array of rows, in the order received. Anything else: none.
    static std::optional<std::vector<RichRankData>> Parse(std::string_view reply);
    static bool Loaded() { return loaded_; }
    static bool Requesting() { return requesting_; }
    static void ResetProcessState();

private:
    static inline bool loaded_ = false;
    static inline bool requesting_ = false;
};

inline const eng::ProcessReset::Entry kRichRankDataReset{"RichRankDataManager", eng::ResetStage::Game,
                                                         [] { RichRankDataManager::ResetProcessState(); }};

class RichRankUI final : public UIBase {
public:
    static constexpr int kOwnRank = 1001;

    std::vector<std::shared_ptr<const eng::Texture>> rankImgs;
    eng::ObjRef<eng::Transform> myself;   // The row template, also the player's own row.
    eng::ObjRef<eng::Transform> content;  // Parent of the rows.
    eng::ObjRef<eng::Button> closeButton;
    std::vector<eng::ObjRef<eng::Transform>> rows;  // The copies, one per entry.

    void Show() override;
    // Draws RichRankDataManager's list and the player's own row.
    void Refresh();
    // Fills one row: name, stage, money ("12.50元"), rankText; "bg1" on odd ranks, the medal for
    // ranks 1 to 3, "ziji" only on the player's row.
    static void RenderRow(eng::Transform* row, const RichRankData& data,
                          const std::vector<std::shared_ptr<const eng::Texture>>& medals);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    eng::Connection refresh_;
};

}  // namespace game
