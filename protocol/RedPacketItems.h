// RedPacketItems: the rows of the two cash tables the game server may send in place of the
// client's own ("redPacket", the withdrawal ladder, and "redPacketGlobal"). One definition serves
// the client's design tables (Configs), the player record (RedPacketServerData) and the server.
// Plain data with no includes, so the table loader need not pull in a JSON library; the JSON
// mapping lives in RedPacketServerData.h.
#pragma once

namespace protocol {

// One step of the withdrawal ladder, key = ladder level.
struct redPacketItem {
    int level = 0;
    float money = 0;     // Yuan of the step.
    int stage = 0;       // Stage to pass.
    int adToday = 0;     // Not read by the client.
    int adTotal = 0;     // Not read by the client.
    int signInDays = 0;  // Sign-in days required.
};

// One cash parameter, key = id.
struct redPacketGlobalItem {
    int id = 0;
    float parm = 0;
};

}  // namespace protocol
