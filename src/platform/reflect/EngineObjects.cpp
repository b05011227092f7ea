#include "platform/reflect/EngineObjects.h"

namespace engine {

ENGINE_REFLECT_DEFINE(Object, EngineType("Object"));
ENGINE_REFLECT_DEFINE(GameObject, EngineType("GameObject"), Base<Object>());
ENGINE_REFLECT_DEFINE(Component, EngineType("Component"), Base<Object>());
ENGINE_REFLECT_DEFINE(Transform, EngineType("Transform"), Base<Component>());
ENGINE_REFLECT_DEFINE(Behaviour, EngineType("Behaviour"), Base<Component>());
ENGINE_REFLECT_DEFINE(MonoBehaviour, EngineType("MonoBehaviour"), Base<Behaviour>());
ENGINE_REFLECT_DEFINE(ScriptableObject, EngineType("ScriptableObject"), Base<Object>());
ENGINE_REFLECT_DEFINE(TextAsset, EngineType("TextAsset"), Base<Object>());
ENGINE_REFLECT_DEFINE(Texture, EngineType("Texture"), Base<Object>());
ENGINE_REFLECT_DEFINE(Texture2D, EngineType("Texture2D"), Base<Texture>());
ENGINE_REFLECT_DEFINE(Sprite, EngineType("Sprite"), Base<Object>());
ENGINE_REFLECT_DEFINE(Mesh, EngineType("Mesh"), Base<Object>());
ENGINE_REFLECT_DEFINE(Shader, EngineType("Shader"), Base<Object>());
ENGINE_REFLECT_DEFINE(Material, EngineType("Material"), Base<Object>());
ENGINE_REFLECT_DEFINE(AudioClip, EngineType("AudioClip"), Base<Object>());

}  // namespace engine
