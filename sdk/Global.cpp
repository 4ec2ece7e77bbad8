// The downloaded-content folders and the name checks. See Global.h.
#include "sdk/Global.h"

#include <filesystem>
#include <memory>
#include <stdexcept>

#include "engine/Application.h"
#include "platform/Singleton.h"
#include "sdk/TWException.h"
#include "sdk/Utility.h"

namespace TW {

namespace {

platform::Singleton<Global>& Holder() {
    static platform::Singleton<Global> holder("TW::Global");
    return holder;
}

bool SafePart(std::string_view text, bool allowDash) {
    if (text.empty() || text == "." || text == "..") return false;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || c == '/' || c == '\\') return false;
        if (c == '-' && !allowDash) return false;
    }
    return true;
}

}  // namespace

Global& Global::GetInstance() {
    return Holder().get([] {
        try {
            std::shared_ptr<Global> made(new Global());
            const std::filesystem::path data = engine::Application::persistentDataPath();
            if (data.empty()) throw std::runtime_error("no persistent data folder");
            made->root_ = (data / "TWSDKDownloader").string() + "/";
            made->temp_ = made->root_ + "temp/";
            made->live_ = made->root_ + "live/";
            for (const auto& folder : {made->root_, made->temp_, made->live_}) {
                if (!Utility::CreateDir(folder)) throw std::runtime_error("cannot create " + folder);
            }
            return made;
        } catch (const std::exception&) {
            throw TWException("Error while generating file path for downloader", std::current_exception());
        }
    });
}

std::string Global::GetRootPath() { return GetInstance().root_; }
std::string Global::GetTempPath() { return GetInstance().temp_; }
std::string Global::GetLivePath() { return GetInstance().live_; }

bool Global::IsSafeAssetName(std::string_view name) { return SafePart(name, false); }
bool Global::IsSafeAssetVersion(std::string_view version) { return SafePart(version, false); }

void Global::Reset() { Holder().reset(); }

}  // namespace TW
