/*
 * Registers eleven members of the career numbers with the reflection system under fixed text
 * names, so that code can reach them by name.
 */
#include "game/career/PlayerStats.h"

namespace longhaul {

// The two meter caps are registered as well, although the header marks them as not saved.
ENGINE_REFLECT_DEFINE_CLASS(PlayerStats, "PlayerStats", Field("money", &PlayerStats::money),
                            Field("secondCurrency", &PlayerStats::secondCurrency), Field("meterA", &PlayerStats::meterA),
                            Field("meterAMax", &PlayerStats::meterAMax), Field("meterB", &PlayerStats::meterB),
                            Field("meterBMax", &PlayerStats::meterBMax),
                            Field("lastSaveSeconds", &PlayerStats::lastSaveSeconds), Field("clock", &PlayerStats::clock),
                            Field("selectedTruckIndex", &PlayerStats::selectedTruckIndex),
                            Field("skillPoints", &PlayerStats::skillPoints), Field("experience", &PlayerStats::experience));

}  // namespace longhaul
