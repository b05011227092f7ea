/*
 * Registers the video clip and its player with the type registry, in one call.
 */
#include "platform/video/VideoTypes.h"

#include "platform/video/VideoClip.h"
#include "platform/video/VideoPlayer.h"
#include "platform/reflect/Reflect.h"

namespace engine {

void RegisterVideoTypes() {
    engine::RegisterTypes<VideoClip, VideoPlayer>();
}

}  // namespace engine
