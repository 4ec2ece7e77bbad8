// The layering check over std::filesystem and a line-by-line include scan. See LayeringCheck.h.
#include "tools/layering/LayeringCheck.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

namespace layering {

namespace {

std::string Trim(const std::string& text) {
    const auto begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos) return {};
    return text.substr(begin, text.find_last_not_of(" \t\r") - begin + 1);
}

bool IsSource(const std::filesystem::path& file) {
    static const std::set<std::string> extensions = {".h", ".hpp", ".cpp", ".cc", ".c"};
    return extensions.count(file.extension().string()) > 0;
}

bool Skipped(const std::string& name) { return name.empty() || name[0] == '.' || name.rfind("build", 0) == 0; }

}  // namespace

std::optional<Rules> ParseRules(const std::string& text, std::string* error) {
    Rules rules;
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    static const std::regex name("[A-Za-z0-9_]+");
    while (std::getline(in, raw)) {
        ++number;
        std::string line = Trim(raw.substr(0, raw.find('#')));
        if (line.empty()) continue;
        const auto colon = line.find(':');
        const std::string folder = Trim(line.substr(0, colon));
        if (colon == std::string::npos || !std::regex_match(folder, name)) {
            if (error) *error = "line " + std::to_string(number) + ": expected \"<folder>: <folders...>\"";
            return std::nullopt;
        }
        if (rules.allowed.count(folder)) {
            if (error) *error = "line " + std::to_string(number) + ": folder " + folder + " is declared twice";
            return std::nullopt;
        }
        auto& allowed = rules.allowed[folder];
        rules.declaredAt[folder] = number;
        std::istringstream words(line.substr(colon + 1));
        for (std::string word; words >> word;) {
            if (word == "*") {
                rules.everything.insert(folder);
            } else if (std::regex_match(word, name)) {
                allowed.insert(word);
            } else {
                if (error) *error = "line " + std::to_string(number) + ": '" + word + "' is no folder name";
                return std::nullopt;
            }
        }
    }
    return rules;
}

std::vector<Violation> Check(const std::filesystem::path& root, const Rules& rules, const std::string& rulesName) {
    std::vector<Violation> found;
    std::error_code ec;
    std::vector<std::filesystem::path> folders;
    for (const auto& entry : std::filesystem::directory_iterator(root, ec))
        if (entry.is_directory() && !Skipped(entry.path().filename().string())) folders.push_back(entry.path());
    std::sort(folders.begin(), folders.end());

    static const std::regex include(R"(^\s*#\s*include\s*"([^"/]+)/[^"]*")");
    for (const auto& folderPath : folders) {
        const std::string folder = folderPath.filename().string();
        std::vector<std::filesystem::path> files;
        for (auto it = std::filesystem::recursive_directory_iterator(folderPath, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_directory() && Skipped(it->path().filename().string())) {
                it.disable_recursion_pending();
                continue;
            }
            if (it->is_regular_file() && IsSource(it->path())) files.push_back(it->path());
        }
        if (files.empty()) continue;
        std::sort(files.begin(), files.end());
        const auto declared = rules.allowed.find(folder);
        if (declared == rules.allowed.end()) {
            found.push_back({std::filesystem::relative(files.front(), root).string(), 1,
                             "folder '" + folder + "' is not declared in " + rulesName});
            continue;
        }
        if (rules.everything.count(folder)) continue;
        for (const auto& file : files) {
            std::ifstream in(file);
            std::string line;
            int number = 0;
            while (std::getline(in, line)) {
                ++number;
                std::smatch match;
                if (!std::regex_search(line, match, include)) continue;
                const std::string target = match[1];
                // A quoted include whose first step is no folder of the tree is a local one.
                if (target == folder || !std::filesystem::is_directory(root / target)) continue;
                if (declared->second.count(target)) continue;
                std::string list;
                for (const auto& f : declared->second) list += (list.empty() ? "" : " ") + f;
                found.push_back({std::filesystem::relative(file, root).string(), number,
                                 "'" + folder + "' may not include '" + target + "' (" + Trim(line) + "; " + rulesName +
                                     " line " + std::to_string(rules.declaredAt.at(folder)) + ": " + folder +
                                     " may include " + (list.empty() ? "nothing else" : list) + ")"});
            }
        }
    }
    return found;
}

}  // namespace layering
