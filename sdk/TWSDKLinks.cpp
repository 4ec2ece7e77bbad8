// The SDK root's deep-link entry points, the key-and-value parser of notification payloads, and
// the share and contact helpers over the share sheet and open-URL. See TWSDK.h.
#include <exception>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "platform/device/ShareSheet.h"
#include "sdk/ConfigFile.h"
#include "sdk/FBLogin.h"
#include "sdk/TWLogger.h"
#include "sdk/TWSDK.h"
#include "sdk/URIHandler.h"
#include "sdk/Utility.h"

namespace TW {

namespace {

// Keeps empty pieces, so the result has one piece more than there are separators and is never
// empty: "a=b=c" gives three pieces at '=', "a" gives one, and empty text gives one empty piece.
// The pieces are views into the caller's text, which must outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    for (;;) {
        auto at = text.find(separator);
        pieces.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return pieces;
        text.remove_prefix(at + 1);
    }
}

// A setting, or the empty text when it is absent.
std::string SettingOrEmpty(const std::string& section, const std::string& entry) {
    try {
        return ConfigFile::getInstance().Value(section, entry);
    } catch (const std::exception&) {
        return "";
    }
}

// Common end of the three share helpers. An empty target names no particular app. An outcome other
// than Shown is only logged, so callers do not learn of it.
void Share(const std::string& subject, const std::string& message, const std::string& target) {
    auto outcome = TWSDK::ShareSheetInstance()->share({subject, message, target});
    if (outcome != platform::ShareOutcome::Shown)
        TWLogger::error("Base", "share sheet could not be shown" + (target.empty() ? "" : " for " + target));
}

}  // namespace

// ---- Deep links -----------------------------------------------------------------------------

void TWSDK::RegisterURIHandler(const std::string& route, URICallback callback) {
    // The text is built before the last line moves the callback away, because its type name can no
    // longer be relied on after that.
    const std::string text = "registering call back : " + route + " : callback : " +
                             (callback ? callback.target_type().name() : "none");
    TWLogger::info("Base", text);
    Utility::AddDebugCrashLog(text);
    URIHandler::getInstance().registerPathPrefixAndCallback(route, std::move(callback));
}

void TWSDK::TriggerURIHandlers() { URIHandler::getInstance().checkAndParseURI(); }

void TWSDK::setAppLaunchURI(const platform::json::Json& parameters) {
    if (!parameters.is_object() || parameters.size() <= 1) return;
    QueryMap map;
    // For example, null, "x" and 5 are passed on as "", "x" and "5", so handlers deal with text
    // alone.
    for (const auto& [key, value] : parameters.items()) {
        if (value.is_null())
            map[key] = "";
        else if (value.is_string())
            map[key] = value.get<std::string>();
        else
            map[key] = value.dump();
    }
    URIHandler::getInstance().checkAndParseURIAttribution(map);
}

void TWSDK::setAppLaunchURI(const std::string& link) {
    auto first = link.find('?');
    if (first == std::string::npos) return;
    std::string_view query = std::string_view(link).substr(first + 1);
    // From "x?a=1&b=2?c=3" the first cut leaves "a=1&b=2?c=3" and this one "a=1&b=2". With no
    // second '?' the rest is kept whole.
    query = query.substr(0, query.find('?'));
    QueryMap map;
    for (std::string_view piece : Split(query, '&')) {
        auto parts = Split(piece, '=');
        // "a" has one part and "a=b=c" three, so both are skipped, while "a=" has two and is kept
        // with an empty value. A value holding a plain '=' is therefore lost, and nothing is
        // percent-decoded here.
        if (parts.size() != 2) continue;
        if (!map.emplace(std::string(parts[0]), std::string(parts[1])).second) {
            // Outside input: a link naming a key twice is ambiguous and is dropped.
            TWLogger::error("Base", "setAppLaunchURI: repeated key \"" + std::string(parts[0]) + "\" in \"" + link +
                                        "\", link dropped");
            return;
        }
    }
    // The map may be empty: a link ending in its only '?' gets here with no pairs, whereas a link
    // without '?' returned earlier and never reaches the handler.
    URIHandler::getInstance().checkAndParseURIAttribution(map);
}

std::optional<TWSDK::QueryMap> TWSDK::ParseURIString(std::string_view text) {
    // Null and an empty map differ for OnNotification: null drops the notification, while text
    // such as "abc", which has no usable pair, yields an empty map and still raises the event.
    if (text.empty()) return std::nullopt;
    QueryMap map;
    for (std::string_view piece : Split(text, '&')) {
        auto parts = Split(piece, '=');
        if (parts.size() != 2) {
            TWLogger::error("Base", "Error parsing string, incorrect key value count " + std::to_string(parts.size()) +
                                        ", with parameter \"" + std::string(piece) + "\"");
            continue;
        }
        TWLogger::info("Base", "ParseURIString: " + std::string(parts[0]) + " = " + std::string(parts[1]));
        // emplace keeps the first value and returns false for a key already present; the whole
        // result is then given up, including pairs read before.
        if (!map.emplace(std::string(parts[0]), std::string(parts[1])).second) {
            TWLogger::error("Base", "ParseURIString: repeated key \"" + std::string(parts[0]) + "\"");
            return std::nullopt;
        }
    }
    return map;
}

// ---- Share and contact helpers --------------------------------------------------------------

void TWSDK::NativeShareText(const std::string& subject, const std::string& message) { Share(subject, message, ""); }

void TWSDK::whatsappShareText(const std::string& subject, const std::string& message) {
    // When the app is not installed the target stays empty, so the text is still offered for
    // sharing.
    Share(subject, message, TargetExists("com.whatsapp") ? "com.whatsapp" : "");
}

void TWSDK::fbShareText(const std::string& subject, const std::string& message) {
    std::string target;
    // The order is the preference: the first installed package wins, and with neither the target
    // stays empty.
    if (TargetExists("com.facebook.orca"))
        target = "com.facebook.orca";
    else if (TargetExists("com.facebook.mlite"))
        target = "com.facebook.mlite";
    Share(subject, message, target);
}

bool TWSDK::TargetExists(const std::string& packageId) { return ShareSheetInstance()->isInstalled(packageId); }

void TWSDK::OpenWhatsappChatWithContact(const std::string& text) {
    const std::string base = SettingOrEmpty("TW_Share", "WhatsappChatBaseURL");
    // The base is the only setting whose absence stops the call; the other two are joined in as
    // empty text when absent.
    if (base.empty()) {
        TWLogger::error("Base", "TW_Share/WhatsappChatBaseURL is not set: no chat link to open");
        return;
    }
    engine::Application::OpenURL(base + SettingOrEmpty("TW_Brem", "CountryCode") +
                                 SettingOrEmpty("TW_Brem", "MobileNo") + "?text=" + cleanUrlString(text));
}

void TWSDK::OpenGmailWithContact(const std::string& address, const std::string& subject, const std::string& body) {
    // Only the subject and body are escaped. The address goes in as given, so the caller must pass
    // it in a form that fits a mailto link.
    engine::Application::OpenURL("mailto:" + address + "?subject=" + cleanUrlString(subject) +
                                 "&body=" + cleanUrlString(body));
}

std::string TWSDK::cleanUrlString(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    // The bytes must be unsigned: as a negative char, a byte from 0x80 up would make c >> 4 a
    // negative index into kHex.
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            escaped += static_cast<char>(c);
        } else if (c == ' ') {
            escaped += "%20";
        } else {
            escaped += '%';
            // High half first, then low: '+' is 0x2B, so digits 2 and 11 give "%2B". Each byte of
            // a multi-byte UTF-8 character is escaped on its own, 0xC3 0xA9 becoming "%C3%A9".
            escaped += kHex[c >> 4];
            escaped += kHex[c & 0xF];
        }
    }
    return escaped;
}

void TWSDK::sendFBAppRequest(const std::string& title, const std::string& message) {
    FBLogin::GetInstance()->FacebookGameRequest(title, message);
}

}  // namespace TW
