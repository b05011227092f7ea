// The type table: registration order, names and key bytes, lookups, and its start-up.
#include <gtest/gtest.h>

#include <set>

#include "SaveTestUtil.h"
#include "game/career/CareerSaveHandlers.h"
#include "game/save/SaveApi.h"
#include "game/save/SaveTypeRegistry.h"
#include "game/save/SaveTypeTable.h"
#include "game/save/ValueSaveHandlers.h"
#include "platform/core/GameObject.h"

namespace longhaul::test {

// No handler is registered for this enum itself, so its lookups show how the table treats enum
// types in general.
enum class Signal : int32_t { Red, Green };
ENGINE_REFLECT(Signal, "Longhaul.Tests.Signal", Enumerator("Red", Signal::Red), Enumerator("Green", Signal::Green));

struct FakeRecord {
    int32_t mileage = 0;
};
ENGINE_REFLECT_CLASS(FakeRecord, "Longhaul.Tests.FakeRecord", Field("mileage", &FakeRecord::mileage));

namespace {

// Handles a record type that the built-in rows do not know. With no key given it reports 255, like
// the built-in handlers without a key byte of their own.
class FakeRecordSaveHandler final : public TypedSaveHandler<std::shared_ptr<FakeRecord>> {
public:
    explicit FakeRecordSaveHandler(uint8_t key = kNoKey) : TypedSaveHandler(key) {}
    void WriteTyped(const std::shared_ptr<FakeRecord>& value, SaveWriter& writer) const override {
        // The field is written without a tag, so reading has to take the same values in the same
        // order.
        writer.Write(value->mileage);
    }
    std::shared_ptr<FakeRecord> ReadTyped(SaveReader& reader) const override {
        auto record = std::make_shared<FakeRecord>();
        // Reading a new record goes through ReadIntoTyped, so the field order for reading is kept
        // in one place.
        ReadIntoTyped(reader, record);
        return record;
    }
    // The target must already point to a record; it is filled in place and not replaced.
    void ReadIntoTyped(SaveReader& reader, std::shared_ptr<FakeRecord>& target) const override {
        target->mileage = reader.Read<int32_t>();
    }
};

// Stands in for the row-26 handler, which shares key 34 with Decimal (row 32).
class KeyedStandInHandler final : public TypedSaveHandler<engine::LayerMask> {
public:
    KeyedStandInHandler() : TypedSaveHandler(34) {}
    void WriteTyped(const engine::LayerMask& value, SaveWriter& writer) const override { writer.WriteInt32(value.value); }
    engine::LayerMask ReadTyped(SaveReader& reader) const override {
        engine::LayerMask mask;
        mask.value = reader.ReadInt32();
        return mask;
    }
};

// Fills a slot for one test.
class ScopedSlot {
public:
    // Provide hands back the factory it displaced, which is kept for the destructor. The table
    // does not follow a changed slot by itself, so Init has to run after Provide.
    ScopedSlot(SaveHandlerSlot slot, SaveHandlerFactory factory)
        : slot_(slot), previous_(SaveTypeRegistry::Provide(slot, std::move(factory))) {
        SaveTypeRegistry::Init();
    }
    ~ScopedSlot() {
        SaveTypeRegistry::Provide(slot_, previous_);
        SaveTypeRegistry::Init();
    }

private:
    SaveHandlerSlot slot_;
    SaveHandlerFactory previous_;
};

class SaveTypeTableTest : public SaveTest {};

TEST_F(SaveTypeTableTest, BuiltInHandlersAreRegisteredInTableOrderWithTheirNamesAndKeys) {
    struct Row {
        const char* typeName;
        int key;
    };
    // Key bytes are not unique: 32 belongs to the enum, matrix and sbyte rows, and 255 appears on
    // each row without a key byte of its own. Names and hashes are what tell handlers apart.
    const Row expected[] = {
        {"UnityEngine.BoneWeight", 33},   {"UnityEngine.Bounds", 30},     {"UnityEngine.Color", 13},
        {"UnityEngine.Color32", 26},      {"System.DateTime", 255},       {"System.Enum", 32},
        {"UnityEngine.Gradient", 255},    {"UnityEngine.GradientAlphaKey", 255},
        {"UnityEngine.GradientColorKey", 255},                            {"UnityEngine.Matrix4x4", 32},
        {"UnityEngine.Quaternion", 14},   {"UnityEngine.Rect", 29},       {"UnityEngine.Texture2D", 17},
        {"UnityEngine.Vector2", 10},      {"UnityEngine.Vector3", 11},    {"UnityEngine.Vector4", 12},
        {"System.Boolean", 9},            {"System.Byte", 0},             {"System.Char", 19},
        {"System.Decimal", 34},           {"System.Double", 8},           {"System.Single", 6},
        {"System.Int32", 2},              {"System.Int64", 7},            {"System.Object", 255},
        {"System.SByte", 32},             {"System.Int16", 4},            {"System.String", 1},
        {"System.UInt32", 3},             {"System.UInt64", 20},          {"System.UInt16", 5},
    };
    // Other modules fill their own slots (the career records); the built-in ones keep this order.
    std::vector<SaveTypeTable::Handler> handlers;
    // The outer loop runs over the table, so the filtered list keeps the table's order and can be
    // compared with the expected rows index by index.
    for (const auto& handler : SaveTypeTable::Handlers()) {
        for (const Row& row : expected) {
            if (handler->typeName() == row.typeName) handlers.push_back(handler);
        }
    }
    // Must stop the test on a mismatch, because the loop below uses the same index for both lists.
    // A missing handler or one registered twice shows up here.
    ASSERT_EQ(handlers.size(), std::size(expected));
    std::set<int32_t> hashes;
    for (std::size_t i = 0; i < handlers.size(); ++i) {
        SCOPED_TRACE(expected[i].typeName);
        EXPECT_EQ(handlers[i]->typeName(), expected[i].typeName);
        EXPECT_EQ(handlers[i]->key(), expected[i].key);
        EXPECT_EQ(handlers[i]->hash(), SaveTypeTable::HashString(std::string_view(expected[i].typeName)));
        hashes.insert(handlers[i]->hash());
    }
    // The set drops duplicates, so a collision between two names makes it smaller than the handler
    // list.
    EXPECT_EQ(hashes.size(), handlers.size()) << "two handlers share a hash";
    EXPECT_EQ(SaveTypeTable::GetHandlerFor<engine::Vector3>()->type(), engine::TypeOf<engine::Vector3>());
}

TEST_F(SaveTypeTableTest, LookupsByTypeHashAndKeyFindTheRegisteredHandler) {
    const auto byType = SaveTypeTable::GetHandler(engine::TypeOf<std::string>());
    ASSERT_NE(byType, nullptr);
    EXPECT_EQ(byType->typeName(), "System.String");
    // The hash is signed and this literal is above the int32 maximum, hence the cast. The same
    // hash stands in a stored int entry lowest byte first, as 56 08 A8 E2.
    EXPECT_EQ(SaveTypeTable::GetHandlerByHash(static_cast<int32_t>(0xE2A80856))->typeName(), "System.Int32");
    EXPECT_EQ(SaveTypeTable::GetHandlerByKey(11)->typeName(), "UnityEngine.Vector3");
    // A type without a handler and an unknown hash both give null, so callers have to check the
    // result. A null type, tested at the end, throws instead.
    EXPECT_EQ(SaveTypeTable::GetHandler(engine::TypeOf<engine::LayerMask>()), nullptr);
    EXPECT_EQ(SaveTypeTable::GetHandlerByHash(12345), nullptr);
    // Key 21 is shared by the polygon and sphere collider rows: the first in table order wins.
    ASSERT_NE(SaveTypeTable::GetHandlerByKey(21), nullptr);
    EXPECT_EQ(SaveTypeTable::GetHandlerByKey(21)->typeName(), "UnityEngine.PolygonCollider2D");
    EXPECT_EQ(SaveTypeTable::GetHandlerByKey(22)->typeName(), "UnityEngine.BoxCollider");
    EXPECT_THROW(SaveTypeTable::GetHandler(static_cast<const engine::Type*>(nullptr)), std::invalid_argument);
}

// Enum handlers are not shared between lookups, so they cannot be compared by pointer. Both carry
// the name System.Enum, and with it the same hash.
TEST_F(SaveTypeTableTest, EnumTypesGetANewEnumHandlerEachTime) {
    const auto first = SaveTypeTable::GetHandler(engine::TypeOf<Signal>());
    const auto second = SaveTypeTable::GetHandler(engine::TypeOf<Signal>());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->hash(), second->hash());
    EXPECT_EQ(first->typeName(), "System.Enum");
    EXPECT_TRUE(SaveTypeTable::IsEnum(engine::TypeOf<Signal>()));
}

TEST_F(SaveTypeTableTest, SharedKeyBytesGiveTheFirstHandlerWhateverWasLookedUpBefore) {
    struct Case {
        const char* lookup;
        std::function<void()> before;
        uint8_t key;
        const char* expected;
    };
    // Each case first looks up a handler by type or hash, then asks for a key byte. If lookups by
    // key remembered the last handler used, the sbyte and matrix cases would give their own
    // handler for 32 instead of the enum's.
    const Case cases[] = {
        {"nothing", [] {}, 32, "System.Enum"},
        {"sbyte by type", [] { SaveTypeTable::GetHandler(engine::TypeOf<int8_t>()); }, 32, "System.Enum"},
        {"matrix by hash",
         [] { SaveTypeTable::GetHandlerByHash(SaveTypeTable::HashString(std::string_view("UnityEngine.Matrix4x4"))); },
         32, "System.Enum"},
        {"decimal by type", [] { SaveTypeTable::GetHandlerFor<engine::Decimal>(); }, 34, "System.Decimal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lookup);
        c.before();
        EXPECT_EQ(SaveTypeTable::GetHandlerByKey(c.key)->typeName(), c.expected);
    }
    // A stream naming its type by key byte 32 reads the first handler's way, every time.
    SaveReader reader(Hex("7E 01 6B 06 00 00 00 20 2A 00 00 00 7B"), Memory());
    // Placed between creating the reader and reading, so an sbyte lookup just before the read
    // would show if it had any influence. The enum handler reads four bytes as an int32, which
    // gives 42.
    SaveTypeTable::GetHandler(engine::TypeOf<int8_t>());
    ASSERT_TRUE(reader.NextTag());
    EXPECT_EQ(reader.ReadObject().Get<int32_t>(), 42);
}

TEST_F(SaveTypeTableTest, RegisteringATypeAgainReplacesItsHandlerInPlace) {
    // Taken as a snapshot before Add, so the old handler pointers can still be compared
    // afterwards.
    const auto before = SaveTypeTable::Handlers();
    auto replacement = std::make_shared<IntSaveHandler>();
    SaveTypeTable::Add(replacement);
    const auto after = SaveTypeTable::Handlers();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        // Only the int row may change its pointer. The others must keep both handler and position,
        // since position decides which handler wins a shared key byte.
        if (before[i]->typeName() == "System.Int32") {
            EXPECT_EQ(after[i].get(), replacement.get());
        } else {
            EXPECT_EQ(after[i].get(), before[i].get());
        }
    }
    EXPECT_EQ(SaveTypeTable::GetHandlerFor<int32_t>().get(), replacement.get());
}

TEST_F(SaveTypeTableTest, ProvidedSlotsTakeTheirPlaceInTheOrder) {
    // Both slots have to be filled before the handler list is read, and stay filled until the test
    // ends, because the write and read below need the record's handler.
    ScopedSlot record(CareerSaveSlot::PlayerProfile, [] { return std::make_shared<FakeRecordSaveHandler>(); });
    ScopedSlot skinned(SaveHandlerSlot::SkinnedMeshRenderer, [] { return std::make_shared<KeyedStandInHandler>(); });
    const auto handlers = SaveTypeTable::Handlers();
    // Gives -1 for a name that is not in the table, so a missing record handler fails the
    // comparison below.
    auto indexOf = [&](std::string_view typeName) {
        for (std::size_t i = 0; i < handlers.size(); ++i) {
            if (handlers[i]->typeName() == typeName) return static_cast<int>(i);
        }
        return -1;
    };
    // The profile slot comes after every built-in one, whatever other modules provide.
    EXPECT_GT(indexOf("Longhaul.Tests.FakeRecord"), indexOf("System.UInt16"));
    EXPECT_EQ(SaveTypeTable::GetHandler(std::type_index(typeid(FakeRecord)))->key(), 255);
    EXPECT_EQ(SaveTypeTable::GetHandlerByKey(34)->typeName(), "UnityEngine.LayerMask");

    // Writes and reads the record through the table, which shows that a provided handler serves
    // real entries and is not merely listed.
    SaveWriter writer(Memory());
    auto profile = std::make_shared<FakeRecord>();
    profile->mileage = 1200;
    writer.Write(profile, "profile");
    SaveReader reader(MemoryBytes(writer), Memory());
    EXPECT_EQ(reader.Read<std::shared_ptr<FakeRecord>>("profile")->mileage, 1200);
}

TEST_F(SaveTypeTableTest, TheFirstSettingsStartTheSerializerOnceAndTheSetUpObjectGoes) {
    // These checks must come before any SaveSettings is created, since the first one starts the
    // serializer. They also rely on the fixture handing each test an unstarted one.
    EXPECT_FALSE(SaveApi::initialised);
    EXPECT_FALSE(SaveTypeTable::HasHandlers());
    const SaveSettings settings;
    EXPECT_TRUE(SaveApi::initialised);
    EXPECT_TRUE(SaveTypeTable::HasHandlers());
    const std::string name(SaveTypeRegistry::kObjectName);
    EXPECT_TRUE(engine::GameObject::Find(name));
    // Further settings must not bring the set-up object back; after two frames no object of that
    // name may be found.
    const SaveSettings more;
    Frames(2);
    EXPECT_FALSE(engine::GameObject::Find(name));
    int provided = 0;
    // Rows count from 1 up to and including the slot count. Each true adds 1, so the sum is the
    // number of handlers the table should hold: one for each provided slot and none for an empty
    // one.
    for (int row = 1; row <= kSaveHandlerSlotCount; ++row) provided += SaveTypeRegistry::IsProvided(static_cast<SaveHandlerSlot>(row));
    EXPECT_EQ(SaveTypeTable::Handlers().size(), static_cast<std::size_t>(provided));
}

// No SaveSettings may be created ahead of the lookup here, or it would do the starting and the
// test would prove nothing.
TEST_F(SaveTypeTableTest, ALookupBeforeAnySettingsStartsTheSerializerToo) {
    EXPECT_FALSE(SaveTypeTable::HasHandlers());
    EXPECT_NE(SaveTypeTable::GetHandlerByKey(2), nullptr);
    EXPECT_TRUE(SaveApi::initialised);
}

}  // namespace
}  // namespace longhaul::test
