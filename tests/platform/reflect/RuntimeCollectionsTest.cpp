/*
 * Builds and edits collections through runtime descriptors alone. An element's Type makes a
 * collection held in a Value, and that Value's own type() then supplies Append, SetElement, Count
 * and the other operations, with the Value passed back in as the target. The tests then read the
 * result through the concrete C++ container, which shows that both routes reach the same storage.
 * Misuse is expected to throw ReflectionError.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/reflect/Reflect.h"
#include "ReflectTestTypes.h"

namespace engine {
namespace {

using namespace reflecttest;

TEST(RuntimeCollections, ListOfARegisteredTypeFilledThroughItsDescriptor) {
    // Comes before the lookup by name below, which depends on the type being registered.
    RegisterReflectTestTypes();
    // As a reader does: the element type is known only at run time.
    const Type* element = TypeRegistry::FindByFullName("Tests.SpeedLimit");
    ASSERT_NE(element, nullptr);
    Value list = element->CreateCollection(TypeKind::List);
    const Type* listType = list.type();
    EXPECT_EQ(listType, TypeOf<std::vector<SpeedLimit>>());
    EXPECT_EQ(listType->elementType(), element);

    for (int i = 0; i < 3; ++i) {
        Value item = element->CreateInstance();
        // The float and the int match the declared types of the two fields. The loop appends {0,
        // 0}, {10, 1} and {20, 2}.
        item.SetMember("value", 10.0f * static_cast<float>(i));
        item.SetMember("kind", i);
        listType->Append(list, item);
    }
    // Replaces {10, 1} in place, so the count stays 3 and index 2 still has kind 2.
    listType->SetElement(list, 1, SpeedLimit{99.0f, 9});
    EXPECT_EQ(listType->Count(list), 3u);
    EXPECT_EQ(listType->ElementAt(list, 2).GetMember("kind").Get<int32_t>(), 2);

    const auto& typed = list.Get<std::vector<SpeedLimit>>();
    EXPECT_EQ(typed, (std::vector<SpeedLimit>{{0.0f, 0}, {99.0f, 9}, {20.0f, 2}}));

    // A list really becomes empty here, unlike an array, which keeps its lengths when cleared.
    listType->Clear(list);
    EXPECT_EQ(listType->Count(list), 0u);
}

TEST(RuntimeCollections, ElementValuesAreCheckedAndConverted) {
    // Record is a class type, so the list holds shared handles. That is why a subclass object and
    // a null are both valid elements.
    Value list = TypeOf<Record>()->CreateCollection(TypeKind::List);
    const Type* type = list.type();
    type->Append(list, std::make_shared<CargoRecord>());  // subclass where the base is expected
    type->Append(list, Value());                          // null reference
    // A struct is not a Record, and indices 2 and 5 lie past the last index, 1. The count of 2
    // afterwards shows that the refused calls added nothing.
    EXPECT_THROW(type->Append(list, SpeedLimit{}), ReflectionError);
    EXPECT_THROW(type->ElementAt(list, 2), ReflectionError);
    EXPECT_THROW(type->SetElement(list, 5, Value()), ReflectionError);
    EXPECT_EQ(type->Count(list), 2u);
    // The element reports the type of the object it refers to, not the list's declared element
    // type.
    EXPECT_EQ(type->ElementAt(list, 0).type(), TypeOf<CargoRecord>());
    EXPECT_TRUE(type->ElementAt(list, 1).IsNull());
    EXPECT_THROW(type->Count(Value(1)), ReflectionError);  // not this collection
}

TEST(RuntimeCollections, ArraysOfEveryRankKeepRowMajorOrder) {
    const Type* element = TypeOf<int32_t>();
    // The number of lengths chooses the rank: {4} gives one dimension, {2, 3} two and {2, 2, 2}
    // three.
    Value flat = element->CreateArray({4});
    Value grid = element->CreateArray({2, 3});
    Value cube = element->CreateArray({2, 2, 2});
    EXPECT_EQ(flat.type(), TypeOf<Array<int32_t>>());
    EXPECT_EQ(grid.type()->fullName(), "System.Int32[,]");
    EXPECT_EQ(cube.type()->rank(), 3);
    EXPECT_EQ(grid.type()->Lengths(grid), (std::vector<std::size_t>{2, 3}));

    // Flat index n is [n / 3, n % 3]: the last index varies fastest.
    for (int n = 0; n < 6; ++n) grid.type()->SetElement(grid, n, n);
    // Each element equals its flat index, so (1, 0) holds 1 * 3 + 0 = 3 and (1, 2) holds 1 * 3 + 2
    // = 5.
    const auto& typed = grid.Get<Array2<int32_t>>();
    EXPECT_EQ(typed(0, 2), 2);
    EXPECT_EQ(typed(1, 0), 3);
    EXPECT_EQ(typed(1, 2), 5);

    // Resizing keeps the elements whose indices exist in both shapes.
    grid.type()->Resize(grid, {3, 2});
    // Elements move by index, not by flat position. The 4 at (1, 1) was flat element 4 in the 2 by
    // 3 shape and is flat element 3 in the 3 by 2 shape. Row 2 is new, so it holds zero.
    const auto& resized = grid.Get<Array2<int32_t>>();
    EXPECT_EQ(resized(0, 1), 1);
    EXPECT_EQ(resized(1, 1), 4);
    EXPECT_EQ(resized(2, 0), 0);

    grid.type()->Clear(grid);  // arrays keep their lengths
    EXPECT_EQ(grid.type()->Count(grid), 6u);
    EXPECT_EQ(grid.type()->ElementAt(grid, 4).Get<int32_t>(), 0);

    // An array cannot grow by Append, Resize must get as many lengths as the rank, and creation
    // accepts one to three lengths, so none and four are refused.
    EXPECT_THROW(flat.type()->Append(flat, 1), ReflectionError);
    EXPECT_THROW(grid.type()->Resize(grid, {2}), ReflectionError);
    EXPECT_THROW(element->CreateArray({}), ReflectionError);
    EXPECT_THROW(element->CreateArray({1, 1, 1, 1}), ReflectionError);
}

TEST(RuntimeCollections, SetsQueuesAndStacksAppendWithTheirOwnOperation) {
    struct Case {
        TypeKind kind;
        std::vector<int32_t> appended;
        std::vector<int32_t> enumerated;  // ElementAt order
    } cases[] = {
        {TypeKind::HashSet, {3, 1, 3, 2}, {3, 1, 2}},  // insertion order, duplicates ignored
        {TypeKind::Queue, {3, 1, 2}, {3, 1, 2}},       // front to back
        {TypeKind::Stack, {3, 1, 2}, {3, 1, 2}},       // bottom to top: pushing them again rebuilds it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(TypeKindName(c.kind));
        Value collection = TypeOf<int32_t>()->CreateCollection(c.kind);
        const Type* type = collection.type();
        EXPECT_EQ(type->kind(), c.kind);
        for (int32_t v : c.appended) type->Append(collection, v);
        std::vector<int32_t> seen;
        // Count bounds the loop rather than the number of appended values, because the set drops
        // the second 3 and ends with three elements out of four.
        for (std::size_t i = 0; i < type->Count(collection); ++i) seen.push_back(type->ElementAt(collection, i).Get<int32_t>());
        EXPECT_EQ(seen, c.enumerated);
    }
    Value stack = TypeOf<int32_t>()->CreateCollection(TypeKind::Stack);
    for (int32_t v : {1, 2, 3}) stack.type()->Append(stack, v);
    // Enumeration order alone does not say which end is the top. Peek returning 3, the last value
    // pushed, settles it.
    EXPECT_EQ((stack.Get<Stack<int32_t>>().Peek()), 3);

    Value set = TypeOf<int32_t>()->CreateCollection(TypeKind::HashSet);
    // A set has no replacement by index, and one element type is not enough to describe a
    // dictionary, which needs a key type and a value type.
    EXPECT_THROW(set.type()->SetElement(set, 0, 1), ReflectionError);
    EXPECT_THROW(TypeOf<int32_t>()->CreateCollection(TypeKind::Dictionary), ReflectionError);
}

TEST(RuntimeCollections, DictionariesResolveFromTheirArgumentTypes) {
    RegisterReflectTestTypes();
    Value counts = TypeRegistry::CreateDictionary(TypeOf<std::string>(), TypeOf<int32_t>());
    const Type* type = counts.type();
    EXPECT_EQ(type, (TypeOf<Dictionary<std::string, int32_t>>()));
    type->AddPair(counts, "zeta", 1);
    type->AddPair(counts, "alpha", 2);
    type->AddPair(counts, "mid", 3);
    // A repeated key is refused rather than overwritten: "alpha" still maps to 2 below. The next
    // call fails because an integer is not a string key.
    EXPECT_THROW(type->AddPair(counts, "alpha", 9), ReflectionError);
    EXPECT_THROW(type->AddPair(counts, 5, 9), ReflectionError);
    EXPECT_EQ(type->Count(counts), 3u);

    std::vector<std::pair<std::string, int32_t>> pairs;
    type->ForEachPair(counts, [&](const Value& key, const Value& value) {
        pairs.emplace_back(key.Get<std::string>(), value.Get<int32_t>());
    });
    // Pairs come back in insertion order. Sorted keys would have put "alpha" first.
    EXPECT_EQ(pairs, (std::vector<std::pair<std::string, int32_t>>{{"zeta", 1}, {"alpha", 2}, {"mid", 3}}));
    EXPECT_EQ((counts.Get<Dictionary<std::string, int32_t>>().at("alpha")), 2);

    // Caught by hand so that the message can be checked: it must name both the key type and the
    // value type.
    try {
        TypeRegistry::DictionaryType(TypeOf<Bare>(), TypeOf<Gear>());
        FAIL() << "a dictionary the program never uses must be refused";
    } catch (const ReflectionError& e) {
        std::string message = e.what();
        EXPECT_NE(message.find("Bare"), std::string::npos) << message;
        EXPECT_NE(message.find("Tests.Truck+Gear"), std::string::npos) << message;
    }
    EXPECT_THROW(type->Append(counts, 1), ReflectionError);
}

TEST(RuntimeCollections, CollectionsOfCollectionsExistOnlyWhereTheProgramUsesThem) {
    const Type* listOfInts = TypeOf<std::vector<int32_t>>();
    // The list's own descriptor refuses to build a further collection over itself, whether asked
    // by kind or by rank.
    EXPECT_FALSE(listOfInts->CanMakeCollections());
    EXPECT_THROW(listOfInts->MakeCollectionType(TypeKind::List), ReflectionError);
    EXPECT_THROW(listOfInts->MakeArrayType(1), ReflectionError);
    EXPECT_TRUE(TypeOf<Gear>()->CanMakeCollections());
    // Pointer equality shows that the type built at run time is the very descriptor C++ code gets
    // from TypeOf. For an engine object the queue's elements are Ref handles.
    EXPECT_EQ(TypeOf<Gear>()->MakeArrayType(2), TypeOf<Array2<Gear>>());
    EXPECT_EQ(TypeOf<Probe>()->MakeCollectionType(TypeKind::Queue), TypeOf<std::deque<Ref<Probe>>>());
    // Rank 4 is above the supported three, and arrays must be requested through MakeArrayType,
    // since a kind alone carries no rank.
    EXPECT_THROW(TypeOf<Gear>()->MakeArrayType(4), ReflectionError);
    EXPECT_THROW(TypeOf<Gear>()->MakeCollectionType(TypeKind::Array), ReflectionError);
}

}  // namespace
}  // namespace engine
