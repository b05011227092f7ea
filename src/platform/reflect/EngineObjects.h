#pragma once
// Registrations of the engine's object types (game objects, components, assets), so that game
// types can name them as bases and members. The member lists live in EngineObjects.cpp.
// Included by Reflect.h.
#include "platform/assets/AudioClip.h"
#include "platform/assets/Material.h"
#include "platform/assets/Mesh.h"
#include "platform/assets/ScriptableObject.h"
#include "platform/assets/Shader.h"
#include "platform/assets/Sprite.h"
#include "platform/assets/TextAsset.h"
#include "platform/assets/Texture2D.h"
#include "platform/core/GameObject.h"
#include "platform/core/MonoBehaviour.h"
#include "platform/core/Transform.h"
#include "platform/reflect/Reflect.h"

namespace engine {

ENGINE_REFLECT_DECLARE(BoneWeight);
ENGINE_REFLECT_DECLARE(Object);
ENGINE_REFLECT_DECLARE(GameObject);
ENGINE_REFLECT_DECLARE(Component);
ENGINE_REFLECT_DECLARE(Transform);
ENGINE_REFLECT_DECLARE(Behaviour);
ENGINE_REFLECT_DECLARE(MonoBehaviour);
ENGINE_REFLECT_DECLARE(ScriptableObject);
ENGINE_REFLECT_DECLARE(TextAsset);
ENGINE_REFLECT_DECLARE(Texture);
ENGINE_REFLECT_DECLARE(Texture2D);
ENGINE_REFLECT_DECLARE(Sprite);
ENGINE_REFLECT_DECLARE(Mesh);
ENGINE_REFLECT_DECLARE(Shader);
ENGINE_REFLECT_DECLARE(Material);
ENGINE_REFLECT_DECLARE(AudioClip);

}  // namespace engine
