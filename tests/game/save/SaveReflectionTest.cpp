/*
 * Checks the run-time type queries that saving relies on: which collection kind a type has, its
 * generic arguments, reading and setting members by name, and creating empty collections from type
 * descriptions. TrailerNote is registered with the engine's reflection and serves as the record
 * whose members are looked up. A missing member gives null or false, while a forbidden write or an
 * impossible type throws.
 */
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "game/save/SaveReflection.h"
#include "SaveTestUtil.h"

namespace longhaul::test {

// Offers one member of each sort: a public field, a property with a setter and a property without
// one.
class TrailerNote {
public:
    int32_t axles = 0;
    float weight() const { return weight_; }
    void SetWeight(float value) { weight_ = value; }
    // Computed from weight_ on each call, so setting the weight to 2500 makes this 2.5.
    float tonnes() const { return weight_ / 1000.0f; }

private:
    float weight_ = 0.0f;
};
// The strings are the names lookups use. tonnes is registered without a setter, which is what
// makes it read-only.
ENGINE_REFLECT_CLASS(TrailerNote, "Longhaul.Tests.TrailerNote",
    Field("axles", &TrailerNote::axles),
    Property("weight", &TrailerNote::weight, &TrailerNote::SetWeight),
    Property("tonnes", &TrailerNote::tonnes));

namespace {

using engine::TypeKind;
using engine::TypeOf;

class SaveReflectionTest : public SaveTest {};

TEST_F(SaveReflectionTest, CollectionKindsOfTypes) {
    struct Case {
        const engine::Type* type;
        SaveCollectionKind kind;
        std::size_t genericArguments;
    };
    // Arrays count as collections but have no generic arguments, so the two questions must not be
    // treated as one. A shared pointer to a record is a single value.
    const Case cases[] = {
        {TypeOf<std::string>(), SaveCollectionKind::Single, 0},
        {TypeOf<int32_t>(), SaveCollectionKind::Single, 0},
        {TypeOf<std::shared_ptr<TrailerNote>>(), SaveCollectionKind::Single, 0},
        {TypeOf<engine::Array<int32_t>>(), SaveCollectionKind::Array, 0},
        {TypeOf<engine::Array2<int32_t>>(), SaveCollectionKind::Array, 0},
        {TypeOf<std::vector<std::string>>(), SaveCollectionKind::List, 1},
        {TypeOf<engine::HashSet<int32_t>>(), SaveCollectionKind::HashSet, 1},
        {TypeOf<std::deque<float>>(), SaveCollectionKind::Queue, 1},
        {TypeOf<engine::Stack<int32_t>>(), SaveCollectionKind::Stack, 1},
        {TypeOf<engine::Dictionary<std::string, int32_t>>(), SaveCollectionKind::Dictionary, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type->fullName());
        EXPECT_EQ(SaveReflection::GetCollectionKind(c.type), c.kind);
        EXPECT_EQ(SaveReflection::IsCollectionType(c.type), c.kind != SaveCollectionKind::Single);
        EXPECT_EQ(SaveReflection::IsGenericType(c.type), c.genericArguments > 0);
        EXPECT_EQ(SaveReflection::GetGenericArguments(c.type).size(), c.genericArguments);
    }
    // The key type comes first here, although a dictionary entry stores the value hash first.
    const auto arguments = SaveReflection::GetGenericArguments(TypeOf<engine::Dictionary<std::string, int32_t>>());
    EXPECT_EQ(arguments, (std::vector<const engine::Type*>{TypeOf<std::string>(), TypeOf<int32_t>()}));
    // The first argument is the receiving type: an object can take an int32, but an int32 cannot
    // take a string.
    EXPECT_TRUE(SaveReflection::IsAssignableFrom(engine::TypeRegistry::ObjectType(), TypeOf<int32_t>()));
    EXPECT_FALSE(SaveReflection::IsAssignableFrom(TypeOf<int32_t>(), TypeOf<std::string>()));
    EXPECT_THROW(SaveReflection::GetCollectionKind(nullptr), std::invalid_argument);
}

TEST_F(SaveReflectionTest, MembersByName) {
    auto note = std::make_shared<TrailerNote>();
    // The Value holds the shared pointer, so changes made through it reach the same record that
    // note points to.
    engine::Value target(note);
    // The last argument chooses the lookup: false for fields, true for properties. The value must
    // have the member's own type, hence int32_t and float.
    EXPECT_TRUE(SaveReflection::SetMemberValue(target, "axles", engine::Value(int32_t{3}), false));
    EXPECT_TRUE(SaveReflection::SetMemberValue(target, "weight", engine::Value(2500.0f), true));
    EXPECT_EQ(note->axles, 3);  // the record itself changed
    EXPECT_EQ(SaveReflection::GetMemberValue(target, "axles", false).Get<int32_t>(), 3);
    EXPECT_FLOAT_EQ(SaveReflection::GetMemberValue(target, "tonnes", true).Get<float>(), 2.5f);

    // Absent members, or a field asked for as a property: null and false, nothing changed.
    EXPECT_TRUE(SaveReflection::GetMemberValue(target, "axles", true).IsNull());
    EXPECT_TRUE(SaveReflection::GetMemberValue(target, "colour", false).IsNull());
    EXPECT_FALSE(SaveReflection::SetMemberValue(target, "colour", engine::Value(1.0f), false));
    // A read-only property or a value of the wrong type is an error, not a silent no-op.
    EXPECT_THROW(SaveReflection::SetMemberValue(target, "tonnes", engine::Value(1.0f), true), engine::ReflectionError);
    EXPECT_THROW(SaveReflection::SetMemberValue(target, "axles", engine::Value(std::string("x")), false),
                 engine::ReflectionError);
    // Still 3, so the rejected string did not touch the field.
    EXPECT_EQ(note->axles, 3);
}

TEST_F(SaveReflectionTest, CreatesEmptyCollectionsForRunTimeTypes) {
    // The types are known only at run time, yet the result must hold the exact static type, since
    // Is and Get ask for that.
    const engine::Value list = SaveReflection::CreateGeneric(TypeKind::List, TypeOf<std::string>());
    EXPECT_TRUE(list.Is<std::vector<std::string>>());
    EXPECT_TRUE(list.Get<std::vector<std::string>>().empty());
    EXPECT_TRUE(SaveReflection::CreateGeneric(TypeKind::Stack, TypeOf<int32_t>()).Is<engine::Stack<int32_t>>());
    const engine::Value dictionary =
        SaveReflection::CreateGeneric(TypeKind::Dictionary, TypeOf<std::string>(), TypeOf<int32_t>());
    EXPECT_TRUE((dictionary.Is<engine::Dictionary<std::string, int32_t>>()));
    // An array is not a generic kind, so it cannot be made here, and a list accepts exactly one
    // type argument. Both throw instead of returning a null value.
    EXPECT_THROW(SaveReflection::CreateGeneric(TypeKind::Array, TypeOf<int32_t>()), engine::ReflectionError);
    EXPECT_THROW(SaveReflection::CreateGeneric(TypeKind::List, TypeOf<int32_t>(), TypeOf<int32_t>()),
                 engine::ReflectionError);
}

}  // namespace
}  // namespace longhaul::test
