// Sets the SDK log level once at start-up: the first Init reads the settings file and makes the
// delegate, which reads "TWSDK"/"game_id" and initialises TWLogger with "TWLogger"/"level".
// Depends on sdk/ConfigFile.h and sdk/TWLogger.h.
//
// Thread safety: main thread.
#pragma once

#include <memory>

namespace TW {

class ConfigFile;

class TWSDKDelegate {
  public:
    // Makes the delegate on the first call; later calls do nothing. Throws TWException
    // "Exception at TWSDKDelegate Init" with the cause.
    static void Init();
    // Null until Init.
    static TWSDKDelegate* instance();
    ConfigFile& configData() const { return *configData_; }
    static void Reset();

    explicit TWSDKDelegate(ConfigFile& configData);

  private:
    ConfigFile* configData_;
};

}  // namespace TW
