/*
 * Registers the game's service classes with the reflection system in a single call that startup
 * code can make.
 */
#include "game/services/ServiceTypes.h"

#include "game/services/AnalyticsManager.h"
#include "game/services/FacebookService.h"
#include "game/services/UploadReporter.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

void RegisterServiceTypes() {
    engine::RegisterTypes<AnalyticsManager, FacebookService, UploadReporter>();
}

}  // namespace longhaul
