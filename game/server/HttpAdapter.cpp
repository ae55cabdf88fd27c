// HttpAdapter: seams until the server link is built.
#include "game/server/HttpAdapter.h"

#include <string>

#include "game/shell/NotBuiltYet.h"

namespace game {

HttpAdapter& HttpAdapter::instance() {
    static HttpAdapter adapter;
    return adapter;
}

void HttpAdapter::StageUpdate(int stage) {
    NotBuiltYet::Call("HttpAdapter::StageUpdate", std::to_string(stage));
}

}  // namespace game
