/*
 * Registers the trailer's prefab name, material variants and spawn placement with reflection, on
 * top of the ScriptableObject base.
 */
#include "game/career/TrailerDefinition.h"

namespace longhaul {

ENGINE_REFLECT_DEFINE(TrailerDefinition, "TrailerDefinition", Base<ScriptableObject>(),
                      Field("prefabName", &TrailerDefinition::prefabName), Field("variants", &TrailerDefinition::variants),
                      Field("spawnOffset", &TrailerDefinition::spawnOffset),
                      Field("spawnRotation", &TrailerDefinition::spawnRotation));

}  // namespace longhaul
