// FileWrite: POSIX open/write/close, each checked.
#include "engine/storage/FileWrite.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/ProcessReset.h"

namespace eng {
namespace {

FileWriteFault& Fault() {
    static FileWriteFault fault;
    return fault;
}

const ProcessReset::Entry kFileWriteReset{"FileWriteFault", ResetStage::Engine, [] { Fault() = {}; }};

}  // namespace

void SetFileWriteFault(FileWriteFault fault) {
    Fault() = std::move(fault);
}

Result<void> WriteFileBytes(const std::string& path, std::span<const uint8_t> bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return Fail(fmt::format("'{}': {}", path, std::strerror(errno)));
    }
    int error = Fault() ? Fault()(path) : 0;
    for (size_t done = 0; error == 0 && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;  // A write that takes nothing: the device has no room.
            break;
        }
        done += static_cast<size_t>(n);
    }
    struct stat written {};
    const bool regular = ::fstat(fd, &written) == 0 && S_ISREG(written.st_mode);
    if (::close(fd) != 0 && error == 0) {
        error = errno;  // Some file systems report a full disk only here.
    }
    if (error != 0) {
        std::error_code ignored;
        if (regular) {  // Never a device (/dev/full) or whatever else the path names.
            std::filesystem::remove(path, ignored);
        }
        return Fail(fmt::format("'{}': {}", path, std::strerror(error)));
    }
    return {};
}

}  // namespace eng
