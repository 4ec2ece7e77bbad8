// Small text helpers of the platform layer.
// Depends on the standard library only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The parts of text between separators, empty ones included: "a,,b" gives "a", "" and "b"; the
// empty text gives one empty part.
std::vector<std::string> Split(std::string_view text, char separator);

}  // namespace platform
