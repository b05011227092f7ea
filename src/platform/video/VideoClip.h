#pragma once
#include "platform/assets/ScriptableObject.h"
#include "platform/reflect/Reflect.h"

namespace engine {

// A video as the headless platform knows it: a timed clip. Playing it shows nothing; it only
// takes its length to play. Authored as a data asset:
//     { "type": "VideoClip", "fields": { "length": 4.0 } }
// A content file's length must be finite and at most kMaxLength: a clip of a stated 1e308 s
// would hold whoever waits for its end for good.
class VideoClip : public ScriptableObject {
public:
    static constexpr double kMaxLength = 3600.0;

    // Seconds the clip takes to play once. Zero or negative: it ends on its first frame.
    double length = 0.0;

    // Sets the length; throws std::invalid_argument for one that is not finite or above kMaxLength.
    void SetLength(double seconds);
};

ENGINE_REFLECT_DECLARE(VideoClip);

}  // namespace engine
