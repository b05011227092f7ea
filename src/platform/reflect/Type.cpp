/*
 * Carries out checked reflection on values whose C++ type is known only at run time: member
 * access, base-type queries and collection operations. Member access turns the target into a
 * pointer to the declaring type's subobject, then calls the registered getter or setter.
 * Collection methods go through CollectionOf, which requires a value of exactly this type, then
 * validate indices, lengths and arguments before calling the type-erased function on the payload.
 * Lookups and predicates answer null or false, while access, creation and collection calls throw
 * when they cannot proceed.
 */
#include "platform/reflect/Type.h"

#include <string>

#include "platform/reflect/Reflect.h"

namespace engine {

using detail::TypeAccess;

const char* TypeKindName(TypeKind kind) {
    switch (kind) {
        case TypeKind::Primitive: return "Primitive";
        case TypeKind::Enum: return "Enum";
        case TypeKind::Struct: return "Struct";
        case TypeKind::Class: return "Class";
        case TypeKind::EngineObject: return "EngineObject";
        case TypeKind::Array: return "Array";
        case TypeKind::List: return "List";
        case TypeKind::Dictionary: return "Dictionary";
        case TypeKind::HashSet: return "HashSet";
        case TypeKind::Queue: return "Queue";
        case TypeKind::Stack: return "Stack";
    }
    return "?";
}

// --- Member -------------------------------------------------------------------------------------

std::string Member::QualifiedName() const { return declaringType_->fullName() + "." + name_; }

// Getters and setters take a bare void* and cannot detect a wrong object, so the type is checked
// first. A typeless null fails that test; a null reference of a fitting type passes it and throws
// NullReferenceException instead.
void* Member::TargetPointer(const Value& target) const {
    const Type* type = target.type();
    if (!type || (type != declaringType_ && !type->IsSubclassOf(declaringType_))) {
        throw ReflectionError("Member " + QualifiedName() + " does not belong to a value of type " + target.TypeName());
    }
    void* object = const_cast<Value&>(target).ObjectPointer();
    if (!object) {
        throw NullReferenceException("Member " + QualifiedName() + " accessed through a null " + type->fullName());
    }
    // A base subobject may lie at another address than the whole object, so the pointer is
    // adjusted one inheritance step at a time. For Leaf deriving from Middle deriving from Root, a
    // member of Root read through a Leaf goes through Leaf's toBase, then Middle's. A target of
    // the declaring type skips the loop.
    for (const Type* t = type; t != declaringType_; t = t->baseType()) object = TypeAccess::Data(*t).ops.toBase(object);
    return object;
}

Value Member::Get(const Value& target) const { return GetFrom(TargetPointer(target)); }

Value Member::GetFrom(const void* object) const {
    if (!getter_) throw ReflectionError("Member " + QualifiedName() + " cannot be read");
    return getter_(object);
}

void Member::Set(Value& target, const Value& value) const { SetOn(TargetPointer(target), value); }

void Member::SetOn(void* object, const Value& value) const {
    if (!setter_) throw ReflectionError("Member " + QualifiedName() + " is read-only");
    // The setter relies on receiving exactly type_, so conversion comes first and a mismatch
    // throws before the object is touched.
    Value converted;
    if (!value.TryConvertTo(type_, converted)) {
        throw ReflectionError("Cannot set " + QualifiedName() + " of type " + type_->fullName() +
                              " to a value of type " + value.TypeName());
    }
    setter_(object, converted);
}

// --- Type ---------------------------------------------------------------------------------------

std::vector<const Type*> Type::genericArguments() const {
    switch (data_.kind) {
        case TypeKind::List:
        case TypeKind::HashSet:
        case TypeKind::Queue:
        case TypeKind::Stack: return {data_.element};
        case TypeKind::Dictionary: return {data_.key, data_.element};
        // Arrays end up here: they have an element type but do not count as generic.
        default: return {};
    }
}

const Enumerator* Type::FindEnumerator(std::string_view name) const {
    for (const auto& e : data_.enumerators) {
        if (e.name == name) return &e;
    }
    return nullptr;
}

bool Type::IsValueType() const {
    switch (data_.kind) {
        // Strings are primitives by kind but behave as references, so they are the one primitive
        // excluded.
        case TypeKind::Primitive: return data_.cppType != typeid(std::string);
        case TypeKind::Enum:
        case TypeKind::Struct: return true;
        default: return false;
    }
}

bool Type::IsGenericType() const {
    switch (data_.kind) {
        case TypeKind::List:
        case TypeKind::Dictionary:
        case TypeKind::HashSet:
        case TypeKind::Queue:
        case TypeKind::Stack: return true;
        default: return false;
    }
}

bool Type::IsSubclassOf(const Type* other) const {
    if (!other || other == this) return false;
    // Answered without walking the chain, so a type with a null base still derives from the root.
    // The equality test above has already kept the root from being its own subclass.
    if (other == TypeRegistry::ObjectType()) return true;
    for (const Type* t = data_.base; t; t = t->baseType()) {
        if (t == other) return true;
    }
    return false;
}

bool Type::IsAssignableFrom(const Type* other) const { return other && (other == this || other->IsSubclassOf(this)); }

Value Type::CreateInstance() const {
    if (!data_.factory) throw ReflectionError(data_.fullName + " has no factory");
    return data_.factory();
}

// Searches from this type towards the root, so a derived member hides a base member of the same
// name.
const Member* Type::FindMember(std::string_view name) const {
    for (const Type* t = this; t; t = t->baseType()) {
        for (const auto& member : t->members()) {
            if (member.name() == name) return &member;
        }
    }
    return nullptr;
}

// A member of the right name but the wrong sort does not end the search: a base field can be found
// behind a derived property of the same name.
const Member* Type::FindMember(std::string_view name, bool isProperty) const {
    for (const Type* t = this; t; t = t->baseType()) {
        for (const auto& member : t->members()) {
            if (member.name() == name && member.isProperty() == isProperty) return &member;
        }
    }
    return nullptr;
}

std::vector<const Member*> Type::AllMembers() const {
    // The recursion puts the root's members in front. Hidden members are not filtered, so a name
    // declared in both base and derived type appears twice.
    std::vector<const Member*> all = data_.base ? data_.base->AllMembers() : std::vector<const Member*>{};
    for (const auto& member : data_.members) all.push_back(&member);
    return all;
}

const Type* Type::MakeCollectionType(TypeKind kind) const {
    // Arrays need a rank and dictionaries a key type, which this signature cannot carry, so both
    // are refused before the lookup.
    if (kind != TypeKind::List && kind != TypeKind::HashSet && kind != TypeKind::Queue && kind != TypeKind::Stack) {
        throw ReflectionError(std::string("MakeCollectionType makes lists, hash sets, queues and stacks, not ") +
                              TypeKindName(kind));
    }
    const Type* type = detail::TryMakeCollectionType(*this, kind);
    if (!type) {
        throw ReflectionError(std::string("No ") + TypeKindName(kind) + " of " + data_.fullName +
                              " exists (collections of collections exist only where the program uses them)");
    }
    return type;
}

const Type* Type::MakeArrayType(int rank) const {
    if (rank < 1 || rank > 3) throw ReflectionError("Arrays have rank 1 to 3, not " + std::to_string(rank));
    const Type* type = detail::TryMakeCollectionType(*this, TypeKind::Array, rank);
    if (!type) {
        throw ReflectionError("No array of rank " + std::to_string(rank) + " of " + data_.fullName +
                              " exists (arrays of collections exist only where the program uses them)");
    }
    return type;
}

Value Type::CreateCollection(TypeKind kind) const { return MakeCollectionType(kind)->CreateInstance(); }

Value Type::CreateArray(std::span<const std::size_t> lengths) const {
    // Lengths {2, 3} give rank 2. An empty span gives rank 0, which MakeArrayType rejects, as it
    // does four or more lengths, so make receives one to three.
    const Type* array = MakeArrayType(static_cast<int>(lengths.size()));
    return TypeAccess::MakeValue(array, TypeAccess::Data(*array).collection->make(lengths));
}

// Types are compared by address, with no allowance for subclasses, because the operations read the
// payload as one exact C++ type. A typeless null is refused too. The operation name only feeds the
// messages.
const detail::CollectionOps& Type::CollectionOf(const Value& collection, const char* operation) const {
    if (!data_.collection) throw ReflectionError(std::string(operation) + ": " + data_.fullName + " is not a collection");
    if (collection.type() != this) {
        throw ReflectionError(std::string(operation) + " of " + data_.fullName + " given a value of type " +
                              collection.TypeName());
    }
    return *data_.collection;
}

// Never returns, so callers can use the function pointer straight after their null test.
void Type::Unsupported(const char* operation) const {
    throw ReflectionError(std::string(operation) + " is not supported by " + data_.fullName);
}

namespace {

// Applies the assignment conversions only: null fits a collection of references, but an integer
// does not fit one of enums. The caller's value is left as it was.
Value ConvertElement(const Type& collection, const Type* element, const Value& value) {
    Value converted;
    if (!value.TryConvertTo(element, converted)) {
        throw ReflectionError("Cannot store a value of type " + value.TypeName() + " in " + collection.fullName());
    }
    return converted;
}

// The index is unsigned, so one comparison is enough: count 3 accepts 0 to 2, and an empty
// collection rejects every index.
void CheckIndex(const Type& collection, std::size_t index, std::size_t count) {
    if (index >= count) {
        throw ReflectionError("Index " + std::to_string(index) + " is outside " + collection.fullName() + " of count " +
                              std::to_string(count));
    }
}

}  // namespace

// The count function, like clear further down, is called without a null test, so each
// CollectionOps table must supply both.
std::size_t Type::Count(const Value& collection) const { return CollectionOf(collection, "Count").count(collection.payload()); }

Value Type::ElementAt(const Value& collection, std::size_t index) const {
    const auto& ops = CollectionOf(collection, "ElementAt");
    if (!ops.at) Unsupported("ElementAt");
    CheckIndex(*this, index, ops.count(collection.payload()));
    return ops.at(collection.payload(), index);
}

void Type::SetElement(Value& collection, std::size_t index, const Value& element) const {
    const auto& ops = CollectionOf(collection, "SetElement");
    if (!ops.setAt) Unsupported("SetElement");
    std::any& payload = TypeAccess::Payload(collection);
    // The index check and the conversion both finish before setAt runs, so a failure in either
    // leaves the collection unchanged.
    CheckIndex(*this, index, ops.count(payload));
    ops.setAt(payload, index, ConvertElement(*this, data_.element, element));
}

void Type::Append(Value& collection, const Value& element) const {
    const auto& ops = CollectionOf(collection, "Append");
    if (!ops.append) Unsupported("Append");
    ops.append(TypeAccess::Payload(collection), ConvertElement(*this, data_.element, element));
}

void Type::Clear(Value& collection) const { CollectionOf(collection, "Clear").clear(TypeAccess::Payload(collection)); }

void Type::Resize(Value& collection, std::span<const std::size_t> lengths) const {
    const auto& ops = CollectionOf(collection, "Resize");
    if (!ops.resize) Unsupported("Resize");
    // The number of lengths must equal the rank: a rank 2 array takes {4, 5} but not {20}.
    if (lengths.size() != static_cast<std::size_t>(data_.rank)) {
        throw ReflectionError("Resize of " + data_.fullName + " needs " + std::to_string(data_.rank) + " lengths, got " +
                              std::to_string(lengths.size()));
    }
    ops.resize(TypeAccess::Payload(collection), lengths);
}

std::vector<std::size_t> Type::Lengths(const Value& collection) const {
    const auto& ops = CollectionOf(collection, "Lengths");
    if (!ops.lengths) return {ops.count(collection.payload())};
    return ops.lengths(collection.payload());
}

void Type::ForEachPair(const Value& dictionary, const detail::PairVisitor& visit) const {
    const auto& ops = CollectionOf(dictionary, "ForEachPair");
    if (!ops.forEachPair) Unsupported("ForEachPair");
    ops.forEachPair(dictionary.payload(), visit);
}

void Type::AddPair(Value& dictionary, const Value& key, const Value& value) const {
    const auto& ops = CollectionOf(dictionary, "AddPair");
    if (!ops.addPair) Unsupported("AddPair");
    // Tested before conversion, because null converts to any reference type and would otherwise
    // reach the dictionary as a key. Null values stay allowed where the value type is a reference.
    if (key.IsNull()) throw ReflectionError("A key of " + data_.fullName + " is null");
    Value convertedKey = ConvertElement(*this, data_.key, key);
    Value convertedValue = ConvertElement(*this, data_.element, value);
    // Both conversions are done by now, so a value of the wrong type cannot leave its key behind.
    if (!ops.addPair(TypeAccess::Payload(dictionary), convertedKey, convertedValue)) {
        throw ReflectionError("An item with the same key has already been added to " + data_.fullName);
    }
}

}  // namespace engine
