// RecordJson: the player's record as compact JSON text, written straight into one string. It says
// what protocol::ToJson says (the same members, values and escapes; members in the record's own
// order rather than sorted), without building a tree of the library's objects first: every reply
// carries a record, and that tree was a quarter of a login's time. Any thread.
#pragma once

#include <string>

#include "protocol/RedPacketServerData.h"

namespace srv {

std::string RecordJson(const protocol::RedPacketServerData& record);
// Appends the same text to out. False when the text would read back as another record: a number
// that is not finite is written as null, which reads as the member's initial value.
bool AppendRecordJson(std::string& out, const protocol::RedPacketServerData& record);

}  // namespace srv
