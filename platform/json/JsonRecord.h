// The one mapping between plain record structs and JSON, over nlohmann-json. A record declares its
// fields once and gets both directions:
//
//     struct ApiError { ApiErrorCode errorCode{}; std::string errorMessage; int32_t httpCode = 0; };
//     BRINZEL_JSON_RECORD(ApiError, errorCode, errorMessage, httpCode)   // same namespace as ApiError
//
//     platform::json::toText(error);                       // {"errorCode":2,"errorMessage":"x","httpCode":401}
//     platform::json::fromText<ApiError>(body);            // Result<ApiError>
//
// Rules: keys are the field names, written in declaration order; on reading, a missing key keeps the
// field's default and unknown keys are ignored; a key may match a field that differs only in letter
// case when ReadOptions ask for it (an exact match always wins). Nulls are written for empty
// std::optional and std::shared_ptr; a null read into a text, list, map or by-value record resets it
// to empty, into a number, bool or enumeration it is an error (those cannot be null). Enumerations
// are their integer values. 64-bit integers stay exact in both directions; a number that does not fit
// the field (out of range, fractional, beyond 2^53 as a float) is an error, as is any wrong type.
// Reading never leaves a half-filled record: on error the caller gets the error text and nothing else.
//
// Two reading modes (ReadOptions::types). Strict, the default, is for files the system writes itself.
// Peer is for replies of servers and other programs, read as the standard converter settings read them:
// a number fills a text field as its decimal text, a numeric text ("8", " -3 ", "2.5") fills a number or
// enumeration field, a whole-valued float fills an integer field, and an empty text reads as null into
// an optional number. Whatever cannot be converted (an object into a number, "abc" into an integer, a
// value out of the field's range, a boolean into a text) is still an error naming the field path;
// the error never quotes the text it refused, since replies may carry credentials.
//
// A JSON key that is not a valid C++ name is declared by hand with field():
//     inline auto brinzelJsonFields(const Stat*) {
//         return std::make_tuple(platform::json::field("class", &Stat::clazz), ...);
//     }
// A derived record lists its own fields, then its base's: BRINZEL_JSON_RECORD_DERIVED(D, Base, f...).
// Field types: bool, integers, floating point, std::string, enumerations, std::optional, std::shared_ptr,
// std::vector, std::map / std::unordered_map with text or integer keys, raw Json, and records; any
// other type gets a specialisation of platform::json::Codec<T> with read() and write().
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/Result.h"
#include "platform/json/JsonRecordMacros.h"

namespace platform::json {

// The JSON value type of the platform: keeps members in insertion order, so records are written in
// declaration order and documents keep the order they were read in.
using Json = nlohmann::ordered_json;

enum class KeyMatch { Exact, CaseInsensitiveFallback };

// The kinds of reading errors: text that is no JSON, a document nested too deep, a value that does
// not fit its field (the text names the field path).
enum class JsonError { Malformed, TooDeep, Field };

// How strictly JSON value types must match the field types (see the top of this file).
enum class Types { Strict, Peer };

struct ReadOptions {
    KeyMatch keys = KeyMatch::Exact;
    Types types = Types::Strict;
    // Deeper documents are refused by parse(): nlohmann copies and prints recursively.
    std::size_t maxDepth = 256;
};

template <class Owner, class Member>
struct Field {
    const char* name;
    Member Owner::*member;
};

template <class Owner, class Member>
constexpr Field<Owner, Member> field(const char* name, Member Owner::*member) {
    return {name, member};
}

namespace detail {

void brinzelJsonFields();  // lets the unqualified call below find records' functions by ADL

template <class T, class = void>
struct IsRecord : std::false_type {};
template <class T>
struct IsRecord<T, std::void_t<decltype(brinzelJsonFields(static_cast<const T*>(nullptr)))>> : std::true_type {};

template <class T>
auto recordFields() {
    return brinzelJsonFields(static_cast<const T*>(nullptr));
}

class ReadContext {
  public:
    explicit ReadContext(const ReadOptions& options) : options(options) {}

    bool fail(const std::string& what) {
        if (error.empty()) error = (path.empty() ? std::string("at top level") : "at '" + path + "'") + ": " + what;
        return false;
    }
    bool wrongType(const char* expected, const Json& j) {
        return fail(std::string("expected ") + expected + ", got " + j.type_name());
    }

    const ReadOptions& options;
    std::string path;
    std::string error;
};

// Appends a path step for the duration of one nested read.
class PathStep {
  public:
    PathStep(ReadContext& ctx, std::string_view key) : ctx_(ctx), size_(ctx.path.size()) {
        if (!ctx.path.empty()) ctx.path += '.';
        ctx.path += key;
    }
    PathStep(ReadContext& ctx, std::size_t index) : ctx_(ctx), size_(ctx.path.size()) {
        ctx.path += '[' + std::to_string(index) + ']';
    }
    ~PathStep() { ctx_.path.resize(size_); }
    PathStep(const PathStep&) = delete;
    PathStep& operator=(const PathStep&) = delete;

  private:
    ReadContext& ctx_;
    std::size_t size_;
};

inline bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
        if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

// The text of a numeric field value as the standard converter takes it: blanks around it and a
// leading '+' allowed. Empty when nothing is left.
inline std::string_view numericText(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
    return text;
}

template <class V>
bool parseWhole(std::string_view text, V& out) {
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace detail

// Codec<T>: read(json, out, ctx) -> bool and write(value) -> Json. Unsupported field types do not compile.
template <class T, class = void>
struct Codec;

template <>
struct Codec<bool> {
    static bool read(const Json& j, bool& out, detail::ReadContext& ctx) {
        if (!j.is_boolean()) return ctx.wrongType("a boolean", j);
        out = j.get<bool>();
        return true;
    }
    static Json write(bool v) { return v; }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static bool read(const Json& j, T& out, detail::ReadContext& ctx) {
        if (j.is_number_unsigned()) return store(j.get<std::uint64_t>(), j, out, ctx);
        if (j.is_number_integer()) return store(j.get<std::int64_t>(), j, out, ctx);
        if (j.is_string() && ctx.options.types == Types::Peer)
            return readText(j.get_ref<const std::string&>(), out, ctx);
        if (j.is_number_float()) {
            // Integral values written as floats ("3.0") are accepted while they are exact.
            double d = j.get<double>();
            constexpr double exactLimit = 9007199254740992.0;  // 2^53
            if (!std::isfinite(d) || d != std::trunc(d) || d > exactLimit || d < -exactLimit)
                return ctx.fail("expected an integer, got " + j.dump());
            return store(static_cast<std::int64_t>(d), j, out, ctx);
        }
        return ctx.wrongType("an integer", j);
    }
    static Json write(T v) {
        if constexpr (std::is_unsigned_v<T>)
            return static_cast<std::uint64_t>(v);
        else
            return static_cast<std::int64_t>(v);
    }

  private:
    template <class V>
    static bool store(V v, const Json& j, T& out, detail::ReadContext& ctx) {
        if (!std::in_range<T>(v)) return ctx.fail("integer " + j.dump() + " is out of range for the field");
        out = static_cast<T>(v);
        return true;
    }

    // A whole decimal number written as text; fractions and exponents are refused, as the standard
    // converter's integer parsing refuses them.
    static bool readText(const std::string& raw, T& out, detail::ReadContext& ctx) {
        const std::string_view text = detail::numericText(raw);
        std::int64_t signedValue = 0;
        std::uint64_t unsignedValue = 0;
        if (detail::parseWhole(text, signedValue)) {
            if (!std::in_range<T>(signedValue)) return ctx.fail("integer text is out of range for the field");
            out = static_cast<T>(signedValue);
            return true;
        }
        if (detail::parseWhole(text, unsignedValue)) {
            if (!std::in_range<T>(unsignedValue)) return ctx.fail("integer text is out of range for the field");
            out = static_cast<T>(unsignedValue);
            return true;
        }
        // Only a sign and digits, yet no 64-bit value: too long for any integer field.
        const bool digits = text.find_first_of("0123456789") != std::string_view::npos &&
                            text.find_first_not_of("+-0123456789") == std::string_view::npos;
        return ctx.fail(digits ? "integer text is out of range for the field"
                               : "expected an integer, got a text that is not one");
    }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static bool read(const Json& j, T& out, detail::ReadContext& ctx) {
        double d = 0;
        if (j.is_string() && ctx.options.types == Types::Peer) {
            const std::string_view text = detail::numericText(j.get_ref<const std::string&>());
            if (!detail::parseWhole(text, d) || !std::isfinite(d))
                return ctx.fail("expected a number, got a text that is not one");
        } else if (!j.is_number()) {
            return ctx.wrongType("a number", j);
        } else {
            d = j.get<double>();
        }
        // Narrowing a double the field cannot hold is undefined behaviour, not a rounding.
        if constexpr (sizeof(T) < sizeof(double)) {
            if (std::isfinite(d) && std::fabs(d) > static_cast<double>(std::numeric_limits<T>::max()))
                return ctx.fail(j.is_string() ? std::string("number text is out of range for the field")
                                              : "number " + j.dump() + " is out of range for the field");
        }
        out = static_cast<T>(d);
        return true;
    }
    static Json write(T v) { return static_cast<double>(v); }
};

template <>
struct Codec<std::string> {
    static bool read(const Json& j, std::string& out, detail::ReadContext& ctx) {
        if (j.is_null()) {
            out.clear();
            return true;
        }
        if (j.is_number() && ctx.options.types == Types::Peer) {
            out = j.dump();
            return true;
        }
        if (!j.is_string()) return ctx.wrongType("a string", j);
        out = j.get<std::string>();
        return true;
    }
    static Json write(const std::string& v) { return v; }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_enum_v<T>>> {
    using Underlying = std::underlying_type_t<T>;
    static bool read(const Json& j, T& out, detail::ReadContext& ctx) {
        Underlying raw{};
        if (!j.is_number() && !(j.is_string() && ctx.options.types == Types::Peer))
            return ctx.wrongType("an enumeration integer", j);
        if (!Codec<Underlying>::read(j, raw, ctx)) return false;
        out = static_cast<T>(raw);
        return true;
    }
    static Json write(T v) { return Codec<Underlying>::write(static_cast<Underlying>(v)); }
};

template <class U>
struct Codec<std::optional<U>> {
    static bool read(const Json& j, std::optional<U>& out, detail::ReadContext& ctx) {
        const bool emptyNumber = std::is_arithmetic_v<U> && !std::is_same_v<U, bool> &&
                                 ctx.options.types == Types::Peer && j.is_string() &&
                                 detail::numericText(j.get_ref<const std::string&>()).empty();
        if (j.is_null() || emptyNumber) {
            out.reset();
            return true;
        }
        U value{};
        if (!Codec<U>::read(j, value, ctx)) return false;
        out = std::move(value);
        return true;
    }
    static Json write(const std::optional<U>& v) { return v ? Codec<U>::write(*v) : Json(nullptr); }
};

template <class U>
struct Codec<std::shared_ptr<U>> {
    static bool read(const Json& j, std::shared_ptr<U>& out, detail::ReadContext& ctx) {
        if (j.is_null()) {
            out.reset();
            return true;
        }
        auto value = std::make_shared<U>();
        if (!Codec<U>::read(j, *value, ctx)) return false;
        out = std::move(value);
        return true;
    }
    static Json write(const std::shared_ptr<U>& v) { return v ? Codec<U>::write(*v) : Json(nullptr); }
};

template <class U, class A>
struct Codec<std::vector<U, A>> {
    static bool read(const Json& j, std::vector<U, A>& out, detail::ReadContext& ctx) {
        std::vector<U, A> items;
        if (j.is_null()) {
            out.clear();
            return true;
        }
        if (!j.is_array()) return ctx.wrongType("an array", j);
        items.reserve(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            detail::PathStep step(ctx, i);
            U item{};
            if (!Codec<U>::read(j[i], item, ctx)) return false;
            items.push_back(std::move(item));
        }
        out = std::move(items);
        return true;
    }
    static Json write(const std::vector<U, A>& v) {
        Json array = Json::array();
        for (const auto& item : v) array.push_back(Codec<U>::write(item));
        return array;
    }
};

// Maps are JSON objects; their keys are texts, or integers written as decimal texts.
template <class Map>
struct MapCodec {
    using Key = typename Map::key_type;
    using Value = typename Map::mapped_type;
    static bool read(const Json& j, Map& out, detail::ReadContext& ctx) {
        if (j.is_null()) {
            out.clear();
            return true;
        }
        if (!j.is_object()) return ctx.wrongType("an object", j);
        Map items;
        for (auto it = j.begin(); it != j.end(); ++it) {
            detail::PathStep step(ctx, it.key());
            Key key{};
            if (!readKey(it.key(), key)) return ctx.fail("map key is not an integer in range");
            Value value{};
            if (!Codec<Value>::read(it.value(), value, ctx)) return false;
            items.insert_or_assign(std::move(key), std::move(value));
        }
        out = std::move(items);
        return true;
    }
    static Json write(const Map& v) {
        Json object = Json::object();
        for (const auto& [key, value] : v) {
            if constexpr (std::is_same_v<Key, std::string>)
                object[key] = Codec<Value>::write(value);
            else
                object[std::to_string(key)] = Codec<Value>::write(value);
        }
        return object;
    }

  private:
    static bool readKey(const std::string& text, Key& key) {
        if constexpr (std::is_same_v<Key, std::string>) {
            key = text;
            return true;
        } else {
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), key);
            return ec == std::errc() && end == text.data() + text.size() && !text.empty();
        }
    }
};

template <class K>
inline constexpr bool kMapKey = std::is_same_v<K, std::string> || (std::is_integral_v<K> && !std::is_same_v<K, bool>);

template <class K, class U, class C, class A>
struct Codec<std::map<K, U, C, A>, std::enable_if_t<kMapKey<K>>> : MapCodec<std::map<K, U, C, A>> {};
template <class K, class U, class H, class E, class A>
struct Codec<std::unordered_map<K, U, H, E, A>, std::enable_if_t<kMapKey<K>>>
    : MapCodec<std::unordered_map<K, U, H, E, A>> {};

// A raw JSON field keeps whatever the document holds there.
template <>
struct Codec<Json> {
    static bool read(const Json& j, Json& out, detail::ReadContext&) {
        out = j;
        return true;
    }
    static Json write(const Json& v) { return v; }
};
template <>
struct Codec<nlohmann::json> {
    static bool read(const Json& j, nlohmann::json& out, detail::ReadContext&) {
        out = nlohmann::json(j);
        return true;
    }
    static Json write(const nlohmann::json& v) { return Json(v); }
};

template <class T>
struct Codec<T, std::enable_if_t<detail::IsRecord<T>::value>> {
    static bool read(const Json& j, T& out, detail::ReadContext& ctx) {
        if (j.is_null()) {
            out = T{};
            return true;
        }
        if (!j.is_object()) return ctx.wrongType("an object", j);
        auto fields = detail::recordFields<T>();
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& key = it.key();
            bool matched = false;
            bool good = true;
            auto tryField = [&](auto& f, bool caseless) {
                if (caseless ? !detail::equalsIgnoreCase(f.name, key) : key != f.name) return false;
                using Member = std::remove_cvref_t<decltype(out.*(f.member))>;
                detail::PathStep step(ctx, f.name);
                good = Codec<Member>::read(it.value(), out.*(f.member), ctx);
                return true;
            };
            std::apply([&](auto&... f) { matched = (tryField(f, false) || ...); }, fields);
            if (!matched && ctx.options.keys == KeyMatch::CaseInsensitiveFallback)
                std::apply([&](auto&... f) { matched = (tryField(f, true) || ...); }, fields);
            if (!good) return false;
        }
        return true;
    }
    static Json write(const T& v) {
        Json object = Json::object();
        std::apply(
            [&](const auto&... f) {
                ((object[f.name] = Codec<std::remove_cvref_t<decltype(v.*(f.member))>>::write(v.*(f.member))), ...);
            },
            detail::recordFields<T>());
        return object;
    }
};

// Whether the text's arrays and objects, counted outside strings, nest deeper than limit. For
// readers of untrusted JSON that do not go through parse() (nlohmann copies and prints recursively).
bool nestedDeeperThan(std::string_view text, std::size_t limit);

// Parses JSON text; malformed text and documents nested deeper than options.maxDepth are errors.
Result<Json> parse(std::string_view text, const ReadOptions& options = {});

// Writes any supported value (a record, a list of records, a map ...) as JSON.
template <class T>
Json toJson(const T& value) {
    return Codec<T>::write(value);
}

// JSON text; indent < 0 gives the compact form. Invalid UTF-8 in texts is replaced, never thrown.
template <class T>
std::string toText(const T& value, int indent = -1) {
    return toJson(value).dump(indent, ' ', false, Json::error_handler_t::replace);
}

// Reads into a copy of target and replaces target only on success, so missing keys keep target's
// current values and a failure changes nothing.
template <class T>
Status readInto(const Json& j, T& target, const ReadOptions& options = {}) {
    T copy = target;
    detail::ReadContext ctx(options);
    if (!Codec<T>::read(j, copy, ctx)) return Status::failure(JsonError::Field, ctx.error);
    target = std::move(copy);
    return Status::success();
}

template <class T>
Result<T> fromJson(const Json& j, const ReadOptions& options = {}) {
    T value{};
    auto status = readInto(j, value, options);
    if (!status) return status.propagate();
    return value;
}

template <class T>
Result<T> fromJson(const nlohmann::json& j, const ReadOptions& options = {}) {
    return fromJson<T>(Json(j), options);
}

template <class T>
Result<T> fromText(std::string_view text, const ReadOptions& options = {}) {
    auto parsed = parse(text, options);
    if (!parsed) return parsed.propagate();
    return fromJson<T>(*parsed, options);
}

}  // namespace platform::json

#define BRINZEL_JSON_FIELD_ENTRY_(name) ::platform::json::field(#name, &BrinzelJsonSelf::name)

// Declares the fields of a record, in the order they are written. Place it in the record's namespace.
#define BRINZEL_JSON_RECORD(Type, ...)                                                            \
    [[maybe_unused]] inline auto brinzelJsonFields(const Type*) {                                 \
        using BrinzelJsonSelf = Type;                                                             \
        return std::make_tuple(BRINZEL_JSON_PP_FOR_EACH(BRINZEL_JSON_FIELD_ENTRY_, __VA_ARGS__)); \
    }

// A derived record: its own fields first, then those its base declared.
#define BRINZEL_JSON_RECORD_DERIVED(Type, Base, ...)                                                             \
    [[maybe_unused]] inline auto brinzelJsonFields(const Type*) {                                                \
        using BrinzelJsonSelf = Type;                                                                            \
        return std::tuple_cat(std::make_tuple(BRINZEL_JSON_PP_FOR_EACH(BRINZEL_JSON_FIELD_ENTRY_, __VA_ARGS__)), \
                              brinzelJsonFields(static_cast<const Base*>(nullptr)));                             \
    }
