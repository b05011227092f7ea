/*
 * Binds BoneWeight and the engine's object types to rows of the engine-type table and links each
 * object type to its base. Each line defines the ReflectType function its header declares, plus a
 * static registrar that builds the descriptor at start-up. The base links give Texture2D, for
 * example, the chain Texture and then Object.
 */
#include "platform/reflect/EngineObjects.h"

namespace engine {

ENGINE_REFLECT_DEFINE(BoneWeight, EngineType("BoneWeight"), Field("boneIndex0", &BoneWeight::boneIndex0),
                      Field("boneIndex1", &BoneWeight::boneIndex1), Field("boneIndex2", &BoneWeight::boneIndex2),
                      Field("boneIndex3", &BoneWeight::boneIndex3), Field("weight0", &BoneWeight::weight0),
                      Field("weight1", &BoneWeight::weight1), Field("weight2", &BoneWeight::weight2),
                      Field("weight3", &BoneWeight::weight3));
ENGINE_REFLECT_DEFINE(Object, EngineType("Object"));
ENGINE_REFLECT_DEFINE(GameObject, EngineType("GameObject"), Base<Object>());
ENGINE_REFLECT_DEFINE(Component, EngineType("Component"), Base<Object>());
ENGINE_REFLECT_DEFINE(Transform, EngineType("Transform"), Base<Component>());
ENGINE_REFLECT_DEFINE(Behaviour, EngineType("Behaviour"), Base<Component>());
ENGINE_REFLECT_DEFINE(MonoBehaviour, EngineType("MonoBehaviour"), Base<Behaviour>());
ENGINE_REFLECT_DEFINE(ScriptableObject, EngineType("ScriptableObject"), Base<Object>());
ENGINE_REFLECT_DEFINE(TextAsset, EngineType("TextAsset"), Base<Object>());
ENGINE_REFLECT_DEFINE(Texture, EngineType("Texture"), Base<Object>());
// Building this descriptor asks for the one of Texture, which is built then if its own line has
// not run, so the order of these lines is free.
ENGINE_REFLECT_DEFINE(Texture2D, EngineType("Texture2D"), Base<Texture>());
ENGINE_REFLECT_DEFINE(Sprite, EngineType("Sprite"), Base<Object>());
ENGINE_REFLECT_DEFINE(Mesh, EngineType("Mesh"), Base<Object>());
ENGINE_REFLECT_DEFINE(Shader, EngineType("Shader"), Base<Object>());
ENGINE_REFLECT_DEFINE(Material, EngineType("Material"), Base<Object>());
ENGINE_REFLECT_DEFINE(AudioClip, EngineType("AudioClip"), Base<Object>());

}  // namespace engine
