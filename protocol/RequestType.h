// RequestType: the request numbers of "Login_VOR" and "Login_VOR_Test", sent as "&type=". The
// game sends them and the server dispatches on them, so both take them from here. Header-only.
#pragma once

namespace protocol {

enum class RequestType {
    Login = 1,
    Update = 2,  // The game sends no request of this type; the server still answers it.
    Signin = 3,
    AddMoney = 4,
    TiXian = 5,
    StageUpdate = 6,
    MiaoShaResult = 7,
    ZhengDianTiXian = 8,
    AddVedioTime = 9,
    DoCertification = 10,
    Regester = 11,
    CheckVersion = 12,
    ZhiJieTiXian = 13,
    DailyTiXianAds = 14,
};
inline constexpr int kFirstRequestType = 1;
inline constexpr int kLastRequestType = 14;

}  // namespace protocol
