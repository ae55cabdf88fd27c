/*
 * Marks a thread as wait-free while a scope lives, making ExpectWait throw MustWait there; nested
 * scopes restore the outer value.
 */
#include "backend/Waiting.h"

namespace srv {
namespace {

thread_local bool waitFree = false;

}  // namespace

WaitFreeScope::WaitFreeScope() : outer_(waitFree) {
    waitFree = true;
}

WaitFreeScope::~WaitFreeScope() {
    waitFree = outer_;
}

bool OnWaitFreeLoop() {
    return waitFree;
}

void ExpectWait() {
    if (waitFree) {
        throw MustWait{};
    }
}

}  // namespace srv
