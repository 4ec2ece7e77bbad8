// The scripted input driver: parsing (strict: a script that does not read is refused whole, with
// its line), and playing the actions from the engine's frame-start hook.
#include "engine/ScriptDriver.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/ui/EventSystem.h"

namespace engine {

namespace {

constexpr int kScriptFinger = Input::kMouseFinger;
constexpr int kDefaultDragMoves = 5;

// Trimming and splitting must agree on what is blank: the press path is cut out of the line by
// the lengths of the words before it.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

std::vector<std::string> Words(std::string_view s) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && IsBlank(s[i])) ++i;
        std::size_t start = i;
        while (i < s.size() && !IsBlank(s[i])) ++i;
        if (i > start) words.emplace_back(s.substr(start, i - start));
    }
    return words;
}

bool WholeNumber(std::string_view text, std::int64_t& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

bool Number(const std::string& text, float& out) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double value = 0;
    in >> value;
    // A float cannot hold every double, and converting one it cannot hold is undefined.
    if (!in || !in.eof() || !std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) return false;
    out = static_cast<float>(value);
    return true;
}

bool Point(const std::vector<std::string>& args, std::size_t at, Vector2& out) {
    return Number(args[at], out.x) && Number(args[at + 1], out.y);
}

}  // namespace

ScriptDriver::ScriptDriver() = default;

ScriptDriver::~ScriptDriver() { Detach(); }

void ScriptDriver::RegisterAction(std::string verb, Handler handler) {
    handlers_[std::move(verb)] = std::move(handler);
}

platform::Status ScriptDriver::Parse(std::string_view text) {
    std::vector<ScriptAction> parsed;
    int lineNumber = 0;
    auto fail = [&](const std::string& why) {
        return platform::Status::failure(ScriptError::Syntax, "line " + std::to_string(lineNumber) + ": " + why);
    };
    while (!text.empty()) {
        auto end = text.find('\n');
        std::string_view line = Trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++lineNumber;
        if (line.empty() || line.front() == '#') continue;
        auto words = Words(line);
        ScriptAction action;
        action.line = lineNumber;
        if (!WholeNumber(words[0], action.frame) || action.frame < 1)
            return fail("the frame must be a whole number from 1, not '" + words[0] + "'");
        if (words.size() < 2) return fail("no action after the frame");
        action.verb = words[1];
        action.args.assign(words.begin() + 2, words.end());
        // The trimmed line starts with the frame, and what follows it (trimmed) with the verb.
        std::string_view afterFrame = Trim(line.substr(words[0].size()));
        action.rest = std::string(Trim(afterFrame.substr(action.verb.size())));
        if (handlers_.count(action.verb) == 0) {
            if (action.verb == "press") {
                if (action.rest.empty()) return fail("press needs an object path");
            } else if (action.verb == "tap") {
                Vector2 p;
                if (action.args.size() != 2 || !Point(action.args, 0, p)) return fail("tap needs a point: tap X Y");
            } else if (action.verb == "drag") {
                Vector2 p;
                std::int64_t moves = kDefaultDragMoves;
                bool ok = (action.args.size() == 4 || action.args.size() == 5) && Point(action.args, 0, p) &&
                          Point(action.args, 2, p);
                if (ok && action.args.size() == 5)
                    ok = WholeNumber(action.args[4], moves) && moves >= 1 && moves <= 10000;
                if (!ok) return fail("drag needs two points and an optional number of moves: drag X1 Y1 X2 Y2 [N]");
            } else if (action.verb == "back") {
                if (!action.args.empty()) return fail("back takes no arguments");
            } else {
                return fail("unknown action '" + action.verb + "'");
            }
        }
        parsed.push_back(std::move(action));
    }
    std::stable_sort(parsed.begin(), parsed.end(),
                     [](const ScriptAction& a, const ScriptAction& b) { return a.frame < b.frame; });
    actions_ = std::move(parsed);
    next_ = 0;
    return platform::Status::success();
}

platform::Status ScriptDriver::LoadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return platform::Status::failure(ScriptError::Unreadable, "cannot read " + file.string());
    std::ostringstream text;
    text << in.rdbuf();
    auto read = Parse(text.str());
    if (!read) return platform::Status::failure(read.kind(), file.string() + " " + read.error());
    return read;
}

void ScriptDriver::Attach(Engine& engine) {
    Detach();
    engine_ = &engine;
    hookId_ = engine.AddFrameStartHook([this](std::int64_t frame) { RunFrame(frame); });
}

void ScriptDriver::Detach() {
    if (engine_ && Engine::Current() == engine_) engine_->RemoveFrameStartHook(hookId_);
    engine_ = nullptr;
    hookId_ = 0;
}

std::size_t ScriptDriver::pending() const { return actions_.size() - next_; }

void ScriptDriver::RunFrame(std::int64_t frame) {
    while (next_ < actions_.size() && actions_[next_].frame <= frame) {
        const ScriptAction& action = actions_[next_++];
        if (action.frame < frame) {
            Fail(action, "its frame " + std::to_string(action.frame) + " had passed when the script started");
            continue;
        }
        Perform(action);
    }
}

void ScriptDriver::Fail(const ScriptAction& action, const std::string& why) {
    ++failures_;
    Log::Error("Script line " + std::to_string(action.line) + " (frame " + std::to_string(action.frame) + ", " +
               action.verb + "): " + why);
}

void ScriptDriver::Perform(const ScriptAction& action) {
    if (auto it = handlers_.find(action.verb); it != handlers_.end()) {
        std::string why;
        try {
            why = it->second(action);
        } catch (const std::exception& e) {
            why = e.what();
        }
        if (why.empty()) {
            ++performed_;
        } else {
            Fail(action, why);
        }
        return;
    }
    if (action.verb == "press") {
        // After the frame's Start hooks, so that a button made last frame is wired up.
        ScriptAction copy = action;
        std::weak_ptr<int> alive = alive_;
        ui::EventSystem::Post([this, alive, copy] {
            if (alive.expired()) return;
            GameObject* target = FindInWorld(copy.rest, true);
            if (!target) target = FindInWorld(copy.rest, false);
            if (!target) return Fail(copy, "no object " + copy.rest);
            auto outcome = ui::EventSystem::Press(*target);
            if (!outcome) return Fail(copy, outcome.reason);
            ++performed_;
        });
    } else if (action.verb == "tap") {
        Vector2 p;
        Point(action.args, 0, p);
        Input::BeginTouch(kScriptFinger, p);
        Input::EndTouch(kScriptFinger, p);
        ++performed_;
    } else if (action.verb == "drag") {
        Vector2 from, to;
        Point(action.args, 0, from);
        Point(action.args, 2, to);
        std::int64_t moves = kDefaultDragMoves;
        if (action.args.size() == 5) WholeNumber(action.args[4], moves);
        Input::BeginTouch(kScriptFinger, from);
        for (std::int64_t i = 1; i <= moves; ++i)
            Input::MoveTouch(kScriptFinger, from + (to - from) * (static_cast<float>(i) / static_cast<float>(moves)));
        Input::EndTouch(kScriptFinger, to);
        ++performed_;
    } else if (action.verb == "back") {
        Input::PressBackKey();
        ++performed_;
    } else {
        Fail(action, "unknown action");
    }
}

}  // namespace engine
