// The layering check: reads the layering file (which folders each folder may include) and every
// source file of a tree, and reports each #include "<folder>/..." that its folder may not include,
// with file, line and the rule broken. Run as `layering_check <root> [layering file]` (ctest entry
// LayeringCheck). Depends on the standard library only.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace layering {

struct Rules {
    // folder -> the folders it may include; absent: undeclared.
    std::map<std::string, std::set<std::string>> allowed;
    std::map<std::string, int> declaredAt;  // folder -> line of the layering file
    std::set<std::string> everything;       // folders declared with "*"
};

// The rules of a layering file's text; nullopt with *error set when a line does not read.
std::optional<Rules> ParseRules(const std::string& text, std::string* error);

// One broken rule: "<file>:<line>: ..." (file relative to the root).
struct Violation {
    std::string file;
    int line = 0;
    std::string message;
    std::string text() const { return file + ":" + std::to_string(line) + ": " + message; }
};

// Every violation of the tree under root: includes a folder may not make, and folders holding
// source files (.h, .hpp, .cpp, .cc, .c) that the rules do not declare. Build folders ("build*")
// and hidden folders are skipped.
std::vector<Violation> Check(const std::filesystem::path& root, const Rules& rules, const std::string& rulesName);

}  // namespace layering
