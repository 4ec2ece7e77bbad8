// `Counter`: the analytics counters, sent by name. Depends on the standard library.
#pragma once

#include <cstdint>
#include <string>

enum class Counter : std::int32_t { visit = 1, popup = 2, button = 3, gameplay = 4, friends = 5, debug = 6 };

// The name sent ("visit"); the number as text for a value outside the list.
std::string CounterName(Counter counter);
