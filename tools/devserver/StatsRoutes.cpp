// The stand-in statistics route. See StatsRoutes.h.
#include "tools/devserver/StatsRoutes.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <utility>

namespace devserver {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string formDecode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            int hi = hexDigit(text[i + 1]);
            int lo = hexDigit(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += text[i] == '+' ? ' ' : text[i];
    }
    return out;
}

std::map<std::string, std::string> formFields(const std::string& body) {
    std::map<std::string, std::string> fields;
    std::size_t start = 0;
    while (start <= body.size()) {
        std::size_t amp = body.find('&', start);
        std::string_view pair(body.data() + start, (amp == std::string::npos ? body.size() : amp) - start);
        if (!pair.empty()) {
            std::size_t eq = pair.find('=');
            fields[formDecode(pair.substr(0, eq))] =
                eq == std::string_view::npos ? std::string() : formDecode(pair.substr(eq + 1));
        }
        if (amp == std::string::npos) break;
        start = amp + 1;
    }
    return fields;
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

}  // namespace

struct StatsRoutes::Record {
    StatsRoutes::Log log;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<StatsPost> posts;

    Reply handle(const RecordedRequest& request);
};

namespace {

Reply refuse(const std::string& why) { return Reply::json({{"success", false}, {"error", why}}, 400); }

}  // namespace

StatsRoutes::Log StatsRoutes::PrintLine() {
    return [](const std::string& line) { std::cout << line << std::endl; };
}

StatsRoutes::StatsRoutes(DevServer& server, std::string path, Log log)
    : path_(std::move(path)), record_(std::make_shared<Record>()) {
    record_->log = std::move(log);
    server.route("POST", path_, [record = record_](const RecordedRequest& request) { return record->handle(request); });
}

std::string StatsRoutes::PathOf(const std::string& url) {
    std::size_t scheme = url.find("://");
    std::size_t start = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    if (start == std::string::npos) return "/stats";
    std::string path = url.substr(start, url.find_first_of("?#", start) - start);
    return path.empty() ? "/stats" : path;
}

std::string StatsRoutes::PathFromSettings(const std::string& settingsFile) {
    if (settingsFile.empty()) return "/stats";
    std::ifstream in(settingsFile);
    auto settings = nlohmann::json::parse(in, nullptr, false);
    if (!settings.is_object() || !settings.contains("TW_Stats") || !settings["TW_Stats"].is_object()) return "/stats";
    const auto& url = settings["TW_Stats"].value("CurrentServerDetails", nlohmann::json());
    return url.is_string() ? PathOf(url.get<std::string>()) : "/stats";
}

Reply StatsRoutes::Record::handle(const RecordedRequest& request) {
    auto fields = formFields(request.body);
    StatsPost post;
    if (auto p = fields.find("p"); p != fields.end()) {
        post.field = "p";
        post.value = p->second;
        std::vector<std::string> parts = split(post.value, '|');
        if (parts.size() < 2) return refuse("p holds no heartbeat row");
        post.prefix = parts.front();
        if (std::count(post.prefix.begin(), post.prefix.end(), ',') != 1) return refuse("p does not start with pid,os");
        post.heartbeat = parts.back();
        std::vector<std::string> beat = split(post.heartbeat, ',');
        if (beat.size() != 13 || beat[0] != "heartbeat") return refuse("p does not end with a heartbeat row");
        long n = -1;
        auto [end, error] = std::from_chars(beat[4].data(), beat[4].data() + beat[4].size(), n);
        if (error != std::errc() || end != beat[4].data() + beat[4].size() || n != static_cast<long>(parts.size() - 1))
            return refuse("the heartbeat row's n does not match the rows");
        post.rows.assign(parts.begin() + 1, parts.end() - 1);
    } else if (auto o = fields.find("o"); o != fields.end()) {
        post.field = "o";
        post.value = o->second;
    } else {
        return refuse("neither p nor o");
    }
    if (log) {
        if (post.field == "p") {
            std::set<std::string> sessions;
            for (const auto& row : post.rows) sessions.insert(split(row, ',').back());
            std::string names;
            for (const auto& session : sessions) names += (names.empty() ? "" : " ") + session;
            log("devserver: stats post of " + std::to_string(post.rows.size()) + " rows from " + post.prefix +
                (names.empty() ? "" : ", sessions " + names));
        } else {
            log("devserver: stats post of " + std::to_string(std::count(post.value.begin(), post.value.end(), '|')) +
                " open records");
        }
    }
    {
        std::lock_guard lock(mutex);
        posts.push_back(std::move(post));
    }
    changed.notify_all();
    return Reply::json({{"success", true}});
}

std::vector<StatsPost> StatsRoutes::posts() const {
    std::lock_guard lock(record_->mutex);
    return record_->posts;
}

std::vector<std::string> StatsRoutes::rows() const {
    std::lock_guard lock(record_->mutex);
    std::vector<std::string> all;
    for (const auto& post : record_->posts) all.insert(all.end(), post.rows.begin(), post.rows.end());
    return all;
}

bool StatsRoutes::waitForPosts(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(record_->mutex);
    return record_->changed.wait_for(lock, timeout, [&] { return record_->posts.size() >= count; });
}

void StatsRoutes::clear() {
    std::lock_guard lock(record_->mutex);
    record_->posts.clear();
}

}  // namespace devserver
