// The GIF recorder's instance. See TWRecorder.h.
#include "sdk/TWRecorder.h"

namespace TW {

TWRecorder& TWRecorder::GetInstance() {
    static TWRecorder recorder;
    return recorder;
}

}  // namespace TW
