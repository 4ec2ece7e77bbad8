// The JSON settings every SDK record is written and read with, over the platform's record helper:
// keys are field names, absent values are written as null, defaults are written, enumerations are
// integers; on reading, a key fills the field of the same name or, failing that, the field whose
// name differs only in letter case, unknown keys are ignored and missing fields keep their
// defaults, and values convert as the standard converter converts them (a number into a text field
// as its decimal text, a numeric text into a number field: platform::json::Types::Peer), since what
// is read this way comes from the backend and other peers. Records are written as value trees; SDK records hold no
// shared pointer back into themselves, so no reference loop arises to leave out. Depends on platform/json/JsonRecord.h
// and sdk/TWException.h.
//
// Thread safety: stateless; any thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/json/JsonRecord.h"
#include "sdk/TWException.h"

namespace TW::Utils {

enum class Formatting { None, Indented };

class JsonConvert {
  public:
    // For every reader of a backend, game-server or other peer reply. Files the SDK writes itself are
    // read with platform::json's strict default.
    static constexpr platform::json::ReadOptions kReadOptions{platform::json::KeyMatch::CaseInsensitiveFallback,
                                                              platform::json::Types::Peer};

    template <class T>
    static std::string SerializeObject(const T& value, Formatting formatting = Formatting::None) {
        return platform::json::toText(value, formatting == Formatting::Indented ? 2 : -1);
    }

    // A generic JSON value tree. Malformed text throws TW::TWException with the parser's error.
    static platform::json::Json DeserializeObject(std::string_view text);

    // A T. Malformed text or a value of the wrong shape throws TW::TWException with the error.
    template <class T>
    static T DeserializeObject(std::string_view text) {
        auto result = TryDeserializeObject<T>(text);
        if (!result) throw TWException("Unable to read JSON: " + result.error());
        return std::move(result).value();
    }

    // The same as a result, for callers that handle bad input without an exception.
    template <class T>
    static platform::Result<T> TryDeserializeObject(std::string_view text) {
        auto result = platform::json::fromText<T>(text, kReadOptions);
        if (!result) return platform::Result<T>::failure(result.kind(), DescribeError(result));
        return result;
    }

    // A reading error without any piece of the input: the parser quotes what it read last, which
    // may be part of a credential, and these texts end up in logs and crash reports.
    template <class R>
    static std::string DescribeError(const R& failed) {
        return DescribeError(failed.kind(), failed.error());
    }
    static std::string DescribeError(platform::ErrorKind kind, const std::string& error);
};

}  // namespace TW::Utils
