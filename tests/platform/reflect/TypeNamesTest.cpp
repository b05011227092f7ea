/*
 * Checks how type descriptors are named and how names lead back to descriptors. One table of
 * expected names serves two tests: the first compares each descriptor's names with the table, the
 * second looks those names up and expects the same descriptor pointer. Further tests cover names
 * of collections that are built on demand, malformed names and ambiguous short names. Lookups run
 * after RegisterTestTypes, which registers this file's types and then the shared ones.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/reflect/Reflect.h"
#include "ReflectTestTypes.h"

namespace reflecttest {

// Only ever looked up by name: its registration must run at static-init time.
struct OnlyByName {
    int32_t x = 0;
};
ENGINE_REFLECT(OnlyByName, "Tests.OnlyByName", Field("x", &OnlyByName::x));

// Never named in C++ as an element of a collection.
struct Unlisted {
    int32_t x = 0;
};
ENGINE_REFLECT(Unlisted, "Tests.Unlisted", Field("x", &Unlisted::x));

// Two types sharing a short name.
struct SharedNameA {};
// Only the namespaces differ, so each full name is unique while the short name "Shared" fits both.
// The short name lookup test relies on this.
ENGINE_REFLECT(SharedNameA, "Tests.A.Shared");
struct SharedNameB {};
ENGINE_REFLECT(SharedNameB, "Tests.B.Shared");

// Has external linkage, outside any unnamed namespace, because TypeDeclarationsTest.cpp declares
// it and calls it too. Repeated calls must be harmless, since several tests make them.
void RegisterTestTypes() {
    engine::RegisterTypes<OnlyByName, Unlisted, SharedNameA, SharedNameB>();
    RegisterReflectTestTypes();
}

}  // namespace reflecttest

namespace engine {
namespace {

using namespace reflecttest;

// These strings appear in two places in the expected names: after the full name in an assembly
// qualified name, and inside the brackets of a generic argument. A change to one therefore alters
// many rows of the table.
const std::string kCore = "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";
const std::string kSystemCore = "System.Core, Version=3.5.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";
const std::string kGame = "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
const std::string kEngine = "UnityEngine, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

// One descriptor with the names it must report. The assembly is that of the type itself, which for
// a generic collection can differ from the assembly of its arguments.
struct NameCase {
    const Type* type;
    std::string fullName;
    std::string name;
    std::string namespaceName;
    std::string assembly;
    TypeKind kind;
};

// Builds the table on each call, so the TypeOf calls run inside a test and not during static
// initialisation.
std::vector<NameCase> NameCases() {
    // The generic definition's name without arguments. Rows append the bracketed part, so a list
    // of int becomes this text, then "[[System.Int32, ", the core assembly and "]]".
    const std::string list = "System.Collections.Generic.List`1";
    // A nested type's short name starts after the '+' and its namespace ends before the outer
    // type, so "Tests.Truck+Gear" gives "Gear" and "Tests". An array takes the namespace and
    // assembly of its element. A generic collection takes those of its definition: a list of
    // Record belongs to the core assembly although Record belongs to the game's. The short name of
    // a generic leaves its arguments out.
    return {
        {TypeOf<int32_t>(), "System.Int32", "Int32", "System", kCore, TypeKind::Primitive},
        {TypeOf<std::string>(), "System.String", "String", "System", kCore, TypeKind::Primitive},
        {TypeOf<float>(), "System.Single", "Single", "System", kCore, TypeKind::Primitive},
        {TypeOf<bool>(), "System.Boolean", "Boolean", "System", kCore, TypeKind::Primitive},
        {TypeOf<uint8_t>(), "System.Byte", "Byte", "System", kCore, TypeKind::Primitive},
        {TypeOf<int8_t>(), "System.SByte", "SByte", "System", kCore, TypeKind::Primitive},
        {TypeOf<char16_t>(), "System.Char", "Char", "System", kCore, TypeKind::Primitive},
        {TypeOf<int16_t>(), "System.Int16", "Int16", "System", kCore, TypeKind::Primitive},
        {TypeOf<uint16_t>(), "System.UInt16", "UInt16", "System", kCore, TypeKind::Primitive},
        {TypeOf<uint32_t>(), "System.UInt32", "UInt32", "System", kCore, TypeKind::Primitive},
        {TypeOf<int64_t>(), "System.Int64", "Int64", "System", kCore, TypeKind::Primitive},
        {TypeOf<uint64_t>(), "System.UInt64", "UInt64", "System", kCore, TypeKind::Primitive},
        {TypeOf<double>(), "System.Double", "Double", "System", kCore, TypeKind::Primitive},
        {TypeOf<Decimal>(), "System.Decimal", "Decimal", "System", kCore, TypeKind::Primitive},
        {TypeOf<DateTime>(), "System.DateTime", "DateTime", "System", kCore, TypeKind::Primitive},
        {TypeOf<Value>(), "System.Object", "Object", "System", kCore, TypeKind::Class},
        {TypeOf<EnumBase>(), "System.Enum", "Enum", "System", kCore, TypeKind::Class},
        {TypeOf<Vector3>(), "UnityEngine.Vector3", "Vector3", "UnityEngine", kEngine, TypeKind::Struct},
        {TypeOf<Matrix4x4>(), "UnityEngine.Matrix4x4", "Matrix4x4", "UnityEngine", kEngine, TypeKind::Struct},
        {TypeOf<GradientMode>(), "UnityEngine.GradientMode", "GradientMode", "UnityEngine", kEngine, TypeKind::Enum},
        {TypeOf<SpeedLimit>(), "Tests.SpeedLimit", "SpeedLimit", "Tests", kGame, TypeKind::Struct},
        {TypeOf<Bare>(), "Bare", "Bare", "", kGame, TypeKind::Struct},
        {TypeOf<Outer::Inner>(), "Tests.Outer+Inner", "Inner", "Tests", kGame, TypeKind::Struct},
        {TypeOf<Gear>(), "Tests.Truck+Gear", "Gear", "Tests", kGame, TypeKind::Enum},
        {TypeOf<Record>(), "Tests.Record", "Record", "Tests", kGame, TypeKind::Class},
        {TypeOf<Probe>(), "Tests.Probe", "Probe", "Tests", kGame, TypeKind::EngineObject},
        {TypeOf<Array<int32_t>>(), "System.Int32[]", "Int32[]", "System", kCore, TypeKind::Array},
        {TypeOf<Array2<int32_t>>(), "System.Int32[,]", "Int32[,]", "System", kCore, TypeKind::Array},
        {TypeOf<Array3<int32_t>>(), "System.Int32[,,]", "Int32[,,]", "System", kCore, TypeKind::Array},
        {TypeOf<Array<Outer::Inner>>(), "Tests.Outer+Inner[]", "Inner[]", "Tests", kGame, TypeKind::Array},
        {TypeOf<std::vector<int32_t>>(), list + "[[System.Int32, " + kCore + "]]", "List`1", "System.Collections.Generic",
         kCore, TypeKind::List},
        {TypeOf<std::vector<std::shared_ptr<Record>>>(), list + "[[Tests.Record, " + kGame + "]]", "List`1",
         "System.Collections.Generic", kCore, TypeKind::List},
        {TypeOf<std::vector<Ref<Probe>>>(), list + "[[Tests.Probe, " + kGame + "]]", "List`1",
         "System.Collections.Generic", kCore, TypeKind::List},
        {TypeOf<Dictionary<std::string, int32_t>>(),
         "System.Collections.Generic.Dictionary`2[[System.String, " + kCore + "],[System.Int32, " + kCore + "]]",
         "Dictionary`2", "System.Collections.Generic", kCore, TypeKind::Dictionary},
        {TypeOf<HashSet<int32_t>>(), "System.Collections.Generic.HashSet`1[[System.Int32, " + kCore + "]]", "HashSet`1",
         "System.Collections.Generic", kSystemCore, TypeKind::HashSet},
        {TypeOf<std::deque<float>>(), "System.Collections.Generic.Queue`1[[System.Single, " + kCore + "]]", "Queue`1",
         "System.Collections.Generic", kCore, TypeKind::Queue},
        {TypeOf<Stack<Vector3>>(), "System.Collections.Generic.Stack`1[[UnityEngine.Vector3, " + kEngine + "]]",
         "Stack`1", "System.Collections.Generic", kCore, TypeKind::Stack},
        // A generic argument that is itself generic carries its own assembly (HashSet's).
        {TypeOf<std::vector<HashSet<int32_t>>>(),
         list + "[[System.Collections.Generic.HashSet`1[[System.Int32, " + kCore + "]], " + kSystemCore + "]]", "List`1",
         "System.Collections.Generic", kCore, TypeKind::List},
        {TypeOf<Array<std::vector<int32_t>>>(), list + "[[System.Int32, " + kCore + "]][]", "List`1[]",
         "System.Collections.Generic", kCore, TypeKind::Array},
    };
}

TEST(TypeNames, FullNamesFollowTheRuntimeRules) {
    for (const auto& c : NameCases()) {
        SCOPED_TRACE(c.fullName);
        EXPECT_EQ(c.type->fullName(), c.fullName);
        EXPECT_EQ(c.type->name(), c.name);
        EXPECT_EQ(c.type->namespaceName(), c.namespaceName);
        EXPECT_EQ(c.type->assemblyName(), c.assembly);
        // The qualified name is the full name, a comma and a space, then the assembly. For a
        // generic type the arguments' assemblies are already inside the full name, so the last one
        // is that of the collection.
        EXPECT_EQ(c.type->assemblyQualifiedName(), c.fullName + ", " + c.assembly);
        EXPECT_EQ(c.type->kind(), c.kind);
    }
}

TEST(TypeNames, EveryNameResolvesBackToItsType) {
    // The lookups below go by text or C++ type, so the table's types have to be registered first.
    RegisterTestTypes();
    for (const auto& c : NameCases()) {
        SCOPED_TRACE(c.fullName);
        // Descriptors are compared by pointer: a lookup has to return the one existing descriptor,
        // not an equal copy. This includes generic names, whose nested brackets must be parsed
        // back to the same type.
        EXPECT_EQ(TypeRegistry::FindByFullName(c.fullName), c.type);
        EXPECT_EQ(TypeRegistry::FindByAssemblyQualifiedName(c.type->assemblyQualifiedName()), c.type);
        EXPECT_EQ(TypeRegistry::FindByCppType(c.type->cppType()), c.type);
    }
}

TEST(TypeNames, HandlesNameTheSameTypeAsTheirTarget) {
    // A handle or a const reference has no descriptor of its own. This is why a list of
    // shared_ptr<Record> is spelled with Tests.Record as its argument.
    EXPECT_EQ(TypeOf<std::shared_ptr<Record>>(), TypeOf<Record>());
    EXPECT_EQ(TypeOf<Ref<Probe>>(), TypeOf<Probe>());
    EXPECT_EQ(TypeOf<const SpeedLimit&>(), TypeOf<SpeedLimit>());
}

TEST(TypeNames, ArrayAndGenericDescriptorsExposeTheirArguments) {
    const Type* matrix = TypeOf<Array2<float>>();
    EXPECT_EQ(matrix->rank(), 2);
    EXPECT_EQ(matrix->elementType(), TypeOf<float>());
    // An array has an element type but no generic arguments, so code that walks genericArguments()
    // does not see an array's element.
    EXPECT_TRUE(matrix->genericArguments().empty());
    EXPECT_FALSE(matrix->IsGenericType());
    EXPECT_TRUE(matrix->IsCollection());

    const Type* dictionary = TypeOf<Dictionary<std::string, std::shared_ptr<Record>>>();
    EXPECT_EQ(dictionary->keyType(), TypeOf<std::string>());
    // The value type is Record itself, although the dictionary stores shared handles to it. The
    // arguments are listed with the key first and the value second.
    EXPECT_EQ(dictionary->valueType(), TypeOf<Record>());
    EXPECT_EQ(dictionary->genericArguments(), (std::vector<const Type*>{TypeOf<std::string>(), TypeOf<Record>()}));
    EXPECT_TRUE(dictionary->IsGenericType());

    EXPECT_EQ(TypeOf<std::vector<Gear>>()->genericArguments(), std::vector<const Type*>{TypeOf<Gear>()});
    // A string counts as a primitive here, not as a collection of characters.
    EXPECT_FALSE(TypeOf<std::string>()->IsCollection());
    EXPECT_FALSE(TypeOf<Record>()->IsCollection());
}

TEST(TypeNames, TypesRegisterByTheirModuleOnceAndOneLineEach) {
    RegisterTestTypes();
    // The name is looked up without any TypeOf<OnlyByName>() call in this test, so registration
    // alone has to supply the descriptor.
    const Type* type = TypeRegistry::FindByFullName("Tests.OnlyByName");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->cppType(), typeid(OnlyByName));
    ASSERT_EQ(type->members().size(), 1u);

    // This snapshot holds a test type and a built-in one, and is compared as a whole after the
    // second registration.
    auto all = TypeRegistry::All();
    EXPECT_NE(std::find(all.begin(), all.end(), type), all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), TypeOf<int32_t>()), all.end());

    // Registering again (every test's reset does) adds nothing and keeps the descriptors.
    RegisterTestTypes();
    EXPECT_EQ(TypeRegistry::All(), all);
    EXPECT_EQ(TypeRegistry::FindByFullName("Tests.OnlyByName"), type);
}

TEST(TypeNames, CollectionsOfAnyRegisteredTypeResolveByName) {
    RegisterTestTypes();
    // No C++ code names these collections; the element's makers build them on demand.
    const std::string element = "[[Tests.Unlisted, " + kGame + "]]";
    // The rank is 0 for anything but an array. For an array it is one more than the number of
    // commas, so "[,,]" means 3.
    struct Case {
        std::string name;
        TypeKind kind;
        int rank;
    } cases[] = {
        {"System.Collections.Generic.Queue`1" + element, TypeKind::Queue, 0},
        {"System.Collections.Generic.Stack`1" + element, TypeKind::Stack, 0},
        {"System.Collections.Generic.HashSet`1[[Tests.SpeedLimit, " + kGame + "]]", TypeKind::HashSet, 0},
        {"System.Collections.Generic.List`1[[Tests.Unlisted]]", TypeKind::List, 0},  // assembly left out
        {"Tests.Unlisted[,,]", TypeKind::Array, 3},
        {"Tests.Outer+Inner[,]", TypeKind::Array, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Type* type = TypeRegistry::FindByFullName(c.name);
        // Stops the test on a failed lookup, since the next lines dereference the pointer.
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->kind(), c.kind);
        EXPECT_EQ(type->rank(), c.rank);
        // The type's own full name must resolve to it again, even if the text first used was
        // shorter. The list found from "[[Tests.Unlisted]]" is one such case.
        EXPECT_EQ(TypeRegistry::FindByFullName(type->fullName()), type);
    }
}

TEST(TypeNames, BadOrUnknownNamesFindNothing) {
    RegisterTestTypes();
    const std::string list = "System.Collections.Generic.List`1";
    std::string deep = "System.Int32";
    // Wraps System.Int32 in twelve nested lists. Each layer is well formed, so only the depth
    // stands in the way of a match.
    for (int i = 0; i < 12; ++i) deep = list + "[[" + deep + "]]";
    // Each name must yield a null pointer and not an exception, so a caller can probe text that
    // may be malformed. Several differ from a valid name in one detail, such as a missing bracket
    // or a single argument too many.
    const std::string names[] = {
        "",
        "Tests.Missing",
        "System.Int32[][]",                                    // arrays of arrays: not used by the program
        "Tests.SpeedLimit[,,,]",                               // rank 4
        list + "[[System.Int32, " + kGame + "]]",              // wrong assembly for the argument
        list + "[[Tests.Missing, " + kGame + "]]",             // unknown argument
        list + "[[System.Int32, " + kCore + "]",               // unbalanced
        list + "[[System.Int32],[System.String]]",             // wrong arity
        list + "[[System.Int32]]x",                            // trailing text
        "System.Collections.Generic.LinkedList`1[[System.Int32]]",  // unknown definition
        "System.Collections.Generic.Dictionary`2[[Tests.Unlisted],[Tests.Bare]]",  // dictionary never used
        deep,                                                  // nested too deeply
        std::string(5000, 'A'),
    };
    for (const auto& name : names) {
        // Cuts the label to 120 characters, because the last two names are very long. An empty
        // name is fine, as substr(0, 120) of it is empty.
        SCOPED_TRACE(name.substr(0, 120));
        EXPECT_EQ(TypeRegistry::FindByFullName(name), nullptr);
    }
    // The qualified lookup needs the right assembly, and it needs one to be present:
    // "System.Int32" alone finds nothing here although it is a valid full name.
    EXPECT_EQ(TypeRegistry::FindByAssemblyQualifiedName("System.Int32, " + kGame), nullptr);
    EXPECT_EQ(TypeRegistry::FindByAssemblyQualifiedName("System.Int32"), nullptr);
}

TEST(TypeNames, ShortNameLookup) {
    RegisterTestTypes();
    EXPECT_EQ(TypeRegistry::FindByName("SpeedLimit"), TypeOf<SpeedLimit>());
    // The short name of a nested type is the part after the '+', so the outer type is not needed
    // to find it.
    EXPECT_EQ(TypeRegistry::FindByName("Inner"), TypeOf<Outer::Inner>());
    EXPECT_EQ(TypeRegistry::FindByName("NoSuchType"), nullptr);
    // An unknown short name gives null, but one that fits several types throws instead of picking
    // one. The message has to list both full names so that the reader can tell which types clash.
    try {
        TypeRegistry::FindByName("Shared");
        FAIL() << "an ambiguous short name must throw";
    } catch (const ReflectionError& e) {
        EXPECT_NE(std::string(e.what()).find("Tests.A.Shared"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("Tests.B.Shared"), std::string::npos);
    }
}

}  // namespace
}  // namespace engine
