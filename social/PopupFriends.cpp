/*
 * Counts each started friends load and logs it at LEVEL3.
 */
#include "social/PopupFriends.h"

#include "frame/clog.h"

void PopupFriends::LoadFriends() {
    ++loadsStarted;
    clog::log("Loading friends", clog::LEVEL::LEVEL3);
}
