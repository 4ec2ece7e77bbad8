// `DebugWAInterface`: the debug popup's share button target: hands a subject and a text to the
// SDK's share sheet aimed at the messaging app (the plain sheet when that app is missing).
// Depends on engine/Component.h; in the .cpp the SDK root's share helpers.
//
// Thread safety: main thread only.
#pragma once

#include <string>

#include "engine/Component.h"

class DebugWAInterface : public engine::Component {
  public:
    void ShareWAMessage(const std::string& shareSubject, const std::string& shareMessage);
};
