// TempDir: a fresh folder under the system's temporary directory for one test (or one server a
// suite shares), removed with everything in it when the object dies, also when the test fails.
// Shared by every test program; the reading and writing helpers go with it.
#pragma once

#include <string>

namespace eng::test {

class TempDir {
public:
    // The folder is "<tmp>/<prefix>-XXXXXX". Ends the test program with a message if the system
    // cannot make one: nothing a test then does would mean anything.
    explicit TempDir(const std::string& prefix = "brightlake-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    // The full name of `name` (which may hold folders) inside the folder.
    std::string File(const std::string& name) const;
    // Writes text to a file in the folder and returns its full name.
    std::string Write(const std::string& name, const std::string& text) const;

private:
    std::string path_;
};

// The whole content of a file; "" when it cannot be read.
std::string ReadFileText(const std::string& path);
// Writes text to a file, replacing it.
void WriteFileText(const std::string& path, const std::string& text);

}  // namespace eng::test
