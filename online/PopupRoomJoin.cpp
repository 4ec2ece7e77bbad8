#include "online/PopupRoomJoin.h"

#include "frame/Globals.h"

std::int64_t PopupRoomJoin::CachedCoin() {
    if (cachedCoin_ == -1) cachedCoin_ = Globals::GetUserDataFromCache().coins;
    return cachedCoin_;
}
