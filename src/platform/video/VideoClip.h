#pragma once
#include "platform/assets/ScriptableObject.h"
#include "platform/reflect/Reflect.h"

namespace engine {

// A video as the headless platform knows it: a timed clip. Playing it shows nothing; it only
// takes its length to play. Authored as a data asset:
//     { "type": "VideoClip", "fields": { "length": 4.0 } }
class VideoClip : public ScriptableObject {
public:
    // Seconds the clip takes to play once. Zero or negative: it ends on its first frame.
    double length = 0.0;
};

ENGINE_REFLECT_DECLARE(VideoClip);

}  // namespace engine
