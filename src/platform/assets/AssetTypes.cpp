/*
 * Gives the asset types, from audio clips to textures, to the reflection registry in one call.
 */
#include "platform/assets/AssetTypes.h"

#include "platform/reflect/EngineObjects.h"
#include "platform/reflect/Reflect.h"

namespace engine {

void RegisterAssetTypes() {
    engine::RegisterTypes<AudioClip, Material, BoneWeight, Mesh, ScriptableObject, Shader, Sprite, TextAsset, Texture, Texture2D>();
}

}  // namespace engine
