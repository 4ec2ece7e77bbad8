// The ad-mediation entry object; making it does nothing else. The SDK root keeps one
// (TWSDK::AdMgrInstance). Depends on nothing.
#pragma once

namespace TW {

class AdMgr {};

}  // namespace TW
