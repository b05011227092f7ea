/*
 * Registers the service price with reflection, on top of the ScriptableObject base.
 */
#include "game/career/ServiceDefinition.h"

namespace longhaul {

ENGINE_REFLECT_DEFINE(ServiceDefinition, "ServiceDefinition", Base<ScriptableObject>(), Field("price", &ServiceDefinition::price));

}  // namespace longhaul
