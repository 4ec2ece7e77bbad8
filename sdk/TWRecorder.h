// The GIF recorder of match moments: made on first use. This form is the entry the SDK root hands
// out; recording comes with the recorder feature. Depends on the standard library.
//
// Thread safety: main thread.
#pragma once

namespace TW {

class TWRecorder {
  public:
    static TWRecorder& GetInstance();
};

}  // namespace TW
