/*
 * Checks reading, writing, copying and creating objects through the reflection tables. A test
 * wraps a struct, a shared object or an engine handle in a Value, finds members by name and checks
 * the effect on the real object. A struct is changed inside its Value, while a class instance is
 * reached through a shared handle, so changes show outside. Types must match without number
 * conversion, and a refused write leaves the target as it was.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/core/ObjectRegistry.h"
#include "platform/reflect/Reflect.h"
#include "ReflectTestTypes.h"

namespace engine {
namespace {

using namespace reflecttest;

// Returns the error text, or a fixed phrase when nothing was thrown, so a missing exception fails
// the text search and shows up in the test output.
std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

// Inherited fields come first, then the type's own fields and properties. The order matters to
// code that walks the table.
TEST(Members, TableListsFieldsAndPropertiesInOrder) {
    struct Expected {
        const char* name;
        const Type* type;
        bool isProperty;
        bool canWrite;
    } expected[] = {
        {"id", TypeOf<std::string>(), false, true},
        {"version", TypeOf<int32_t>(), false, true},
        {"mass", TypeOf<float>(), false, true},
        {"load", TypeOf<float>(), true, true},
        {"density", TypeOf<float>(), true, false},
    };
    auto members = TypeOf<CargoRecord>()->AllMembers();
    // Stops here on a wrong count, since the loop indexes the expected table by the member count.
    ASSERT_EQ(members.size(), std::size(expected));
    for (std::size_t i = 0; i < members.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(members[i]->name(), expected[i].name);
        EXPECT_EQ(members[i]->type(), expected[i].type);
        EXPECT_EQ(members[i]->isProperty(), expected[i].isProperty);
        EXPECT_EQ(members[i]->CanWrite(), expected[i].canWrite);
    }
    // An inherited member is found through the derived type but still names the base as its
    // declarer.
    EXPECT_EQ(TypeOf<CargoRecord>()->FindMember("version")->declaringType(), TypeOf<Record>());
    // The flag decides whether properties are searched. FindMember answers null for what it does
    // not find, while GetMember on a Value throws.
    EXPECT_EQ(TypeOf<CargoRecord>()->FindMember("load", false), nullptr);
    EXPECT_NE(TypeOf<CargoRecord>()->FindMember("load", true), nullptr);
    EXPECT_EQ(TypeOf<CargoRecord>()->FindMember("missing"), nullptr);
}

TEST(Members, StructMembersAreReadAndWrittenInPlace) {
    Value limit = SpeedLimit{80.0f, 2};
    EXPECT_EQ(limit.GetMember("value").Get<float>(), 80.0f);
    limit.SetMember("value", 50.0f);
    limit.SetMember("kind", 3);
    // Both writes landed in the struct held by the Value, without a copy being written back.
    EXPECT_EQ(limit.Get<SpeedLimit>(), (SpeedLimit{50.0f, 3}));

    // The engine's value types are registered with their fields.
    Value position = Vector3(1.0f, 2.0f, 3.0f);
    position.SetMember("y", 7.0f);
    EXPECT_EQ(position.Get<Vector3>(), Vector3(1.0f, 7.0f, 3.0f));
    Value bounds = Bounds(Vector3(0, 0, 0), Vector3(2, 4, 6));
    // Bounds takes a centre and a full size, so the extents are half of (2, 4, 6).
    EXPECT_EQ(bounds.GetMember("extents").Get<Vector3>(), Vector3(1, 2, 3));
}

TEST(Members, ClassMembersReachTheSharedObjectThroughBaseTypes) {
    auto cargo = std::make_shared<CargoRecord>();
    // The Value shares the object, so writes through it can be checked on cargo directly.
    Value value = cargo;
    value.SetMember("id", "crate-7");   // inherited field
    value.SetMember("mass", 120.0f);
    value.SetMember("load", 1.5f);      // the setter clamps
    EXPECT_EQ(cargo->id, "crate-7");
    EXPECT_EQ(cargo->mass, 120.0f);
    // 1.5 came back as 1, which shows that the write went through the property's setter and not
    // straight to a field.
    EXPECT_EQ(cargo->load(), 1.0f);
    EXPECT_EQ(value.GetMember("density").Get<float>(), 120.0f);

    // A member of the base type read through a handle declared as the base.
    Value asBase = std::shared_ptr<Record>(cargo);
    // The member table of the base type works on an object whose real type is derived.
    EXPECT_EQ(TypeOf<Record>()->FindMember("id")->Get(asBase).Get<std::string>(), "crate-7");
}

TEST(Members, MismatchesAndMissingMembersAreClearErrorsThatChangeNothing) {
    Value limit = SpeedLimit{80.0f, 2};
    // The int 5 is not converted to float. The message must name the member, the type it needs and
    // the type it got.
    std::string message = ErrorOf([&] { limit.SetMember("value", 5); });
    EXPECT_NE(message.find("Tests.SpeedLimit.value"), std::string::npos) << message;
    EXPECT_NE(message.find("System.Single"), std::string::npos) << message;
    EXPECT_NE(message.find("System.Int32"), std::string::npos) << message;
    EXPECT_EQ(limit.Get<SpeedLimit>(), (SpeedLimit{80.0f, 2}));

    Value cargo = std::make_shared<CargoRecord>();
    // Each action must throw, and the text must hold the given fragment. The cases cover a
    // property without a setter, an unknown name, a member used on a foreign type, an int offered
    // for an enum and a null object.
    struct Case {
        const char* what;
        std::function<void()> action;
        const char* expected;
    } cases[] = {
        {"read-only property", [&] { cargo.SetMember("density", 1.0f); }, "read-only"},
        {"missing member", [&] { cargo.GetMember("colour"); }, "no member 'colour'"},
        {"other type's member", [&] { TypeOf<SpeedLimit>()->FindMember("kind")->Get(cargo); }, "does not belong"},
        {"enum from an int", [&] { Value h = Holder{}; h.SetMember("gear", 2); }, "Tests.Holder.gear"},
        {"null target", [&] { TypeOf<Record>()->FindMember("id")->Get(Value(std::shared_ptr<Record>())); }, "null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error = ErrorOf(c.action);
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

TEST(Members, ReferenceAndObjectMembersTakeCompatibleValues) {
    Value holder = Holder{};
    auto cargo = std::make_shared<CargoRecord>();
    cargo->mass = 3.0f;

    holder.SetMember("record", cargo);  // a subclass where the base is expected
    Value record = holder.GetMember("record");
    // The member is declared as the base, yet the Value reports the type of the object stored, so
    // it can be read back as the derived type.
    EXPECT_EQ(record.type(), TypeOf<CargoRecord>());  // the run-time type comes back
    EXPECT_EQ(record.Get<std::shared_ptr<CargoRecord>>(), cargo);
    // An empty Value clears a reference member.
    holder.SetMember("record", Value());  // null
    EXPECT_TRUE(holder.GetMember("record").IsNull());
    // A struct does not fit a member that refers to a record, so it is refused.
    EXPECT_THROW(holder.SetMember("record", SpeedLimit{}), ReflectionError);

    // A System.Object member holds any value and gives back that value.
    holder.SetMember("anything", SpeedLimit{30.0f, 1});
    EXPECT_EQ(holder.GetMember("anything").type(), TypeOf<SpeedLimit>());
    holder.SetMember("anything", std::string("text"));
    EXPECT_EQ(holder.GetMember("anything").Get<std::string>(), "text");

    // Collections are members like any other.
    holder.SetMember("limits", std::vector<SpeedLimit>{{10.0f, 1}, {20.0f, 2}});
    EXPECT_EQ(holder.Get<Holder>().limits.size(), 2u);
    // Element types must match exactly; a list of ints is not taken for a list of limits.
    EXPECT_THROW(holder.SetMember("limits", std::vector<int32_t>{1}), ReflectionError);
}

class EngineObjectMembers : public ::testing::Test {
protected:
    // Runs before each test of this fixture, so the registration has to bear being repeated.
    void SetUp() override { RegisterReflectTestTypes(); }
    // Empties the registry so that no object outlives its test; the live count checked below
    // relies on this.
    void TearDown() override { ObjectRegistry::Clear(); }
};

TEST_F(EngineObjectMembers, HandlesCarryTheRunTimeTypeAndReadNullOnceDestroyed) {
    Ref<FastProbe> fast = Object::Create<FastProbe>();
    // The handle is declared as the base, but the Value takes its type from the object itself, so
    // members of the derived type can be reached too.
    Value value = Ref<Probe>(fast);
    EXPECT_EQ(value.type(), TypeOf<FastProbe>());
    value.SetMember("speed", 12.0f);  // declared on the base type
    value.SetMember("boost", 3);
    EXPECT_EQ(fast->speed, 12.0f);
    EXPECT_EQ(fast->boost, 3);

    Value holder = Holder{};
    holder.SetMember("probe", fast);
    EXPECT_EQ(holder.Get<Holder>().probe, fast);

    Object::DestroyImmediate(fast);
    // Both Values still hold their handles; a handle to a destroyed object reads as null.
    EXPECT_TRUE(value.IsNull());
    EXPECT_TRUE(holder.GetMember("probe").IsNull());
    // Member access after destruction throws instead of returning a leftover value.
    EXPECT_THROW(value.GetMember("speed"), NullReferenceException);
}

TEST_F(EngineObjectMembers, FactoryIsOptionalAndCustomisable) {
    EXPECT_FALSE(TypeOf<Probe>()->HasFactory());
    // A type registered without a factory can still be inspected, but asking it for an instance is
    // an error.
    EXPECT_THROW(TypeOf<Probe>()->CreateInstance(), ReflectionError);
    Value made = TypeOf<FastProbe>()->CreateInstance();
    ASSERT_FALSE(made.IsNull());
    EXPECT_EQ(made.type(), TypeOf<FastProbe>());
    // The factory made exactly one object and entered it in the registry.
    EXPECT_EQ(ObjectRegistry::LiveCount(), 1u);
}

TEST(Members, InstanceCopyFieldByField) {
    // What Instantiate does with a component's members: read each from one object, store it
    // into another.
    auto original = std::make_shared<CargoRecord>();
    original->id = "load-1";
    original->mass = 40.0f;
    original->SetLoad(0.25f);
    Value source = original;
    Value copy = TypeOf<CargoRecord>()->CreateInstance();
    for (const Member* member : TypeOf<CargoRecord>()->AllMembers()) {
        // The density property cannot be written, so it is skipped; setting it would throw and end
        // the copy.
        if (member->CanWrite()) member->Set(copy, member->Get(source));
    }
    auto result = copy.Get<std::shared_ptr<CargoRecord>>();
    // The objects must be distinct, or the equal values below would prove nothing about copying.
    EXPECT_NE(result, original);
    EXPECT_EQ(result->id, "load-1");
    EXPECT_EQ(result->mass, 40.0f);
    // The load is copied through its setter, and 0.25 passes the clamp unchanged.
    EXPECT_EQ(result->load(), 0.25f);
}

}  // namespace
}  // namespace engine
