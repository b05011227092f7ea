#pragma once
// Fills the save type table, and the component that does it at start-up.
//
// The table's order is part of the save format (lookups by hash and by key byte walk it), so
// every handler has a fixed slot. Slots whose handlers live in other modules (the engine
// components and assets, the scene auto-save manager, the game's records) are filled with
// Provide, normally from a namespace-scope static next to the handler; an unfilled slot is left
// out of the table without moving the others.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "game/Platform.h"
#include "game/save/SaveTypeHandler.h"

namespace longhaul {

// Registration slots, in table order (the value is the row number).
enum class SaveHandlerSlot : int {
    BoneWeight = 1,
    Bounds,
    Color,
    Color32,
    DateTime,
    AutoSaveManager,
    Enum,
    Gradient,
    GradientAlphaKey,
    GradientColorKey,
    Material,
    Matrix4x4,
    Mesh,
    Quaternion,
    Rect,
    Sprite,
    Texture,
    Texture2D,
    Vector2,
    Vector3,
    Vector4,
    BoxCollider,
    CapsuleCollider,
    MeshCollider,
    PolygonCollider2D,
    SkinnedMeshRenderer,
    SphereCollider,
    Transform,
    Bool,
    Byte,
    Char,
    Decimal,
    Double,
    Float,
    Int,
    Long,
    Object,
    SByte,
    Short,
    String,
    UInt,
    ULong,
    UShort,
    AudioClip,
    // The game's saved records (key byte 255): a reserved range of seven rows that the game
    // numbers and fills (CareerSaveSlot); the serializer names none of them.
    GameRecordFirst,
    GameRecordLast = GameRecordFirst + 6,
};

inline constexpr int kSaveHandlerSlotCount = static_cast<int>(SaveHandlerSlot::GameRecordLast);

// The slot at that offset in the game record range (0 is GameRecordFirst).
constexpr SaveHandlerSlot GameRecordSlot(int offset) {
    return static_cast<SaveHandlerSlot>(static_cast<int>(SaveHandlerSlot::GameRecordFirst) + offset);
}

using SaveHandlerFactory = std::function<std::shared_ptr<SaveTypeHandler>()>;

class SaveTypeRegistry : public MonoBehaviour {
public:
    // Name of the set-up object that carries this component.
    static constexpr std::string_view kObjectName = "SaveTypeRegistry";

    // Replaces the handler map by a new one holding every slot's handler, in slot order, then
    // sets SaveApi::initialised.
    static void Init();

    // Gives a slot its handler factory; returns the one it had (empty for none). Slots are part
    // of the program, like type registrations: the platform reset keeps them. A slot filled
    // after the table was built takes effect the next time Init runs.
    static SaveHandlerFactory Provide(SaveHandlerSlot slot, SaveHandlerFactory factory);
    static bool IsProvided(SaveHandlerSlot slot);
    // The full type name of the first unfilled built-in row that carries this key byte (the
    // row's type is not available in this build); empty when no unfilled row carries it.
    static std::string UnavailableTypeName(uint8_t key);

    void Awake() override;
    void Start() override;
    // Removes the set-up object: at once in the editor, at the end of the frame otherwise.
    void DestroySelf();
};

}  // namespace longhaul
