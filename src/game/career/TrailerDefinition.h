#pragma once
// The trailer of a cargo entry: its prefab, default material variants and spawn offset.
#include <string>

#include "game/Platform.h"
#include "game/career/ResourceNameList.h"
#include "platform/assets/ScriptableObject.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class TrailerDefinition : public ScriptableObject {
public:
    std::string prefabName;
    Ref<ResourceNameList> variants;
    Vector3 spawnOffset;                             // added to the pickup's parking position
    Quaternion spawnRotation = Quaternion::identity;  // combined with the parking rotation
};

ENGINE_REFLECT_DECLARE(TrailerDefinition);

}  // namespace longhaul
