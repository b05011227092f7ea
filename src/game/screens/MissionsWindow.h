#pragma once
// The missions window. So far only its opened event: the window's AddOnOpened, RemoveOnOpened and
// RaiseOnOpened are the ones of the event's slot in ui/, which the world listens to.
#include "game/ui/MissionsWindowEvents.h"

namespace longhaul {

class MissionsWindow : public MissionsWindowEvents {};

}  // namespace longhaul
