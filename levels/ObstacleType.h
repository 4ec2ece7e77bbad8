// The two shapes of a Deepening board obstacle: a round (coin-like) piece or a straight bar. The
// obstacle sounds pick their clip by it. Depends on nothing.
#pragma once

enum class ObstacleType { CIRCULAR = 0, LINEAR = 1 };
