/*
 * Exposes the registry's two lists to the reflection system by field name, with MonoBehaviour as
 * base.
 */
#include "game/core/LocationRegistry.h"

namespace longhaul {

ENGINE_REFLECT_DEFINE(LocationRegistry, "LocationRegistry", Base<MonoBehaviour>(),
                      Field("locations", &LocationRegistry::locations),
                      Field("deliveryPoints", &LocationRegistry::deliveryPoints));

}  // namespace longhaul
