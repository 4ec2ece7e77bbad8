// `Ball`: the base of every view that mirrors a solver body (coins, obstacle pieces, strikers): the
// body's tag and name as the solver announced them. Depends on engine/Component.h.
//
// Thread safety: main thread only.
#pragma once

#include <string>

#include "engine/Component.h"

class Ball : public engine::Component {
    BRINZEL_COPYABLE_COMPONENT(Ball)

  public:
    Ball() = default;

    // "CW" white coin, "CB" black coin, "CQ" queen, "ST" striker, "OB..." obstacle pieces.
    std::string tagName;
    // The solver's body name: "c0", "c1", ..., "P", "O", "O2", "O3".
    std::string id;

  protected:
    Ball(const Ball&) = default;
};
