// TempDir: a fresh folder under the system's temporary directory for one test, removed with
// everything in it when the test ends. Header only; shared by the engine's tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace eng::test {

class TempDir {
public:
    explicit TempDir(const std::string& prefix = "brightlake-test") {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        path_ = ::mkdtemp(pattern.data()) != nullptr ? pattern : "";
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }  // Empty if the folder could not be made.
    std::string File(const std::string& name) const { return (std::filesystem::path(path_) / name).string(); }
    // Writes text to a file in the folder and returns its full name.
    std::string Write(const std::string& name, const std::string& text) const {
        std::string file = File(name);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        return file;
    }

private:
    std::string path_;
};

}  // namespace eng::test
