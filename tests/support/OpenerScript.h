// OpenerScript: a stand-in for the desktop's opener (xdg-open), a script that writes down the one
// argument it is given, a line a run, so a test reads what the device handed over. Each run is
// a process of its own: its lines come in any order and, on a busy machine, late.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace eng::test {

class OpenerScript {
public:
    explicit OpenerScript(const std::filesystem::path& script) : script_(script.string()) {
        std::ofstream(script_) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$0.log\"\n";
        std::filesystem::permissions(script_, std::filesystem::perms::owner_all);
    }

    const std::string& Path() const { return script_; }
    bool Ran() const { return std::filesystem::exists(script_ + ".log"); }
    // The arguments written down, once `count` of them are there, or what came in 30 s.
    std::vector<std::string> Opened(size_t count) const {
        std::vector<std::string> lines;
        for (int i = 0; i < 3000 && lines.size() < count; ++i) {
            lines.clear();
            std::ifstream in(script_ + ".log");
            for (std::string line; std::getline(in, line);) {
                lines.push_back(line);
            }
            if (lines.size() < count) {
                ::usleep(10000);
            }
        }
        return lines;
    }

private:
    std::string script_;
};

}  // namespace eng::test
