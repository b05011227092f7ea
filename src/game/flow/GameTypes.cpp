/*
 * Runs the game folders' registration functions in one fixed sequence, from core and events up to
 * tools and flow, and keeps no state of its own. Types that others build on must be registered
 * before them, so a new call belongs after those it depends on.
 */
#include "game/flow/GameTypes.h"

#include "game/career/CareerTypes.h"
#include "game/core/CoreTypes.h"
#include "game/environment/EnvironmentTypes.h"
#include "game/events/EventTypes.h"
#include "game/flow/FlowTypes.h"
#include "game/save/SaveRegistration.h"
#include "game/screens/ScreenTypes.h"
#include "game/services/ServiceTypes.h"
#include "game/tools/ToolTypes.h"
#include "game/traffic/TrafficTypes.h"
#include "game/ui/UiTypes.h"
#include "game/vehicle/VehicleTypes.h"
#include "game/world/WorldTypes.h"

namespace longhaul {

void RegisterGameTypes() {
    RegisterCoreTypes();
    RegisterEventTypes();
    RegisterSaveTypes();
    RegisterServiceTypes();
    RegisterCareerTypes();
    RegisterWorldTypes();
    RegisterTrafficTypes();
    RegisterVehicleTypes();
    RegisterEnvironmentTypes();
    RegisterUiTypes();
    RegisterScreenTypes();
    RegisterToolTypes();
    RegisterFlowTypes();
}

}  // namespace longhaul
