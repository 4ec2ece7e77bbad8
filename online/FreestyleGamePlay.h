// `FreestyleGamePlay`: the online freestyle match (scored by coin values). So far its first form,
// the online match's with the same construction. Depends on online/OnlineGamePlay.h.
//
// Thread safety: main thread only.
#pragma once

#include "online/OnlineGamePlay.h"

class FreestyleGamePlay : public OnlineGamePlay {
  public:
    using OnlineGamePlay::OnlineGamePlay;
};
