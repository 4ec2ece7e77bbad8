// TW::JSONSerDe<T>: the peer channel's serialiser of a polymorphic record family T. The concrete
// type travels under the instance's type key (the peer channel uses "ty") as its registered full
// name, and decoding picks the type only from the types registered for T (a closed set: a peer's
// datagram can name nothing else). The registry and its name cache are shared by every instance
// of the same T. Records are written and read with platform/json/JsonRecord.h.
//
//     TW::JSONSerDe<WormHoleMessage>::Register<StrkAttrWHMsg>("mg.common.StrkAttrWHMsg");
//     TW::JSONSerDe<WormHoleMessage> serde("ty");
//     std::string text = serde.Serialize(message);        // {...,"ty":"mg.common.StrkAttrWHMsg"}
//     std::unique_ptr<WormHoleMessage> back = serde.DeSerialize(text);
//
// Failures throw TW::JSONSerDeError: an unknown or missing type name gives "Unable to find type " +
// name + " for data " + the text; malformed text or a value of the wrong shape gives the reading
// error. Thread safety: registration and use may happen on any thread (the registry is guarded).
#pragma once

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>

#include "platform/json/JsonRecord.h"

namespace TW {

class JSONSerDeError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

template <class T>
class JSONSerDe {
  public:
    using Json = platform::json::Json;

    explicit JSONSerDe(std::string typeKey) : typeKey_(std::move(typeKey)) {}

    // Makes D (T itself or a type derived from it) known under fullName. A later registration of the
    // same name or type replaces the earlier one.
    template <class D>
    static void Register(const std::string& fullName) {
        static_assert(std::is_base_of_v<T, D> || std::is_same_v<T, D>);
        Entry entry;
        entry.name = fullName;
        entry.make = [] { return std::unique_ptr<T>(new D()); };
        entry.read = [](const Json& json, T& out) {
            return platform::json::readInto(json, static_cast<D&>(out));
        };
        entry.write = [](const T& value) { return platform::json::toJson(static_cast<const D&>(value)); };
        auto& r = registry();
        std::unique_lock lock(r.mutex);
        r.byName[fullName] = entry;
        r.byType[std::type_index(typeid(D))] = entry;
    }

    // ASCII JSON text; the type key holds the registered name. Text that is not valid UTF-8 has its
    // bad bytes replaced by U+FFFD.
    std::string Serialize(const T& record) const {
        const Entry* entry = nullptr;
        Entry found;
        {
            auto& r = registry();
            std::shared_lock lock(r.mutex);
            auto it = r.byType.find(std::type_index(typeid(record)));
            if (it != r.byType.end()) {
                found = it->second;
                entry = &found;
            }
        }
        if (!entry) throw JSONSerDeError(std::string("Unable to find type registered for ") + typeid(record).name());
        Json json = entry->write(record);
        json[typeKey_] = entry->name;
        // ASCII only, every other character as \u escapes (a surrogate pair beyond the BMP): the
        // peer channel's receivers refuse any byte above 0x7F, so raw UTF-8 would never arrive.
        return json.dump(-1, ' ', true, Json::error_handler_t::replace);
    }

    std::unique_ptr<T> DeSerialize(std::string_view text) const {
        auto parsed = platform::json::parse(text);
        if (!parsed) throw JSONSerDeError(parsed.error());
        const Json& json = *parsed;
        std::string name;
        if (json.is_object()) {
            auto key = json.find(typeKey_);
            if (key != json.end() && key->is_string()) name = key->template get<std::string>();
        }
        Entry entry;
        bool known = false;
        {
            auto& r = registry();
            std::shared_lock lock(r.mutex);
            auto it = r.byName.find(name);
            if (it != r.byName.end()) {
                entry = it->second;
                known = true;
            }
        }
        if (!known) throw JSONSerDeError("Unable to find type " + name + " for data " + std::string(text));
        auto record = entry.make();
        auto status = entry.read(json, *record);
        if (!status) throw JSONSerDeError(status.error());
        return record;
    }

    const std::string& typeKey() const { return typeKey_; }

  private:
    struct Entry {
        std::string name;
        std::unique_ptr<T> (*make)() = nullptr;
        platform::Status (*read)(const Json&, T&) = nullptr;
        Json (*write)(const T&) = nullptr;
    };
    struct Registry {
        std::shared_mutex mutex;
        std::unordered_map<std::string, Entry> byName;
        std::unordered_map<std::type_index, Entry> byType;
    };
    static Registry& registry() {
        static Registry r;
        return r;
    }

    std::string typeKey_;
};

}  // namespace TW
