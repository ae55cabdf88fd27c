// TempDir.
#include "tests/backend/support/TempDir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace srv::test {

// Creates a uniquely named directory for the object and deletes its whole tree in the destructor,
// while two free functions read and write complete files in binary mode, so bytes pass through
// unchanged.
TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "brightlake-test-XXXXXX").string();
    // mkdtemp overwrites the six X characters in place, so path_ is taken from pattern after the
    // call.
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("TempDir: mkdtemp");
        std::abort();
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload reports failure without throwing, which matters inside a destructor.
    std::filesystem::remove_all(path_, ignored);
}

std::string ReadFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFileText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

}  // namespace srv::test
