// FileWrite: where the engine writes a whole file from memory (the pictures it saves), checked to
// the last byte, so that a full disk is an error the caller hears and not a short file reported
// as written. Tests put a fault in front of it to make the disk answer as a full one does.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "engine/core/Result.h"

namespace eng {

// Creates or truncates `path` and writes `bytes` to it. Fails naming the path and the system's
// reason ("No space left on device") when the open, a write or the close fails; a failed write
// removes what it left, so no short file stays behind.
[[nodiscard]] Result<void> WriteFileBytes(const std::string& path, std::span<const uint8_t> bytes);

// Tests: while set, each write first asks the fault; a non-zero errno fails that write after the
// open, as a device with no room left does (the file is made, nothing fits). Empty: no fault.
// Reset with the process.
using FileWriteFault = std::function<int(const std::string& path)>;
void SetFileWriteFault(FileWriteFault fault);

}  // namespace eng
