// The stand-in statistics route. See StatsRoutes.h.
#include "tools/devserver/StatsRoutes.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <utility>

#include "platform/Text.h"
#include "platform/http/FormEncoding.h"

namespace devserver {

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
    auto fields = platform::FormFields(request.body);
    StatsPost post;
    if (auto p = fields.find("p"); p != fields.end()) {
        post.field = "p";
        post.value = p->second;
        std::vector<std::string> parts = platform::Split(post.value, '|');
        if (parts.size() < 2) return refuse("p holds no heartbeat row");
        post.prefix = parts.front();
        if (std::count(post.prefix.begin(), post.prefix.end(), ',') != 1) return refuse("p does not start with pid,os");
        post.heartbeat = parts.back();
        std::vector<std::string> beat = platform::Split(post.heartbeat, ',');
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
            for (const auto& row : post.rows) sessions.insert(platform::Split(row, ',').back());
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
