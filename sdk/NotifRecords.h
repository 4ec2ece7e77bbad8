// Notification event records: the statistics record of a notification and the payloads the SDK
// event hub carries for push (PushNotif) and local (LocalNotif) notifications. Depends on
// platform/json.
#pragma once

#include <cstdint>
#include <string>

#include "platform/json/JsonRecord.h"

namespace TW {

// A notification's statistics columns.
struct NotifStat {
    std::string counter;
    std::int32_t count = 0;
    std::string kingdom;
    std::string phylum;
    std::string clazz;
    std::string family;
    std::string genus;

    NotifStat() = default;
    NotifStat(std::string counter_, std::int32_t count_, std::string kingdom_, std::string phylum_,
              std::string clazz_, std::string family_, std::string genus_)
        : counter(std::move(counter_)),
          count(count_),
          kingdom(std::move(kingdom_)),
          phylum(std::move(phylum_)),
          clazz(std::move(clazz_)),
          family(std::move(family_)),
          genus(std::move(genus_)) {}
    bool operator==(const NotifStat&) const = default;
};
BRINZEL_JSON_RECORD(NotifStat, counter, count, kingdom, phylum, clazz, family, genus)

// A push that opened the app or arrived in the background: data is the push data as a JSON
// object of texts, written as text.
struct PNBackgroundMsgCls {
    std::string data;
    bool operator==(const PNBackgroundMsgCls&) const = default;
};
BRINZEL_JSON_RECORD(PNBackgroundMsgCls, data)

// A push received while the app runs: the sender and the push service's message record (its data
// map lies under "Message" then "Data").
struct PNForegroundMsgCls {
    std::string sender;
    platform::json::Json args;
    bool operator==(const PNForegroundMsgCls&) const = default;
};
BRINZEL_JSON_RECORD(PNForegroundMsgCls, sender, args)

// A local notification that opened the app: its payload JSON text.
struct LNBackgroundMsgCls {
    std::string data;
    bool operator==(const LNBackgroundMsgCls&) const = default;
};
BRINZEL_JSON_RECORD(LNBackgroundMsgCls, data)

// A local notification shown while the app runs: its payload JSON text (null: no payload).
struct LNForegroundMsgCls {
    std::optional<std::string> data;
    bool operator==(const LNForegroundMsgCls&) const = default;
};
BRINZEL_JSON_RECORD(LNForegroundMsgCls, data)

}  // namespace TW
