// TempDir.
#include "tests/support/TempDir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace eng::test {

TempDir::TempDir(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp replaces the six X's inside the buffer itself, so `pattern` holds the real folder
    // name afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror(("TempDir: mkdtemp " + pattern).c_str());
        std::abort();
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error code form keeps a failed removal from throwing out of the destructor, which would
    // end the program.
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::File(const std::string& name) const {
    // An absolute `name` replaces the folder: "a/b.txt" lands inside it, "/x" stays "/x".
    return (std::filesystem::path(path_) / name).string();
}

std::string TempDir::Write(const std::string& name, const std::string& text) const {
    std::string file = File(name);
    // Folders within `name` must exist already; opening the stream creates only the file.
    WriteFileText(file, text);
    return file;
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

}  // namespace eng::test
