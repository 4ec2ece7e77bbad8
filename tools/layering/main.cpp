// layering_check <root> [layering file]: exit 0 when every include of the tree keeps the declared
// layering, 1 with one line per broken rule, 2 when the layering file cannot be read.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tools/layering/LayeringCheck.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: layering_check <root> [layering file]\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    const std::filesystem::path rulesFile = argc == 3 ? std::filesystem::path(argv[2]) : root / "layering.txt";
    std::ifstream in(rulesFile);
    if (!in) {
        std::fprintf(stderr, "layering_check: cannot read %s\n", rulesFile.c_str());
        return 2;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string error;
    auto rules = layering::ParseRules(text.str(), &error);
    if (!rules) {
        std::fprintf(stderr, "layering_check: %s: %s\n", rulesFile.c_str(), error.c_str());
        return 2;
    }
    auto violations = layering::Check(root, *rules, rulesFile.filename().string());
    for (const auto& v : violations) std::fprintf(stderr, "%s\n", v.text().c_str());
    if (!violations.empty()) {
        std::fprintf(stderr, "layering_check: %zu include(s) break the layering\n", violations.size());
        return 1;
    }
    std::printf("layering_check: every include keeps the layering of %s\n", rulesFile.filename().c_str());
    return 0;
}
