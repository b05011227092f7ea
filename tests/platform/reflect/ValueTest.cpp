/*
 * Exercises Value, the holder that pairs a piece of data with its runtime type. Get demands the
 * exact stored type, while As, ConvertTo and TryConvertTo allow a limited set of conversions:
 * between enums and integers, from a subclass handle to a base handle, and from null to a
 * reference type. Other tests cover creation through descriptors, subclass queries and equality.
 * Failures appear as BadValueCast or ReflectionError, depending on the operation used.
 */
#include <gtest/gtest.h>

#include <any>
#include <limits>
#include <memory>
#include <string>

#include "platform/reflect/Reflect.h"
#include "ReflectTestTypes.h"

namespace engine {
namespace {

using namespace reflecttest;

TEST(Values, GetReadsTheExactRepresentationAndNamesBothTypesOnMismatch) {
    Value number = 3.5f;
    EXPECT_EQ(number.type(), TypeOf<float>());
    EXPECT_TRUE(number.Is<float>());
    EXPECT_FALSE(number.Is<double>());
    EXPECT_EQ(number.Get<float>(), 3.5f);
    try {
        number.Get<double>();
        FAIL() << "reading a float as a double must throw";
    } catch (const std::bad_any_cast& e) {
        // Catching std::bad_any_cast means that code written for std::any still handles the error.
        // The message must name the stored type and the requested one.
        std::string message = e.what();
        EXPECT_NE(message.find("System.Single"), std::string::npos) << message;
        EXPECT_NE(message.find("System.Double"), std::string::npos) << message;
    }
    // An empty Value has nothing to read, so it fails in the same way as a wrong type.
    EXPECT_THROW(Value().Get<int32_t>(), BadValueCast);

    // A null C string becomes a null Value. Building a std::string from it would be undefined
    // behaviour.
    const char* missing = nullptr;
    EXPECT_TRUE(Value(missing).IsNull());
    EXPECT_EQ(Value(nullptr).type(), nullptr);

    Value text = "abc";
    EXPECT_EQ(text.type(), TypeOf<std::string>());
    // The literal was stored as a std::string, and GetMutable gives access to that stored string,
    // so the change shows in the next Get.
    text.GetMutable<std::string>() += "d";
    EXPECT_EQ(text.Get<std::string>(), "abcd");
}

TEST(Values, EnumsConvertToAndFromTheirUnderlyingInteger) {
    const Type* gear = TypeOf<Gear>();
    EXPECT_EQ(gear->underlyingType(), TypeOf<uint8_t>());
    EXPECT_EQ(gear->baseType(), TypeRegistry::EnumType());
    EXPECT_TRUE(TypeRegistry::EnumType()->IsAssignableFrom(gear));
    EXPECT_EQ(gear->FindEnumerator("High")->value, 2);
    EXPECT_EQ(gear->FindEnumerator("Reverse"), nullptr);

    Value high = Gear::High;
    EXPECT_EQ(high.ToInteger(), 2);
    // The enum converts to its underlying type and also to a wider integer. The reverse works from
    // a plain int: 1 becomes Gear::Low.
    EXPECT_EQ(high.As<uint8_t>(), 2);
    EXPECT_EQ(high.As<int32_t>(), 2);
    EXPECT_EQ(Value(1).As<Gear>(), Gear::Low);
    EXPECT_EQ(Value::FromInteger(gear, 2).Get<Gear>(), Gear::High);

    // Each value lies just outside its type or below zero for an unsigned one: 256 exceeds the 255
    // of Gear's uint8_t, 128 exceeds 127, and 0x10000 exceeds 0xFFFF.
    struct OutOfRange {
        const Type* type;
        int64_t value;
    } cases[] = {
        {gear, 256}, {gear, -1}, {TypeOf<int8_t>(), 128}, {TypeOf<char16_t>(), 0x10000}, {TypeOf<uint32_t>(), -5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type->fullName() + " " + std::to_string(c.value));
        // Both routes check the range and neither wraps, but they throw different types, which
        // matters to a caller that catches only one.
        EXPECT_THROW(Value::FromInteger(c.type, c.value), ReflectionError);
        EXPECT_THROW(Value(c.value).ConvertTo(c.type), BadValueCast);
    }
    // The largest uint64_t lies above the signed 64-bit range. The float and the bool fail
    // differently, with BadValueCast, because neither counts as an integer.
    EXPECT_THROW(Value(std::numeric_limits<uint64_t>::max()).ToInteger(), ReflectionError);
    EXPECT_THROW(Value(1.0f).ToInteger(), BadValueCast);
    EXPECT_THROW(Value::FromInteger(TypeOf<float>(), 1), ReflectionError);
    EXPECT_THROW(Value(true).ToInteger(), BadValueCast);
}

TEST(Values, ClassFactoryMakesNewSharedObjects) {
    const Type* cargo = TypeOf<CargoRecord>();
    ASSERT_TRUE(cargo->HasFactory());
    Value a = cargo->CreateInstance();
    Value b = cargo->CreateInstance();
    ASSERT_TRUE(a.Is<std::shared_ptr<CargoRecord>>());
    EXPECT_FALSE(a.IsNull());
    EXPECT_NE(a.Get<std::shared_ptr<CargoRecord>>(), b.Get<std::shared_ptr<CargoRecord>>());
    // The count of 1 shows that the Value is the sole owner: the factory keeps no handle, and Get
    // returns a reference rather than a copy.
    EXPECT_EQ(a.Get<std::shared_ptr<CargoRecord>>().use_count(), 1);
    EXPECT_FALSE(a == b);  // references compare by identity
    EXPECT_TRUE(a == Value(a));

    // Abstract has a pure virtual method, so no instance can be made and no factory exists. Asking
    // for one throws instead of returning null.
    EXPECT_FALSE(TypeOf<Abstract>()->HasFactory());
    EXPECT_THROW(TypeOf<Abstract>()->CreateInstance(), ReflectionError);
    EXPECT_EQ(TypeOf<SpeedLimit>()->CreateInstance().Get<SpeedLimit>(), SpeedLimit{});
    // A default enum is zero even though no enumerator of Gear has that value, so code must not
    // assume that a new instance matches a named one.
    EXPECT_EQ(TypeOf<Gear>()->CreateInstance().ToInteger(), 0);
}

TEST(Values, BaseTypeQueries) {
    const Type* record = TypeOf<Record>();
    const Type* cargo = TypeOf<CargoRecord>();
    const Type* object = TypeRegistry::ObjectType();
    EXPECT_EQ(cargo->baseType(), record);
    EXPECT_TRUE(cargo->IsSubclassOf(record));
    EXPECT_FALSE(record->IsSubclassOf(cargo));
    // IsSubclassOf is strict, so a type is not its own subclass, whereas IsAssignableFrom accepts
    // the type itself. A null type is assignable to nothing and gives false, not an error.
    EXPECT_FALSE(record->IsSubclassOf(record));
    EXPECT_TRUE(record->IsAssignableFrom(record));
    EXPECT_TRUE(record->IsAssignableFrom(cargo));
    EXPECT_FALSE(cargo->IsAssignableFrom(record));
    EXPECT_FALSE(record->IsAssignableFrom(nullptr));
    EXPECT_TRUE(TypeOf<FastProbe>()->IsSubclassOf(TypeOf<Probe>()));
    EXPECT_FALSE(TypeOf<Probe>()->IsSubclassOf(record));
    // Everything is an object.
    for (const Type* type : {TypeOf<int32_t>(), record, TypeOf<Vector3>(), TypeOf<std::vector<int32_t>>()}) {
        SCOPED_TRACE(type->fullName());
        EXPECT_TRUE(type->IsSubclassOf(object));
        EXPECT_TRUE(object->IsAssignableFrom(type));
    }
    EXPECT_FALSE(object->IsSubclassOf(object));
    EXPECT_TRUE(TypeOf<int32_t>()->IsValueType());
    EXPECT_TRUE(TypeOf<Gear>()->IsValueType());
    // A string has the kind Primitive but is not a value type, so the kind alone does not answer
    // this question.
    EXPECT_FALSE(TypeOf<std::string>()->IsValueType());
    EXPECT_FALSE(record->IsValueType());
}

TEST(Values, ReferenceConversions) {
    auto cargo = std::make_shared<CargoRecord>();
    Value value = cargo;
    // Up to the base type: the same object through a base handle.
    auto asBase = value.As<std::shared_ptr<Record>>();
    // The addresses match, so the conversion made a new handle to the same object and copied no
    // record.
    EXPECT_EQ(asBase.get(), static_cast<Record*>(cargo.get()));
    // A handle declared as the base still knows the object is cargo.
    Value throughBase = asBase;
    EXPECT_EQ(throughBase.type(), TypeOf<CargoRecord>());
    // Down is not a conversion.
    Value plain = std::make_shared<Record>();
    EXPECT_THROW(plain.As<std::shared_ptr<CargoRecord>>(), BadValueCast);
    // Null converts to any reference type, not to a value type.
    Value converted;
    EXPECT_TRUE(Value().TryConvertTo(TypeOf<Record>(), converted));
    EXPECT_TRUE(converted.IsNull());
    // The converted null carries the target type, while a plain empty Value has no type at all.
    EXPECT_EQ(converted.type(), TypeOf<Record>());
    EXPECT_FALSE(Value().TryConvertTo(TypeOf<SpeedLimit>(), converted));
    // TryConvertTo reports failure by its result, where As throws. Even int to float is refused:
    // numbers are not converted implicitly.
    EXPECT_FALSE(Value(1).TryConvertTo(TypeOf<float>(), converted));
}

TEST(Values, Equality) {
    // Structs compare by content through their own operator==, unlike class references, which
    // compare by identity.
    EXPECT_TRUE(Value(SpeedLimit{1.0f, 2}) == Value(SpeedLimit{1.0f, 2}));
    EXPECT_FALSE(Value(SpeedLimit{1.0f, 2}) == Value(SpeedLimit{1.0f, 3}));
    EXPECT_FALSE(Value(1) == Value(1u));  // different types
    EXPECT_TRUE(Value(std::vector<int32_t>{1, 2}) == Value(std::vector<int32_t>{1, 2}));
    EXPECT_TRUE(Value() == Value(std::shared_ptr<Record>()));  // null equals null
    // Null equals a null handle but not a zero, so an empty Value cannot stand for a default
    // number.
    EXPECT_FALSE(Value() == Value(0));
    // Bare defines no operator==, so the comparison throws rather than reporting the two as
    // different.
    EXPECT_THROW((void)(Value(Bare{}) == Value(Bare{})), ReflectionError);  // no equality to use
}

}  // namespace
}  // namespace engine
