// Shared set-up for the backend client's tests: an SDK test (fresh SDK state, test engine, log
// capture) with a stand-in server on loopback, the settings pointing the client at it, and the
// client's process-wide holders reset before and after.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "SdkTestSupport.h"
#include "sdk/AuditInfo.h"
#include "sdk/BremApiCalls.h"
#include "sdk/HttpUtils.h"
#include "sdk/TWLogger.h"
#include "sdk/TWSecurity.h"
#include "sdk/TWServerConfigMgr.h"
#include "tools/devserver/DevServer.h"

namespace sdktest {

// Only the backend client, keeping the settings a test chose (ResetSdkState drops everything).
inline void ResetBackendClient() {
    TW::HttpUtils::Reset();
    TW::BremApiCalls::Reset();
    TW::AuditInfo::ResetSources();
    TW::TWServerConfigMgr::Reset();
    TW::TWSecurity::Reset();
}

class BackendTest : public SdkTest {
  protected:
    BackendTest() {
        ResetBackendClient();
        server.start();
        // Debug level, so every line the client writes can be checked.
        TWLogger::Init(0);
        UseBackend(server.baseUrl());
    }
    ~BackendTest() override {
        server.stop();
        ResetBackendClient();
    }

    // Points the client at base (as written, trailing slash included) with a short time limit.
    void UseBackend(const std::string& base, const std::string& timeoutMs = "3000") {
        UseSettings(R"({"TW_Brem": {"CurrentServerDetails": ")" + base + R"(", "RequestTimeoutMs": ")" + timeoutMs +
                    R"("}})");
        ResetBackendClient();
    }

    std::string url(const std::string& path) const { return server.baseUrl() + path; }

    // The engine log's information lines, which carry every SDK log line.
    std::vector<std::string> sdkLines() const {
        return const_cast<BackendTest*>(this)->log().texts(engine::LogLevel::Info);
    }
    bool logged(const std::string& text) const {
        for (const auto& line : sdkLines())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    // A port nothing listens on: a server is started and stopped to find one.
    static std::uint16_t ClosedPort() {
        devserver::DevServer probe;
        std::uint16_t port = probe.start();
        probe.stop();
        return port;
    }

    devserver::DevServer server;
};

}  // namespace sdktest
