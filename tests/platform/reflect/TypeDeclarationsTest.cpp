// The declarations the registry refuses, and the assemblies' names: TypeNamesTest.cpp's other
// half, in a file of its own so that neither takes long to compile.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/reflect/Reflect.h"
#include "ReflectTestTypes.h"

namespace reflecttest {
// The name table's test types and the shared ones (TypeNamesTest.cpp).
void RegisterTestTypes();
}  // namespace reflecttest

namespace engine {
namespace {

const std::string kCore = "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";
const std::string kGame = "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

}  // namespace
}  // namespace engine

// Declarations that must be refused, written out by hand so that nothing registers them at
// start-up.
namespace reflecttest {

template <int N>
struct Misnamed {};

inline const char* const kBadNames[] = {
    "", "Tests..X", ".X", "X.", "Tests.X+", "Tests.A+B.C", "Tests.X[]", "Tests.X, Asm", "Tests X", "Tests.Ünicode",
};

template <int N>
engine::TypeDecl<Misnamed<N>, engine::TypeKind::Struct> ReflectType(engine::TypeTag<Misnamed<N>>) {
    return engine::TypeDecl<Misnamed<N>, engine::TypeKind::Struct>(kBadNames[N]);
}

struct TakenName {};
inline engine::TypeDecl<TakenName, engine::TypeKind::Struct> ReflectType(engine::TypeTag<TakenName>) {
    return engine::TypeDecl<TakenName, engine::TypeKind::Struct>("Tests.SpeedLimit");
}

struct NotInTable {};
inline engine::TypeDecl<NotInTable, engine::TypeKind::Struct> ReflectType(engine::TypeTag<NotInTable>) {
    return engine::TypeDecl<NotInTable, engine::TypeKind::Struct>(engine::reflect::EngineType("NotInTable"));
}

struct TwiceField {
    int32_t a = 0;
    int32_t b = 0;
};
inline engine::TypeDecl<TwiceField, engine::TypeKind::Struct> ReflectType(engine::TypeTag<TwiceField>) {
    return engine::TypeDecl<TwiceField, engine::TypeKind::Struct>("Tests.TwiceField", engine::reflect::Field("a", &TwiceField::a),
                                                                 engine::reflect::Field("a", &TwiceField::b));
}

}  // namespace reflecttest

namespace engine {
namespace {

template <int N>
void ExpectMisnamedRefused() {
    EXPECT_THROW(TypeOf<reflecttest::Misnamed<N>>(), ReflectionError) << '"' << reflecttest::kBadNames[N] << '"';
}

template <int... N>
void ExpectAllMisnamedRefused(std::integer_sequence<int, N...>) {
    (ExpectMisnamedRefused<N>(), ...);
}

TEST(TypeNames, BadDeclarationsAreRefusedAndRegisterNothing) {
    reflecttest::RegisterTestTypes();
    ExpectAllMisnamedRefused(std::make_integer_sequence<int, std::size(reflecttest::kBadNames)>());
    EXPECT_THROW(TypeOf<reflecttest::TakenName>(), ReflectionError);
    EXPECT_THROW(TypeOf<reflecttest::NotInTable>(), ReflectionError);
    EXPECT_THROW(TypeOf<reflecttest::TwiceField>(), ReflectionError);
    // Nothing half-registered: asking again refuses again, and the taken name keeps its owner.
    EXPECT_THROW(TypeOf<reflecttest::TakenName>(), ReflectionError);
    EXPECT_EQ(TypeRegistry::FindByFullName("Tests.SpeedLimit"), TypeOf<reflecttest::SpeedLimit>());
    EXPECT_EQ(TypeRegistry::FindByFullName("Tests.TwiceField"), nullptr);
    EXPECT_EQ(TypeRegistry::FindByCppType(typeid(reflecttest::TakenName)), nullptr);
}

TEST(TypeNames, AssemblyNamesAreTableData) {
    EXPECT_EQ(TypeRegistry::AssemblyName("mscorlib"), kCore);
    EXPECT_EQ(TypeRegistry::AssemblyName("Assembly-CSharp"), kGame);
    EXPECT_THROW(TypeRegistry::AssemblyName("NoSuchAssembly"), ReflectionError);
}

}  // namespace
}  // namespace engine
