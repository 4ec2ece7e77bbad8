// Option parsing: "--name value" or "--name=value"; numbers must be plain decimals and in range.
#include "app/AppOptions.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace app {

namespace {

// Turns the argument list into an AppOptions, or throws UsageError at the first argument it cannot
// accept. ParseOptions walks the list once, splits the "--name=value" form and hands number texts
// to ParseWhole, ParseSeed or ParseSeconds. Those pair std::from_chars, which reports overflow and
// where it stopped reading, with AllDigits, which refuses empty text and the minus sign. Results
// gather in a local object, so a throw leaves the caller with nothing half filled.
bool AllDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Plain decimals only: digits, for seconds with one optional fraction. Hexadecimal, exponents,
// signs and spaces, which the standard conversions would take, are refused.
std::int64_t ParseWhole(const std::string& name, const std::string& text, std::int64_t min, std::int64_t max) {
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // AllDigits is needed because from_chars reads "-5" into a signed type without complaint. The
    // end test is what proves that the whole text was used, and ec reports a number past 64 bits.
    // With the --fps range of 1 to 1000, "1000" passes while "0" and "1001" throw.
    if (!AllDigits(text) || ec != std::errc() || end != text.data() + text.size() || value < min || value > max)
        throw UsageError(name + " needs a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
                         ", not '" + text + "'");
    return value;
}

// The whole 64-bit range, so a seed drawn from the machine can be given back.
std::uint64_t ParseSeed(const std::string& name, const std::string& text) {
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // No range test is needed: from_chars reports anything above UINT64_MAX as an error itself.
    if (!AllDigits(text) || ec != std::errc() || end != text.data() + text.size())
        throw UsageError(name + " needs a whole number from 0 to " + std::to_string(UINT64_MAX) + ", not '" + text +
                         "'");
    return value;
}

double ParseSeconds(const std::string& name, const std::string& text) {
    const auto point = text.find('.');
    // Splits at the first point and wants digits on both sides: "1.5" passes, ".5" and "5." fail
    // on an empty side, and "1.2.3" fails because its fraction would be "2.3".
    const bool plain = point == std::string::npos ? AllDigits(text)
                                                  : AllDigits(std::string_view(text).substr(0, point)) &&
                                                        AllDigits(std::string_view(text).substr(point + 1));
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    // Digits alone do not make a value usable: a text too long for a double's range passes the
    // plain test and is refused by ec.
    if (!plain || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        throw UsageError(name + " needs a number of seconds (0 or more, digits with an optional fraction), not '" +
                         text + "'");
    return value;
}

}  // namespace

// Each option assigns its field, so the last of a repeated option wins, and fields not named keep
// their AppOptions defaults. --help does not end the loop: a bad argument after it still throws.
AppOptions ParseOptions(const std::vector<std::string>& args) {
    AppOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::optional<std::string> inlineValue;
        // The split is at the first '=', so a value may hold more of them: "--config=a=b" gives
        // the name "--config" and the value "a=b".
        if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = arg.substr(eq + 1);
            arg.resize(eq);
        }
        // Call this at most once per option: without an inline value it advances i, which makes
        // the loop skip the argument taken. That argument is taken whatever it looks like, even if
        // it starts with "--".
        auto value = [&]() -> std::string {
            if (inlineValue) return *inlineValue;
            if (i + 1 >= args.size()) throw UsageError(arg + " needs a value");
            return args[++i];
        };
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--data-dir") {
            std::string v = value();
            if (v.empty()) throw UsageError("--data-dir needs a folder");
            options.dataDir = v;
        } else if (arg == "--assets") {
            std::string v = value();
            if (v.empty()) throw UsageError("--assets needs a folder");
            options.assetsDir = v;
        } else if (arg == "--frames") {
            options.frames = ParseWhole(arg, value(), 0, INT64_MAX);
        } else if (arg == "--seconds") {
            options.seconds = ParseSeconds(arg, value());
        } else if (arg == "--script") {
            std::string v = value();
            if (v.empty()) throw UsageError("--script needs a file");
            options.script = v;
        } else if (arg == "--config") {
            std::string v = value();
            if (v.empty()) throw UsageError("--config needs a file");
            options.config = v;
        } else if (arg == "--fixed-step") {
            if (inlineValue) throw UsageError("--fixed-step takes no value");
            options.fixedStep = true;
        } else if (arg == "--seed") {
            options.seed = ParseSeed(arg, value());
        } else if (arg == "--store-answer") {
            std::string v = value();
            if (v != "paid" && v != "cancel" && v != "fail")
                throw UsageError("--store-answer takes paid, cancel or fail, not '" + v + "'");
            options.storeAnswer = v;
        } else if (arg == "--fps") {
            // The range is enforced before the cast, so the value fits an int and 1/fps never
            // divides by zero.
            options.fps = static_cast<int>(ParseWhole(arg, value(), 1, 1000));
        } else {
            // Quotes args[i] rather than arg, which has lost its "=value" part by now; value() was
            // not called here, so i still points at the option.
            throw UsageError("unknown option '" + args[i] + "'");
        }
    }
    return options;
}

// Written by hand beside the parser: a new option, or a changed default such as the 60 of
// AppOptions::fps, has to be entered here too.
std::string UsageText() {
    return "usage: brinzel [--data-dir DIR] [--assets DIR] [--config FILE] [--frames N] [--seconds S] [--fps N]\n"
           "               [--fixed-step] [--seed N] [--script FILE] [--store-answer paid|cancel|fail]\n"
           "  --data-dir DIR  persistent data folder (default $XDG_DATA_HOME/brinzel)\n"
           "  --assets DIR    packaged assets folder (default: the source tree's assets/)\n"
           "  --config FILE   SDK deployment settings file (default: the packaged settings)\n"
           "  --frames N      stop after N frames\n"
           "  --seconds S     stop after S seconds\n"
           "  --fps N         frame rate, 1 to 1000 (default 60)\n"
           "  --fixed-step    run frames back to back, each 1/fps of game time (waiting only while a\n"
           "                  worker waits on the network, and keeping to wall time while an online\n"
           "                  match waits on another player or the server); --seconds counts game time\n"
           "  --seed N        seed of the game's random source (coin spots, the bot's choices); the run's\n"
           "                  first line names the seed it used, so any run can be played again\n"
           "  --script FILE   play the timed input actions of FILE (press, tap, drag, back, wait, quit,\n"
           "                  dialog, match, formation, driver, print-text)\n"
           "  --store-answer A  how the local stand-in store answers purchases: paid, cancel or fail\n"
           "                  (default: it fails them, as it can take no payment)\n"
           "Runs headless until a limit is reached or the game quits.\n";
}

}  // namespace app
