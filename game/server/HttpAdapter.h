// HttpAdapter: the game's client of its game server. Not built yet: this holds only the calls the
// game already makes, each a seam (NotBuiltYet) that sends nothing. The server link replaces the
// bodies; callers and their arguments stay. Game thread only.
#pragma once

namespace game {

class HttpAdapter {
public:
    // The one adapter of the process, created on first use.
    static HttpAdapter& instance();

    // Reports the player's stage (request type 6); a reply holding the record is applied with
    // PlayerData::SetServerData(reply, true), a failure is not resent. Not built yet: sends nothing.
    void StageUpdate(int stage);

private:
    HttpAdapter() = default;
};

}  // namespace game
