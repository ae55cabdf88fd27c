// NotBuiltYet: what a seam does until the module behind it exists. A seam is a call the game
// already makes into a module a later change builds (a window, the server link): it says once in
// the log that the operation is not built yet, and reports every call to an observer, so tests
// can check which calls were made, in which order and with which values. Game thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace game {

class NotBuiltYet {
public:
    // `operation` is "Class::Method"; `args` the call's values as text. Logs
    // "<operation>: not built yet" on the first call of each operation; every call goes to the
    // observer as "<operation>(<args>)".
    static void Call(std::string_view operation, std::string_view args = "");

    // Tests: receives every later call until reset with an empty function.
    static void SetObserver(std::function<void(const std::string& call)> observer);
};

}  // namespace game
