#include "game/core/services/AnalyticsManager.h"
