/*
 * Registers a skill's two keys and its per-level value table with reflection, on top of
 * ScriptableObject.
 */
#include "game/career/SkillDefinition.h"

namespace longhaul {

ENGINE_REFLECT_DEFINE(SkillDefinition, "SkillDefinition", Base<ScriptableObject>(),
                      Field("levelKey", &SkillDefinition::levelKey), Field("key", &SkillDefinition::key),
                      Field("values", &SkillDefinition::values));

}  // namespace longhaul
