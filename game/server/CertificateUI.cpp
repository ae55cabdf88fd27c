// CertificateUI: the identity-number format check and the real-name check window.
#include "game/server/CertificateUI.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "game/gamedata/PlayerData.h"
#include "game/gamedata/Utils.h"
#include "game/server/HttpAdapter.h"
#include "game/server/LogMask.h"
#include "game/shell/EventCenter.h"
#include "game/shell/UIManager.h"

namespace game {
namespace {

// Checks an identity number locally, sends it with the name to the server, and lets loading go on
// once the server accepts. A press runs SubmitButtonClicked, the format check and HttpAdapter; the
// reply reaches CertificateCallBack, which stores it in PlayerData and reads the verdict back from
// there. The flag checking_ is set before the request and cleared by either answer, so one request
// runs at a time. Separately, Update switches between the typed and the masked text.
constexpr size_t kIdLength = 18;
// clang-format off
constexpr std::array<int, 35> kRegions = {11, 12, 13, 14, 15, 21, 22, 23, 31, 32, 33, 34, 35, 36, 37, 41, 42,
                                          43, 44, 45, 46, 50, 51, 52, 53, 54, 61, 62, 63, 64, 65, 71, 81, 82, 91};
// The weight at index i is 2^(17-i) mod 11: index 0 gives 131072 mod 11 = 7, index 16 gives 2. The
// order therefore has to match the digit positions.
constexpr std::array<int, 17> kWeights = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
// Indexed by the weighted sum mod 11: remainder 0 expects '1', 2 expects 'x', 10 expects '2'. Only
// the lower-case x is listed, so the caller lowers an X first.
constexpr std::array<char, 11> kCheckChars = {'1', '0', 'x', '9', '8', '7', '6', '5', '4', '3', '2'};
// clang-format on

// The whole text as a decimal int64 (an optional leading minus, as the platform's parser takes).
bool ParseInt64(std::string_view text, int64_t& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // Comparing ptr with end refuses trailing text: "12a" parses as 12 but stops before the a. A
    // value too large for int64 fails through ec.
    return ec == std::errc() && ptr == end && !text.empty();
}

bool IsLeapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

bool IsCalendarDate(int y, int m, int d) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is tested before it indexes kDays; a 13 would read past the table.
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) {
        return false;
    }
    int days = kDays[m - 1] + (m == 2 && IsLeapYear(y) ? 1 : 0);
    return d <= days;
}

// Masks the number itself, so callers pass it as typed.
void WarnBadNumber(std::string_view number, std::string_view error) {
    eng::Log::Warning("CheckChinaIDCardNumber 身份证校验失败  号码:" + MaskIdNumber(number) + " " +
                      std::string(error));
}

}  // namespace

// The order of the tests matters: the region, date and checksum steps subtract '0' without
// looking, so the length and both number parses must pass first.
bool CertificateUI::CheckChinaIDCardNumberFormat(std::string_view n) {
    if (n.size() != kIdLength) {
        return false;
    }
    int64_t first17 = 0;
    if (!ParseInt64(n.substr(0, 17), first17)) {
        WarnBadNumber(n, "the first 17 characters are not a number");
        return false;
    }
    // Seventeen digits with a leading 0 fall below 10^16. This also stops a leading minus, which
    // ParseInt64 accepts.
    if (first17 < 10000000000000000LL) {
        return false;
    }
    // The first 17 characters have already parsed as a number, so only the last can be an x here.
    // Eighteen digits still fit an int64.
    std::string zeroed(n);
    for (char& c : zeroed) {
        if (c == 'x' || c == 'X') {
            c = '0';
        }
    }
    if (int64_t whole = 0; !ParseInt64(zeroed, whole)) {
        WarnBadNumber(n, "the number is not 17 digits and a digit, x or X");
        return false;
    }
    int region = (n[0] - '0') * 10 + (n[1] - '0');
    if (std::find(kRegions.begin(), kRegions.end(), region) == kRegions.end()) {
        return false;
    }
    // Reads count digits from a zero-based index: 6 to 9 are the year, 10 and 11 the month, 12 and
    // 13 the day. "19900230" becomes 1990, 2, 30 and is refused.
    auto digits = [&n](size_t at, size_t count) {
        int v = 0;
        for (size_t i = at; i < at + count; ++i) {
            v = v * 10 + (n[i] - '0');
        }
        return v;
    };
    if (!IsCalendarDate(digits(6, 4), digits(10, 2), digits(12, 2))) {
        WarnBadNumber(n, "characters 7 to 14 are not a valid date");
        return false;
    }
    // The weights add up to 100, so the sum stays within 0 to 900 and the remainder is a valid
    // index. A sum of 167 leaves 2 and needs x; 168 leaves 3 and needs 9.
    int sum = 0;
    for (size_t i = 0; i < 17; ++i) {
        sum += (n[i] - '0') * kWeights[i];
    }
    char last = n[17] == 'X' ? 'x' : n[17];
    return last == kCheckChars[static_cast<size_t>(sum % 11)];
}

// Up to 5 characters, the first 3 and last 2 would reveal everything, and below 5 the subtraction
// would wrap, so all become stars. Eighteen characters give 3, 13 stars and 2.
std::string CertificateUI::MaskedLook(std::string_view number) {
    if (number.size() <= 5) {
        return std::string(number.size(), '*');
    }
    return std::string(number.substr(0, 3)) + std::string(number.size() - 5, '*') +
           std::string(number.substr(number.size() - 2));
}

void CertificateUI::Awake() {
    UIBase::Awake();
    eng::Transform* root = GetTransform();
    auto find = [root](std::string_view name) { return mFindChildRecursive(root, name); };
    if (eng::Transform* t = find("Inputname"); t != nullptr && !Inputname) {
        Inputname = t->GetGameObject()->GetComponent<eng::InputField>();
    }
    if (eng::Transform* t = find("inputidNo"); t != nullptr && !inputidNo) {
        inputidNo = t->GetGameObject()->GetComponent<eng::InputField>();
    }
    if (eng::Transform* t = find("SubmitButton"); t != nullptr && !SubmitButton) {
        SubmitButton = t->GetGameObject()->GetComponent<eng::Button>();
    }
    if (eng::Transform* t = find("redPacketGo"); t != nullptr && !redPacketGo) {
        redPacketGo = t->GetGameObject();
    }
    if (eng::Transform* t = find("notice"); t != nullptr && !notice) {
        notice = t->GetGameObject();
    }
    if (eng::Transform* t = find("maskedNo"); t != nullptr && !maskedNo) {
        maskedNo = t->GetGameObject()->GetComponent<eng::Text>();
    }
    if (eng::Button* submit = SubmitButton.Get()) {
        submitClicked_ = submit->onClick.Subscribe([this] { SubmitButtonClicked(); });
    }
    const auto& record = PlayerData::serverData();
    bool redOpen = record && record->redOpen;
    for (eng::GameObject* go : {redPacketGo.Get(), notice.Get()}) {
        if (go != nullptr) {
            go->SetActive(redOpen);
        }
    }
}

void CertificateUI::Update() {
    // The number shows as typed while the field has the keyboard, masked once the player leaves it.
    eng::InputField* field = inputidNo.Get();
    eng::Text* masked = maskedNo.Get();
    if (field == nullptr || masked == nullptr) {
        return;
    }
    // An empty field counts as unmasked. Only the display changes: submitting reads the field's
    // own text, never the stars.
    bool showMasked = !field->IsFocused() && !field->GetText().empty();
    masked->text = showMasked ? MaskedLook(field->GetText()) : "";
    masked->GetGameObject()->SetActive(showMasked);
    if (eng::Text* typed = field->textComponent.Get()) {
        typed->GetGameObject()->SetActive(!showMasked);
    }
}

void CertificateUI::SubmitButtonClicked() {
    if (checking_) {
        return;
    }
    eng::InputField* nameField = Inputname.Get();
    eng::InputField* numberField = inputidNo.Get();
    // A missing field reads as empty, and an empty number fails the format check, so nothing is
    // sent.
    std::string name = nameField != nullptr ? nameField->GetText() : "";
    std::string number = numberField != nullptr ? numberField->GetText() : "";
    if (!CheckChinaIDCardNumberFormat(number)) {
        UIManager::ShowMessage("身份证号码无效");
        // The press on the button took the keyboard away; the number is what the player fixes next.
        if (numberField != nullptr) {
            numberField->Focus();
        }
        return;
    }
    // Set before the call, so an answer delivered from inside DoCertificate can clear it without
    // being overwritten.
    checking_ = true;
    eng::ObjRef<CertificateUI> self = this;
    HttpAdapter::instance().DoCertificate(
        name, number,
        [self](const std::string& reply) {
            if (CertificateUI* window = self.Get()) {
                window->CertificateCallBack(reply);
            }
        },
        [self](const std::string&) {
            // The adapter has retried already; the window stays for another try.
            if (CertificateUI* window = self.Get()) {
                window->checking_ = false;
            }
        });
}

void CertificateUI::CertificateCallBack(const std::string& reply) {
    checking_ = false;
    // A reply without "_id" is not taken as a player record: it leaves PlayerData alone and ends
    // in the failure message, as do a record that fails to parse and one not certificated.
    if (reply.find("_id") != std::string::npos) {
        if (eng::Result<void> applied = PlayerData::SetServerData(reply, true); !applied) {
            eng::Log::Warning("【解析错误】CertificateCallBack: " + applied.error().message);
        } else if (PlayerData::serverData()->certificated) {
            EventCenter::FlyRedPacket.Invoke();
            UIManager::ShowRedPacketMessage("认证成功！");
            Close();
            EventCenter::StartLoadScene.Invoke();
            return;
        }
    }
    // Fetched after SetServerData, so the wording follows redOpen in the record just received, if
    // one was stored.
    const auto& record = PlayerData::serverData();
    UIManager::ShowRedPacketMessage(record && record->redOpen ? "认证失败！成功认证有红包奖励哦"
                                                              : "认证失败！");
    if (eng::InputField* numberField = inputidNo.Get()) {
        numberField->Focus();  // Typing goes on in the number, as it does after a number refused here.
    }
}

void RegisterServerWindows() {
    UIRegistry::Register<CertificateUI>(eUIType::CertificateUI);
}

}  // namespace game
