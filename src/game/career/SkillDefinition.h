#pragma once
// One skill of the career. Its asset name is the skill's key in PlayerProfile::skillLevels; its
// value table gives what the skill is worth at each level.
#include <string>
#include <vector>

#include "game/Platform.h"
#include "platform/assets/ScriptableObject.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class SkillDefinition : public ScriptableObject {
public:
    std::string levelKey;       // the skill-level key whose level indexes `values`
    std::string key;            // the text PlayerProfile::FindSkillDefinition matches
    std::vector<float> values;  // indexed by level
};

ENGINE_REFLECT_DECLARE(SkillDefinition);

}  // namespace longhaul
