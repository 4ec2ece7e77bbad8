// The stand-in content server's routes. See ContentRoutes.h.
#include "tools/devserver/ContentRoutes.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace devserver {

namespace {

// Mounts one GET route for each regular file found under a folder at construction, and reads that
// file afresh when a request arrives. The content type follows the file extension, and ".json"
// bodies get the server's own address in place of their placeholders. The handlers hold a
// reference to the server and their own copy of the path, so they outlive the ContentRoutes object
// but need the server.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Only the last extension counts, so "a.tar.gz" is judged by ".gz". The match is case-sensitive.
std::string ContentType(const std::filesystem::path& file) {
    const std::string ext = file.extension().string();
    if (ext == ".json" || ext == ".manifest") return "application/json";
    if (ext == ".gz") return "application/gzip";
    return "application/octet-stream";
}

}  // namespace

std::filesystem::path ContentRoutes::DefaultFolder() {
#ifdef BRINZEL_DEVSERVER_CONTENT
    return BRINZEL_DEVSERVER_CONTENT;
#else
    return std::filesystem::path(__FILE__).parent_path() / "dlc";
#endif
}

std::string ContentRoutes::PrefixOf(const std::string& manifestUrl) {
    const auto scheme = manifestUrl.find("://");
    if (scheme == std::string::npos) return ContentOptions{}.prefix;
    const auto pathStart = manifestUrl.find('/', scheme + 3);
    if (pathStart == std::string::npos) return ContentOptions{}.prefix;
    std::string path = manifestUrl.substr(pathStart);
    path = path.substr(0, path.find_first_of("?#"));
    const auto lastSlash = path.rfind('/');
    if (lastSlash == 0 || lastSlash == std::string::npos) return ContentOptions{}.prefix;
    return path.substr(0, lastSlash);
}

ContentRoutes::ContentRoutes(DevServer& server, ContentOptions options) {
    const std::filesystem::path folder = options.folder.empty() ? DefaultFolder() : options.folder;
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec))
        throw std::runtime_error("devserver: no content folder " + folder.string());
    for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::filesystem::path file = it->path();
        // With generic_string the route has forward slashes on Windows too.
        const std::string route = options.prefix + "/" + file.lexically_relative(folder).generic_string();
        server.route("GET", route, [&server, file](const RecordedRequest&) {
            std::ifstream in(file, std::ios::binary);
            if (!in) return Reply::text("not found", 404);
            Reply reply;
            reply.body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            reply.contentType = ContentType(file);
            if (file.extension() == ".json") {
                const std::string base = server.baseUrl();
                const std::string authority = base.substr(base.find("://") + 3);
                ReplaceAll(reply.body, "{{host}}", authority.substr(0, authority.rfind(':')));
                ReplaceAll(reply.body, "{{port}}", std::to_string(server.port()));
            }
            return reply;
        });
    }
}

}  // namespace devserver
