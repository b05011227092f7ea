/*
 * Puts the types of the game's world code into the engine's reflection registry, in several
 * RegisterTypes packs, and then adds the message methods of the position reporter. Control runs
 * straight down one function that takes nothing and returns nothing. The types that
 * ZoneMarkers.cpp defines for reflection are all in the first pack.
 */
#include "game/world/WorldTypes.h"

#include "game/world/CoveredAreaDetector.h"
#include "game/world/JobLocation.h"
#include "game/world/JobPointMarker.h"
#include "game/world/RaycastProbe.h"
#include "game/world/NavLane.h"
#include "game/world/NavigationManager.h"
#include "game/world/PlayerTruckTracker.h"
#include "game/world/RoadSigns.h"
#include "game/world/RouteIndicator3D.h"
#include "game/world/RouteMarker.h"
#include "game/world/SignBoards.h"
#include "game/world/StreamingTile.h"
#include "game/world/TriggerTile.h"
#include "game/world/WorldManager.h"
#include "game/world/WorldPositionReporter.h"
#include "game/world/WorldTools.h"
#include "game/world/CargoGallery.h"
#include "game/world/WorldObjectRoot.h"
#include "game/world/WorldBuildTypes.h"
#include "game/world/ZoneMarkers.h"
#include "game/world/RoadSurface.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

// Calling this again repeats the RegisterTypes packs but not the message step: a function-local
// static is initialised only on the first pass through it. The comma expression there yields true
// just to have a value to store, and the cast to void keeps the otherwise unread variable from
// raising a warning.
void RegisterWorldTypes() {
    engine::RegisterTypes<DeliveryZone, DropPointMarker, JobLocation, JobLocationLink, JobPointMarker, NavLane,
                          NavigationManager, PlayerTruckTracker, RouteIndicator3D, RouteMarker, RouteStartMarker,
                          RouteEndMarker, SharedScene, StreamingTile, UnloadMargin, TriggerTile, WorldManager,
                          WorldPositionReporter, ResumeEventRaiser, ServiceZoneMarker, TrailerMarker, ZoneMarker,
                          ZoneObjectTools, LaneRecord, SignNameTable, CountryEntry, RoadSignRegistry,
                          RoadSignCountrySelector, SignDirection, InfoDirectionAndCities, DirectionSign, SignBoard,
                          CityNamePlate, GearSpeedReadout, SpeedTrapGate>();
    engine::RegisterTypes<CoveredAreaDetector>();
    engine::RegisterTypes<RaycastProbe>();
    engine::RegisterTypes<OrientedPlacementFrame, CargoGallery>();
    engine::RegisterTypes<WorldObject, WorldObjectGroup, WorldObjectRoot>();
    engine::RegisterTypes<WorldBuildSettings, BoxGizmo, NamedMarker, PercentRangeFilter>();
    engine::RegisterTypes<WorldBuildOption, FixedPlacementMarker, SkipPlacementMarker>();
    engine::RegisterTypes<RoadSurface>();
    // Message tables only grow: the methods are added once per run.
    static const bool messages = (RegisterWorldPositionReporterMessages(), true);
    (void)messages;
}

}  // namespace longhaul
