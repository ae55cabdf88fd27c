// ShowLog: removes itself.
#include "game/features/ShowLog.h"

namespace game {

void ShowLog::Awake() {
    eng::Object::Destroy(this);
}

}  // namespace game
