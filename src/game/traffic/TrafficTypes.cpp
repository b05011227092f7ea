/*
 * Registers the traffic types with the engine's reflection, and then the named routines and
 * messages of three components. RegisterTrafficTypes is the single entry point: the type lists run
 * on each call, the message registration only on the first.
 */
#include "game/traffic/TrafficTypes.h"

#include "game/traffic/JunctionArea.h"
#include "game/traffic/JunctionMovement.h"
#include "game/traffic/PathFollowerAgent.h"
#include "game/traffic/PlayerRoadAgent.h"
#include "game/traffic/RoadArea.h"
#include "game/traffic/SensorProbes.h"
#include "game/traffic/TrafficArea.h"
#include "game/traffic/TrafficCarDriver.h"
#include "game/traffic/TrafficJunction.h"
#include "game/traffic/TrafficLane.h"
#include "game/traffic/TrafficLaneGroup.h"
#include "game/traffic/TrafficLight.h"
#include "game/traffic/TrafficLightController.h"
#include "game/traffic/TrafficManager.h"
#include "game/traffic/TrafficTrailer.h"
#include "game/traffic/TrafficVehicle.h"
#include "game/traffic/TrafficVehicleLights.h"
#include "game/traffic/TrafficWaypoint.h"
#include "game/traffic/WaypointBarrier.h"
#include "game/traffic/cars/LaneSplineTool.h"
#include "game/traffic/cars/SplinePointList.h"
#include "game/traffic/cars/TrafficCarKinematicMover.h"
#include "game/traffic/cars/TrafficCarLane.h"
#include "game/traffic/cars/TrafficCarManager.h"
#include "game/traffic/cars/TrafficCarSignalHead.h"
#include "game/traffic/cars/TrafficCarController.h"
#include "game/traffic/cars/TrafficCarTrailer.h"
#include "game/traffic/cars/TrafficLightGroup.h"
#include "game/traffic/cars/EnforcementCar.h"
#include "game/traffic/cars/TrafficCarPool.h"
#include "game/traffic/cars/TrafficCarSpawner.h"
#include "game/traffic/cars/TrafficPathPoint.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

// These three are declared here by hand, each defined in the file named beside it. A changed name
// or parameter list there has to be repeated here, or the program no longer links.
void RegisterTrafficVehicleMessages();   // TrafficVehicle.cpp
void RegisterTrafficManagerMessages();   // TrafficManager.cpp
void RegisterWaypointBarrierMessages();  // WaypointBarrier.cpp

void RegisterTrafficTypes() {
    // A type added to one of these lists must be declared by a header included above. These calls
    // stand outside the static below, so calling the function again repeats them.
    engine::RegisterTypes<WaypointIdEntry, TrafficArea, JunctionArea, RoadArea, RoadProfile, TrafficLaneGroup, TrafficLane,
                          TrafficWaypoint, MovementConflict, JunctionMovement, TrafficJunction, TrafficLight,
                          TrafficLightController, PathFollowerAgent, PlayerRoadAgent, TrafficCarDriver, TrafficManager>();
    engine::RegisterTypes<BasicPathAgent, TrafficVehicle, TrafficTrailer, TrafficVehicleLights, TrafficEngineSound, WaypointBarrier>();
    engine::RegisterTypes<FreeSpaceProbe>();
    // From here the lists mostly name types of the nested cars namespace, which are separate from
    // the similarly named ones above: cars::TrafficCarTrailer is not TrafficTrailer.
    engine::RegisterTypes<cars::SplinePoint, cars::SplinePointList, cars::TrafficCarSpeedZone, cars::TrafficCarLaneGroup,
                          cars::TrafficCarLane, cars::TrafficCarManager, cars::TrafficCarKinematicMover,
                          cars::TrafficCarSignalHead>();
    engine::RegisterTypes<cars::TrafficCarController, cars::TrafficCarTrailer>();
    engine::RegisterTypes<cars::TrafficLightPhase, cars::TrafficLightGroup, cars::TrafficPathPoint,
                          cars::EnforcementCar, cars::TrafficCarPool, cars::TrafficCarSpawner,
                          cars::TrafficCarSpawnTicker>();
    engine::RegisterTypes<cars::LaneSplineArc, cars::LaneSplineRange, cars::LaneSplineLimit, cars::LaneSplineTool,
                          cars::JunctionPoint, cars::JunctionPointGatherer, cars::SinglePointGraphNode>();
    // A function-local static is initialised once, so the messages are registered a single time
    // however often this function runs. The comma operator evaluates from left to right, which
    // fixes the order of the three calls, and the final true only gives the static a value.
    static const bool messages =
        (RegisterTrafficVehicleMessages(), RegisterTrafficManagerMessages(), RegisterWaypointBarrierMessages(), true);
    (void)messages;
}

}  // namespace longhaul
