// TempDir: a fresh directory under the system's temp folder, removed with everything in it when
// the object dies (also when the test fails).
#pragma once

#include <string>

namespace srv::test {

class TempDir {
public:
    TempDir();  // Aborts the test program if no directory can be made.
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    std::string Join(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// The whole content of a file; "" when it cannot be read.
std::string ReadFileText(const std::string& path);
// Writes text to a file, replacing it.
void WriteFileText(const std::string& path, const std::string& text);

}  // namespace srv::test
