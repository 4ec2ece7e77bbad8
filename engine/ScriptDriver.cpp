// The scripted input driver: parsing (strict: a script that does not read is refused whole, with
// its line), and playing the actions from the engine's frame-start hook, part by part between the
// waits.
#include "engine/ScriptDriver.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>

#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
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

// What a wait line says: "wait <bound> scene|object|log <target>".
struct WaitSpec {
    enum class Kind { Scene, Object, Log } kind = Kind::Scene;
    std::int64_t frames = 0;         // the bound, when in frames
    double seconds = 0;              // the bound, when in seconds
    std::string target;              // scene name, object path or the log texts as written
    std::vector<std::string> texts;  // log: the alternatives
};

constexpr std::int64_t kMaxWaitFrames = 100'000'000;
constexpr double kMaxWaitSeconds = 1e7;

// The text after the first n words of s.
std::string_view AfterWords(std::string_view s, std::size_t n) {
    s = Trim(s);
    for (std::size_t i = 0; i < n; ++i) {
        while (!s.empty() && !IsBlank(s.front())) s.remove_prefix(1);
        s = Trim(s);
    }
    return s;
}

// "" when the line reads, else why not.
std::string ReadWait(const ScriptAction& action, WaitSpec& spec) {
    const char* usage = "wait needs a bound and what to wait for: wait FRAMES|SECONDSs scene NAME|object PATH|log TEXT";
    if (action.args.size() < 3) return usage;
    const std::string& bound = action.args[0];
    if (!bound.empty() && bound.back() == 's') {
        float seconds = 0;
        if (!Number(bound.substr(0, bound.size() - 1), seconds) || !(seconds > 0) || seconds > kMaxWaitSeconds)
            return "a wait's bound in seconds must be above 0 and at most 10000000, not '" + bound + "'";
        spec.seconds = seconds;
    } else if (!WholeNumber(bound, spec.frames) || spec.frames < 1 || spec.frames > kMaxWaitFrames) {
        return "a wait's bound must be frames from 1 to 100000000 or seconds such as 5s, not '" + bound + "'";
    }
    const std::string& kind = action.args[1];
    spec.target = std::string(AfterWords(action.rest, 2));
    if (kind == "scene") {
        spec.kind = WaitSpec::Kind::Scene;
        if (action.args.size() != 3) return "wait for a scene needs one scene name";
    } else if (kind == "object") {
        spec.kind = WaitSpec::Kind::Object;
    } else if (kind == "log") {
        spec.kind = WaitSpec::Kind::Log;
        std::string_view texts = spec.target;
        while (true) {
            auto bar = texts.find('|');
            std::string_view one = Trim(texts.substr(0, bar));
            if (one.empty()) return "a wait for a log line has an empty text between its '|'";
            spec.texts.emplace_back(one);
            if (bar == std::string_view::npos) break;
            texts.remove_prefix(bar + 1);
        }
    } else {
        return "a wait is for a scene, an object or a log line, not '" + kind + "'";
    }
    return {};
}

// Remembers whether a line holding one of the texts was logged. Written under the log's lock on
// whichever thread logs; read on the main thread.
class LogWatch : public LogSink {
  public:
    explicit LogWatch(std::vector<std::string> texts) : texts_(std::move(texts)) {}
    void Write(const LogLine& line) override {
        if (matched_.load() >= 0) return;
        for (std::size_t i = 0; i < texts_.size(); ++i)
            if (line.text.find(texts_[i]) != std::string::npos) {
                matched_.store(static_cast<int>(i));
                return;
            }
    }
    int matched() const { return matched_.load(); }

  private:
    const std::vector<std::string> texts_;
    std::atomic<int> matched_{-1};
};

}  // namespace

struct ScriptDriver::Waiting {
    ScriptAction action;
    WaitSpec spec;
    std::int64_t startFrame = 0;
    std::int64_t startNs = 0;
    std::shared_ptr<LogWatch> watch;
};

ScriptDriver::ScriptDriver() = default;

ScriptDriver::~ScriptDriver() { Detach(); }

void ScriptDriver::RegisterAction(std::string verb, Handler handler, Checker checker) {
    handlers_[std::move(verb)] = Registered{std::move(handler), std::move(checker)};
}

platform::Status ScriptDriver::Parse(std::string_view text) {
    std::vector<ScriptAction> parsed;
    std::size_t partBegin = 0;  // the first line of the part after the last wait
    std::int64_t latest = 0;    // the latest frame named in that part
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
        if (auto registered = handlers_.find(action.verb); registered != handlers_.end()) {
            if (registered->second.checker) {
                std::string why;
                try {
                    why = registered->second.checker(action);
                } catch (const std::exception& e) {
                    why = e.what();
                }
                if (!why.empty()) return fail(why);
            }
        } else {
            if (action.verb == "wait") {
                WaitSpec spec;
                if (std::string why = ReadWait(action, spec); !why.empty()) return fail(why);
                if (action.frame < latest)
                    return fail("the wait starts at frame " + std::to_string(action.frame) +
                                ", before an earlier line's frame " + std::to_string(latest) +
                                "; write that line after the wait, counted from its end");
            } else if (action.verb == "quit") {
                if (!action.args.empty()) return fail("quit takes no arguments");
            } else if (action.verb == "press") {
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
        const bool wait = action.verb == "wait" && handlers_.count(action.verb) == 0;
        latest = std::max(latest, action.frame);
        parsed.push_back(std::move(action));
        if (wait) {
            // The wait closes its part: the lines before it run in frame order, then it.
            std::stable_sort(parsed.begin() + static_cast<std::ptrdiff_t>(partBegin), parsed.end(),
                             [](const ScriptAction& a, const ScriptAction& b) { return a.frame < b.frame; });
            partBegin = parsed.size();
            latest = 0;
        }
    }
    std::stable_sort(parsed.begin() + static_cast<std::ptrdiff_t>(partBegin), parsed.end(),
                     [](const ScriptAction& a, const ScriptAction& b) { return a.frame < b.frame; });
    actions_ = std::move(parsed);
    next_ = 0;
    partStart_ = 1;
    EndWait();
    stopped_ = false;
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
    // A wait cut short by the detach stays pending; only its log watch goes.
    if (waiting_ && waiting_->watch) {
        Log::RemoveSink(waiting_->watch);
        waiting_->watch.reset();
    }
}

std::size_t ScriptDriver::pending() const { return actions_.size() - next_ + (waiting_ ? 1 : 0); }

void ScriptDriver::RunFrame(std::int64_t frame) {
    for (;;) {
        if (stopped_) return;
        if (waiting_) {
            if (!CheckWait(frame)) return;
            continue;
        }
        if (next_ >= actions_.size()) return;
        const ScriptAction& action = actions_[next_];
        const std::int64_t due = partStart_ + action.frame - 1;
        if (due > frame) return;
        ++next_;
        if (due < frame) {
            Fail(action, "its frame " + std::to_string(action.frame) + " had passed when the script started");
            continue;
        }
        if (action.verb == "wait" && handlers_.count(action.verb) == 0) {
            StartWait(action, frame);
        } else {
            Perform(action);
        }
    }
}

void ScriptDriver::StartWait(const ScriptAction& action, std::int64_t frame) {
    auto waiting = std::make_unique<Waiting>();
    waiting->action = action;
    ReadWait(action, waiting->spec);
    waiting->startFrame = frame;
    waiting->startNs = Time::clock().NowNanoseconds();
    if (waiting->spec.kind == WaitSpec::Kind::Log) {
        waiting->watch = std::make_shared<LogWatch>(waiting->spec.texts);
        Log::AddSink(waiting->watch);
    }
    waiting_ = std::move(waiting);
}

void ScriptDriver::EndWait() {
    if (waiting_ && waiting_->watch) Log::RemoveSink(waiting_->watch);
    waiting_.reset();
}

bool ScriptDriver::CheckWait(std::int64_t frame) {
    Waiting& w = *waiting_;
    std::string seen;
    switch (w.spec.kind) {
        case WaitSpec::Kind::Scene:
            if (SceneManager::GetActiveSceneName() == w.spec.target) seen = "scene " + w.spec.target;
            break;
        case WaitSpec::Kind::Object:
            if (FindInWorld(w.spec.target, true)) seen = "object " + w.spec.target;
            break;
        case WaitSpec::Kind::Log:
            if (int i = w.watch ? w.watch->matched() : -1; i >= 0) seen = "log line \"" + w.spec.texts[i] + "\"";
            break;
    }
    const std::int64_t frames = frame - w.startFrame;
    const double seconds = static_cast<double>(Time::clock().NowNanoseconds() - w.startNs) / 1e9;
    char took[64];
    std::snprintf(took, sizeof took, "%lld frames (%.2f s)", static_cast<long long>(frames), seconds);
    if (!seen.empty()) {
        Log::Info("Script line " + std::to_string(w.action.line) + ": waited " + took + " for " + seen);
        ++performed_;
        partStart_ = frame;
        EndWait();
        return true;
    }
    const bool over = w.spec.frames > 0 ? frames >= w.spec.frames : seconds >= w.spec.seconds;
    if (!over) return false;
    ScriptAction action = w.action;
    std::string what = w.spec.kind == WaitSpec::Kind::Scene    ? "scene " + w.spec.target
                       : w.spec.kind == WaitSpec::Kind::Object ? "object " + w.spec.target
                                                               : "a log line with " + w.spec.target;
    EndWait();
    Fail(action, "waited " + std::string(took) + " for " + what + "; it did not come, so the script stops here");
    // The rest stays pending: its actions were written for a state that never came.
    stopped_ = true;
    Application::Quit();
    return true;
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
            why = it->second.handler(action);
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
    } else if (action.verb == "quit") {
        Log::Info("Script line " + std::to_string(action.line) + ": quit");
        Application::Quit();
        ++performed_;
    } else {
        Fail(action, "unknown action");
    }
}

}  // namespace engine
