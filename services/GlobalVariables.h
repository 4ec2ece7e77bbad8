// The statistics pipeline's constants and its one process-wide setting, the upload address.
// Depends on the standard library.
//
// Thread safety: any thread (the address is guarded).
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace TW {

class GlobalVariables {
  public:
    static constexpr char STATS_FIELD_SEPARATOR = ',';
    static constexpr std::size_t STATS_COUNTER_COLUMN_LENGTH = 50;
    // Removed from row values, in this order, so no value can hold a row or field separator.
    static constexpr std::array<char, 5> INVALID_STATS_CHARS = {'\n', '\r', '|', ',', '"'};

    // The upload endpoint; empty until set.
    static std::string STATS_SERVER_URL();
    static void SetStatsServerUrl(std::string url);
    // Empty again, as in a fresh process.
    static void Reset();
};

}  // namespace TW
