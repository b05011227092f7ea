/*
 * Holds one handler factory per slot and builds the save type table from them. Slots() starts with
 * the built-in factories, and Provide swaps single ones before or after that. Init empties the
 * table and adds a new handler from every filled slot, walking the array in slot order. As a
 * component, it runs Init in Awake and removes its own object in Start. UnavailableTypeName works
 * from the same slots, so its answer changes as soon as Provide fills one, even before Init runs
 * again.
 */
#include "game/save/SaveTypeRegistry.h"

#include <array>
#include <stdexcept>

#include "game/save/ColliderSaveHandlers.h"
#include "game/save/EngineObjectSaveHandlers.h"
#include "game/save/SaveApi.h"
#include "game/save/SaveTypeTable.h"
#include "game/save/Texture2DSaveHandler.h"
#include "game/save/ValueSaveHandlers.h"

namespace longhaul {
namespace {

// Wraps construction in a factory, so no handler exists until Init calls it. Handler constructors
// look up type descriptors, which therefore happens at Init and again on each later Init.
template <class H>
SaveHandlerFactory Make() {
    return [] { return std::make_shared<H>(); };
}

// The order of the set calls does not matter, since the slot value picks the index.
// AutoSaveManager, SkinnedMeshRenderer and the seven game record slots get no factory here and
// stay empty until Provide fills them.
std::array<SaveHandlerFactory, kSaveHandlerSlotCount> BuiltInFactories() {
    std::array<SaveHandlerFactory, kSaveHandlerSlotCount> slots;
    auto set = [&](SaveHandlerSlot slot, SaveHandlerFactory factory) {
        // Slots count from 1 and the array from 0: BoneWeight (1) goes to index 0, GameRecordLast
        // (51) to index 50.
        slots[static_cast<std::size_t>(slot) - 1] = std::move(factory);
    };
    set(SaveHandlerSlot::BoneWeight, Make<BoneWeightSaveHandler>());
    set(SaveHandlerSlot::Bounds, Make<BoundsSaveHandler>());
    set(SaveHandlerSlot::Color, Make<ColorSaveHandler>());
    set(SaveHandlerSlot::Color32, Make<Color32SaveHandler>());
    set(SaveHandlerSlot::DateTime, Make<DateTimeSaveHandler>());
    set(SaveHandlerSlot::Enum, Make<EnumSaveHandler>());
    set(SaveHandlerSlot::Gradient, Make<GradientSaveHandler>());
    set(SaveHandlerSlot::GradientAlphaKey, Make<GradientAlphaKeySaveHandler>());
    set(SaveHandlerSlot::GradientColorKey, Make<GradientColorKeySaveHandler>());
    set(SaveHandlerSlot::Material, Make<MaterialSaveHandler>());
    set(SaveHandlerSlot::Matrix4x4, Make<Matrix4x4SaveHandler>());
    set(SaveHandlerSlot::Mesh, Make<MeshSaveHandler>());
    set(SaveHandlerSlot::Quaternion, Make<QuaternionSaveHandler>());
    set(SaveHandlerSlot::Rect, Make<RectSaveHandler>());
    set(SaveHandlerSlot::Sprite, Make<SpriteSaveHandler>());
    set(SaveHandlerSlot::Texture, Make<TextureSaveHandler>());
    set(SaveHandlerSlot::Texture2D, Make<Texture2DSaveHandler>());
    set(SaveHandlerSlot::Vector2, Make<Vector2SaveHandler>());
    set(SaveHandlerSlot::Vector3, Make<Vector3SaveHandler>());
    set(SaveHandlerSlot::Vector4, Make<Vector4SaveHandler>());
    set(SaveHandlerSlot::BoxCollider, Make<BoxColliderSaveHandler>());
    set(SaveHandlerSlot::CapsuleCollider, Make<CapsuleColliderSaveHandler>());
    set(SaveHandlerSlot::MeshCollider, Make<MeshColliderSaveHandler>());
    set(SaveHandlerSlot::PolygonCollider2D, Make<PolygonCollider2DSaveHandler>());
    set(SaveHandlerSlot::SphereCollider, Make<SphereColliderSaveHandler>());
    set(SaveHandlerSlot::Transform, Make<TransformSaveHandler>());
    set(SaveHandlerSlot::Bool, Make<BoolSaveHandler>());
    set(SaveHandlerSlot::Byte, Make<ByteSaveHandler>());
    set(SaveHandlerSlot::Char, Make<CharSaveHandler>());
    set(SaveHandlerSlot::Decimal, Make<DecimalSaveHandler>());
    set(SaveHandlerSlot::Double, Make<DoubleSaveHandler>());
    set(SaveHandlerSlot::Float, Make<FloatSaveHandler>());
    set(SaveHandlerSlot::Int, Make<IntSaveHandler>());
    set(SaveHandlerSlot::Long, Make<LongSaveHandler>());
    set(SaveHandlerSlot::Object, Make<ObjectSaveHandler>());
    set(SaveHandlerSlot::SByte, Make<SByteSaveHandler>());
    set(SaveHandlerSlot::Short, Make<ShortSaveHandler>());
    set(SaveHandlerSlot::String, Make<StringSaveHandler>());
    set(SaveHandlerSlot::UInt, Make<UIntSaveHandler>());
    set(SaveHandlerSlot::ULong, Make<ULongSaveHandler>());
    set(SaveHandlerSlot::UShort, Make<UShortSaveHandler>());
    set(SaveHandlerSlot::AudioClip, Make<AudioClipSaveHandler>());
    return slots;
}

// A function-local static is built on first use, so a Provide call from another file's static
// initialiser finds the built-in factories already in place, whatever order the files initialise
// in.
std::array<SaveHandlerFactory, kSaveHandlerSlotCount>& Slots() {
    static std::array<SaveHandlerFactory, kSaveHandlerSlotCount> slots = BuiltInFactories();
    return slots;
}

// The built-in rows whose handlers come from other modules, with their key bytes and the
// engine-table names of their types, in table order.
struct ProvidedRow {
    SaveHandlerSlot slot;
    uint8_t key;
    // The key for FromEngineTable, which turns it into the type's full name.
    std::string_view tableKey;
};
constexpr ProvidedRow kProvidedRows[] = {
    {SaveHandlerSlot::Material, 27, "Material"},
    {SaveHandlerSlot::Mesh, 15, "Mesh"},
    {SaveHandlerSlot::Sprite, 31, "Sprite"},
    {SaveHandlerSlot::Texture, SaveTypeHandler::kNoKey, "Texture"},
    {SaveHandlerSlot::BoxCollider, 22, "BoxCollider"},
    {SaveHandlerSlot::CapsuleCollider, 23, "CapsuleCollider"},
    {SaveHandlerSlot::MeshCollider, 24, "MeshCollider"},
    {SaveHandlerSlot::PolygonCollider2D, 21, "PolygonCollider2D"},
    {SaveHandlerSlot::SkinnedMeshRenderer, 34, "SkinnedMeshRenderer"},
    {SaveHandlerSlot::SphereCollider, 21, "SphereCollider"},
    {SaveHandlerSlot::Transform, 16, "Transform"},
    {SaveHandlerSlot::AudioClip, 25, "AudioClip"},
};

std::size_t IndexOf(SaveHandlerSlot slot) {
    const int row = static_cast<int>(slot);
    // Catches slot values made by casts: GameRecordSlot(7) gives 52, one past the last slot, and
    // throws.
    if (row < 1 || row > kSaveHandlerSlotCount) {
        throw std::out_of_range("No save handler slot " + std::to_string(row));
    }
    return static_cast<std::size_t>(row - 1);
}

}  // namespace

void SaveTypeRegistry::Init() {
    SaveTypeTable::ResetHandlers();
    for (const SaveHandlerFactory& factory : Slots()) {
        // Calling an empty std::function throws, so unfilled slots are skipped; the handlers after
        // them keep their relative order.
        if (factory) SaveTypeTable::Add(factory());
    }
    // Set last, so a factory that throws does not get the table marked as ready by this call.
    SaveApi::initialised = true;
}

// The slot is checked before anything moves, so a bad one throws and changes nothing. Passing an
// empty factory clears the slot, and passing the returned factory back restores it.
SaveHandlerFactory SaveTypeRegistry::Provide(SaveHandlerSlot slot, SaveHandlerFactory factory) {
    SaveHandlerFactory previous = std::move(Slots()[IndexOf(slot)]);
    Slots()[IndexOf(slot)] = std::move(factory);
    return previous;
}

bool SaveTypeRegistry::IsProvided(SaveHandlerSlot slot) { return static_cast<bool>(Slots()[IndexOf(slot)]); }

std::string SaveTypeRegistry::UnavailableTypeName(uint8_t key) {
    // 255 means no key, and the Texture row carries it, so without this check that row could
    // match.
    if (key == SaveTypeHandler::kNoKey) return {};
    for (const ProvidedRow& row : kProvidedRows) {
        // A filled slot does not end the search, because a later row may carry the same key. With
        // SkinnedMeshRenderer unfilled, key 34 yields that type's full name; key 27 yields an
        // empty string while Material has its factory.
        if (row.key == key && !IsProvided(row.slot)) {
            // Just the name is used, so the C++ type passed here has no effect on the result.
            return SaveHandledType::FromEngineTable(row.tableKey, typeid(void)).fullName;
        }
    }
    return {};
}

void SaveTypeRegistry::Awake() { Init(); }

// The object is no longer needed by now: the slots and the table are static and outlive this
// component.
void SaveTypeRegistry::Start() { DestroySelf(); }

void SaveTypeRegistry::DestroySelf() {
    if (Application::isEditor()) {
        Object::DestroyImmediate(gameObject());
    } else {
        Object::Destroy(gameObject());
    }
}

}  // namespace longhaul
