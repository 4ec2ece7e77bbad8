// The native alert dialogs of this process and the scripted driver's "dialog" action, which
// answers them: `50 dialog 1` presses button 1 of the oldest open dialog. The engine's driver knows
// nothing of the device stand-ins; the app joins the two here. The SDK shows its dialogs on
// NativeAlert(). Depends on engine/ScriptDriver.h and platform/device/NativeAlert.h.
//
// Thread safety: NativeAlert() as the platform's alert (any thread); registration on the main thread.
#pragma once

#include "engine/ScriptDriver.h"
#include "platform/device/NativeAlert.h"

namespace app {

platform::LocalNativeAlert& NativeAlert();
// The settings of that alert: what it shows and what is chosen go to the engine log, as a device
// log would have them.
platform::LocalNativeAlertSettings DeviceLoggedAlert();

// "dialog N": N is a button index from 0; fails when no dialog is open or it has no such button.
void RegisterDialogAction(engine::ScriptDriver& driver, platform::LocalNativeAlert& alert);

}  // namespace app
