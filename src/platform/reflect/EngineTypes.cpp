// The engine-type table (every run-time full name and assembly name the registry knows without a
// declaration of its own) and the registrations of the built-in types.
#include "platform/reflect/EngineTypes.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>

#include "platform/math/MathTypes.h"

namespace engine {
namespace {

// Pairs the short key used by kTypes rows and by Assembly items with the full display name that
// descriptors carry.
struct AssemblyRow {
    std::string_view key;
    std::string_view name;
};

// Every assembly key in kTypes must have a row here, because FindEngineType counts on FindAssembly
// finding one.
constexpr AssemblyRow kAssemblies[] = {
    {"mscorlib", "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089"},
    {"System.Core", "System.Core, Version=3.5.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089"},
    {"UnityEngine", "UnityEngine, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null"},
    {"Assembly-CSharp", "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null"},
};

// Gives a C++ spelling its run-time identity. In the generic definitions the number that ends
// fullName counts the type parameters: 1 for List, 2 for Dictionary.
struct TypeRow {
    std::string_view key;  // how our code names the type
    std::string_view fullName;
    std::string_view assembly;  // key into kAssemblies
};

// A row only supplies names; the type still needs a registration before a value can use it. Keys
// must be unique, since the search stops at the first match. HashSet is the one system type here
// that lives in System.Core and not in mscorlib.
constexpr TypeRow kTypes[] = {
    // Run-time system types.
    {"Value", "System.Object", "mscorlib"},
    {"EnumBase", "System.Enum", "mscorlib"},
    {"bool", "System.Boolean", "mscorlib"},
    {"uint8_t", "System.Byte", "mscorlib"},
    {"int8_t", "System.SByte", "mscorlib"},
    {"char16_t", "System.Char", "mscorlib"},
    {"int16_t", "System.Int16", "mscorlib"},
    {"uint16_t", "System.UInt16", "mscorlib"},
    {"int32_t", "System.Int32", "mscorlib"},
    {"uint32_t", "System.UInt32", "mscorlib"},
    {"int64_t", "System.Int64", "mscorlib"},
    {"uint64_t", "System.UInt64", "mscorlib"},
    {"float", "System.Single", "mscorlib"},
    {"double", "System.Double", "mscorlib"},
    {"Decimal", "System.Decimal", "mscorlib"},
    {"DateTime", "System.DateTime", "mscorlib"},
    {"std::string", "System.String", "mscorlib"},
    // Generic collection definitions.
    {"std::vector", "System.Collections.Generic.List`1", "mscorlib"},
    {"Dictionary", "System.Collections.Generic.Dictionary`2", "mscorlib"},
    {"HashSet", "System.Collections.Generic.HashSet`1", "System.Core"},
    {"std::deque", "System.Collections.Generic.Queue`1", "mscorlib"},
    {"Stack", "System.Collections.Generic.Stack`1", "mscorlib"},
    // Engine value types.
    {"Vector2", "UnityEngine.Vector2", "UnityEngine"},
    {"Vector3", "UnityEngine.Vector3", "UnityEngine"},
    {"Vector4", "UnityEngine.Vector4", "UnityEngine"},
    {"Quaternion", "UnityEngine.Quaternion", "UnityEngine"},
    {"Matrix4x4", "UnityEngine.Matrix4x4", "UnityEngine"},
    {"Color", "UnityEngine.Color", "UnityEngine"},
    {"Color32", "UnityEngine.Color32", "UnityEngine"},
    {"Rect", "UnityEngine.Rect", "UnityEngine"},
    {"Bounds", "UnityEngine.Bounds", "UnityEngine"},
    {"BoneWeight", "UnityEngine.BoneWeight", "UnityEngine"},
    {"LayerMask", "UnityEngine.LayerMask", "UnityEngine"},
    {"Keyframe", "UnityEngine.Keyframe", "UnityEngine"},
    {"AnimationCurve", "UnityEngine.AnimationCurve", "UnityEngine"},
    {"WrapMode", "UnityEngine.WrapMode", "UnityEngine"},
    {"Gradient", "UnityEngine.Gradient", "UnityEngine"},
    {"GradientColorKey", "UnityEngine.GradientColorKey", "UnityEngine"},
    {"GradientAlphaKey", "UnityEngine.GradientAlphaKey", "UnityEngine"},
    {"GradientMode", "UnityEngine.GradientMode", "UnityEngine"},
    // Engine objects, registered by their modules.
    {"Object", "UnityEngine.Object", "UnityEngine"},
    {"GameObject", "UnityEngine.GameObject", "UnityEngine"},
    {"Component", "UnityEngine.Component", "UnityEngine"},
    {"Transform", "UnityEngine.Transform", "UnityEngine"},
    {"RectTransform", "UnityEngine.RectTransform", "UnityEngine"},
    {"Behaviour", "UnityEngine.Behaviour", "UnityEngine"},
    {"MonoBehaviour", "UnityEngine.MonoBehaviour", "UnityEngine"},
    {"ScriptableObject", "UnityEngine.ScriptableObject", "UnityEngine"},
    {"Rigidbody", "UnityEngine.Rigidbody", "UnityEngine"},
    {"Collider", "UnityEngine.Collider", "UnityEngine"},
    {"BoxCollider", "UnityEngine.BoxCollider", "UnityEngine"},
    {"SphereCollider", "UnityEngine.SphereCollider", "UnityEngine"},
    {"CapsuleCollider", "UnityEngine.CapsuleCollider", "UnityEngine"},
    {"MeshCollider", "UnityEngine.MeshCollider", "UnityEngine"},
    {"WheelCollider", "UnityEngine.WheelCollider", "UnityEngine"},
    {"PolygonCollider2D", "UnityEngine.PolygonCollider2D", "UnityEngine"},
    {"Joint", "UnityEngine.Joint", "UnityEngine"},
    {"HingeJoint", "UnityEngine.HingeJoint", "UnityEngine"},
    {"CharacterJoint", "UnityEngine.CharacterJoint", "UnityEngine"},
    {"PhysicMaterial", "UnityEngine.PhysicMaterial", "UnityEngine"},
    {"JointSpring", "UnityEngine.JointSpring", "UnityEngine"},
    {"SoftJointLimit", "UnityEngine.SoftJointLimit", "UnityEngine"},
    {"WheelFrictionCurve", "UnityEngine.WheelFrictionCurve", "UnityEngine"},
    {"Camera", "UnityEngine.Camera", "UnityEngine"},
    {"Light", "UnityEngine.Light", "UnityEngine"},
    {"Renderer", "UnityEngine.Renderer", "UnityEngine"},
    {"MeshRenderer", "UnityEngine.MeshRenderer", "UnityEngine"},
    {"SkinnedMeshRenderer", "UnityEngine.SkinnedMeshRenderer", "UnityEngine"},
    {"LineRenderer", "UnityEngine.LineRenderer", "UnityEngine"},
    {"MeshFilter", "UnityEngine.MeshFilter", "UnityEngine"},
    {"ParticleSystem", "UnityEngine.ParticleSystem", "UnityEngine"},
    {"LODGroup", "UnityEngine.LODGroup", "UnityEngine"},
    {"LOD", "UnityEngine.LOD", "UnityEngine"},
    {"ParticleEmitter", "UnityEngine.ParticleEmitter", "UnityEngine"},
    {"LensFlare", "UnityEngine.LensFlare", "UnityEngine"},
    {"ShadowCastingMode", "UnityEngine.Rendering.ShadowCastingMode", "UnityEngine"},
    {"CameraClearFlags", "UnityEngine.CameraClearFlags", "UnityEngine"},
    {"Canvas", "UnityEngine.Canvas", "UnityEngine"},
    {"AudioSource", "UnityEngine.AudioSource", "UnityEngine"},
    {"AudioListener", "UnityEngine.AudioListener", "UnityEngine"},
    {"Animator", "UnityEngine.Animator", "UnityEngine"},
    {"AudioClip", "UnityEngine.AudioClip", "UnityEngine"},
    {"Texture", "UnityEngine.Texture", "UnityEngine"},
    {"Texture2D", "UnityEngine.Texture2D", "UnityEngine"},
    {"RenderTexture", "UnityEngine.RenderTexture", "UnityEngine"},
    {"Sprite", "UnityEngine.Sprite", "UnityEngine"},
    {"Mesh", "UnityEngine.Mesh", "UnityEngine"},
    {"Material", "UnityEngine.Material", "UnityEngine"},
    {"Shader", "UnityEngine.Shader", "UnityEngine"},
    {"TextAsset", "UnityEngine.TextAsset", "UnityEngine"},
};

// Returns a pointer into the constant table, valid for the whole process, or null when no row has
// the key.
const AssemblyRow* FindAssembly(std::string_view key) {
    for (const auto& row : kAssemblies) {
        if (row.key == key) return &row;
    }
    return nullptr;
}

// A descriptor that no declaration describes: named by its table row, with no members.
std::unique_ptr<Type> NewTableType(std::string_view key, std::type_index cppType, detail::TypeData*& data) {
    // The descriptor belongs to the returned pointer. data is set to the TypeData inside it, and
    // that address stays good while ownership moves, so the caller can go on filling it in.
    auto owned = detail::TypeAccess::New();
    data = &detail::TypeAccess::Data(*owned);
    data->kind = TypeKind::Class;
    data->cppType = cppType;
    // Throws ReflectionError for a key with no row; owned then frees the unfinished descriptor.
    detail::EngineTypeName row = detail::FindEngineType(key);
    data->fullName = row.fullName;
    data->assemblyName = row.assembly;
    // Comes after the names are filled in, the same order as in TypeDecl::Finish.
    detail::SplitDeclaredName(*data);
    return owned;
}

}  // namespace

namespace detail {

// For the key HashSet the row's assembly key System.Core is swapped for that assembly's full name.
// Both views refer to string literals, so the result may be kept.
EngineTypeName FindEngineType(std::string_view key) {
    for (const auto& row : kTypes) {
        if (row.key == key) return {row.fullName, FindAssembly(row.assembly)->name};
    }
    // When a static registrar asked for the key, this exception leaves a static initialiser and
    // ends the program at start-up.
    throw ReflectionError("No engine type '" + std::string(key) + "' in the engine-type table");
}

// Runs on the first TypeOf<Value>(), through TypeTraits<Value>. Value has no ReflectType
// declaration, so the operations that TypeDecl would bring are set by hand.
void BuildObjectType(TypeSlot& slot) {
    TypeData* data = nullptr;
    auto owned = NewTableType("Value", typeid(Value), data);
    // Values of this type exist only while a value is being stored into an object slot; the
    // payload is the stored Value.
    data->ops.isNull = [](const std::any& a) { return std::any_cast<const Value&>(a).IsNull(); };
    // Even a null has a payload, an empty Value, which the casts in isNull and equals accept.
    data->ops.null = [] { return std::any(Value()); };
    data->ops.equals = [](const std::any& a, const std::any& b) {
        return std::any_cast<const Value&>(a) == std::any_cast<const Value&>(b);
    };
    // Lets collections of System.Object, such as std::vector<Value>, be found from this
    // descriptor.
    data->makers = MakeCollectionMakers<Value>();
    // Nothing above asks for TypeOf<Value>() again, so the slot can be filled last; the makers
    // hold function addresses and do not call them.
    slot.type = RegisterType(std::move(owned));
}

// Leaves operations, factory and makers unset, since no value is held as EnumBase.
// TypeDecl::Finish makes this descriptor the base of each enum.
void BuildEnumBaseType(TypeSlot& slot) {
    TypeData* data = nullptr;
    slot.type = RegisterType(NewTableType("EnumBase", typeid(EnumBase), data));
}

// Engine object types are not covered: their registrars in EngineObjects.cpp bring them in.
void RegisterBuiltinTypes() {
    RegisterReflectTypes();
    RegisterMathTypes();
}

}  // namespace detail

// Names the types outright, so they need not wait for the registrars in IntegerTypes.cpp and
// PrimitiveTypes.cpp, whose start-up order relative to other files the language does not fix.
// Value and EnumBase have no registrar; this call or a first TypeOf builds them.
void RegisterReflectTypes() {
    RegisterTypes<Value, EnumBase, bool, uint8_t, int8_t, char16_t, int16_t, uint16_t, int32_t, uint32_t, int64_t, uint64_t,
                  float, double, Decimal, DateTime, std::string>();
}

const std::string& TypeRegistry::AssemblyName(std::string_view key) {
    // The table holds views while callers get a std::string, so copies are made once, on the first
    // call. A function-local static also works when that call comes from another file's static
    // initialisation.
    static const auto names = [] {
        std::array<std::string, std::size(kAssemblies)> result;
        for (std::size_t i = 0; i < result.size(); ++i) result[i] = kAssemblies[i].name;
        return result;
    }();
    // names[i] is the copy of kAssemblies[i].name, so an index found in the table picks the
    // matching string: mscorlib is 0, Assembly-CSharp is 3.
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (kAssemblies[i].key == key) return names[i];
    }
    // Reached when an Assembly item names a key outside kAssemblies. Finish asks before it calls
    // RegisterType, so the type has not been registered by then.
    throw ReflectionError("No assembly '" + std::string(key) + "' in the engine-type table");
}

}  // namespace engine
