// `IDeviceBackButtonInterface`: an item of a scene's back-key stack (`PopupController`): the open
// popups, and the few views that the device back key closes as it closes a popup (the lobby
// navigation, the in-game player card, an open dropdown list). Depends on nothing.
//
// Thread safety: main thread only.
#pragma once

class IDeviceBackButtonInterface {
  public:
    virtual ~IDeviceBackButtonInterface() = default;

    // Puts this item on the stack of the scene's controller; nothing when the scene has none.
    virtual void PushToStack() = 0;
    // Takes the topmost entry of this item off that stack, wherever it is.
    virtual void PopFromStack() = 0;
    // The back key closed this item; it is already off the stack.
    virtual void OnDeviceBackButtonPressed() = 0;
    // Whether the back key may close this item while it is on top.
    virtual bool IsPopableOnDeviceBackBtn() = 0;

  protected:
    IDeviceBackButtonInterface() = default;
    IDeviceBackButtonInterface(const IDeviceBackButtonInterface&) = default;
    IDeviceBackButtonInterface& operator=(const IDeviceBackButtonInterface&) = default;
};
