// `IndexChanger`: moves its object among its siblings, which sets its draw order (a selected tab
// brought to the front). Depends on engine/Component.h.
//
// Thread safety: main thread only.
#pragma once

#include "engine/Component.h"

class IndexChanger : public engine::Component {
  public:
    void setIndex(int index);
};
