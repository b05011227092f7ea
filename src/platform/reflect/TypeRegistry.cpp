/*
 * Keeps the process-wide table of types and turns text names into them. RegisterType takes
 * ownership of a Type and indexes it by full name, by C++ type and, for dictionaries, by key and
 * value pair. Text lookups first start the built-in registration; Resolve then tries an exact
 * match, array suffixes and generic arguments in that order, recursing for inner names.
 * NameCollectionType writes the grammar that this parser reads, so the two must change together.
 * The tables are used without a lock, so registration must not overlap with other calls on another
 * thread.
 */
#include "platform/reflect/TypeRegistry.h"

#include <map>
#include <unordered_map>
#include <utility>

#include "platform/reflect/Reflect.h"

namespace engine {
namespace {

// Saved records name types by text from outside the program: bound what we parse.
constexpr std::size_t kMaxNameLength = 4096;
// The outermost name has depth 0 and only depths above 8 are refused, so eight layers of suffixes
// or arguments can be peeled off. This bounds the recursion through Resolve.
constexpr int kMaxNesting = 8;

struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// The vector owns the types and the maps hold plain pointers to them. Each Type has its own
// allocation, so those pointers stay valid while the vector grows.
struct RegistryState {
    std::vector<std::unique_ptr<Type>> types;
    std::unordered_map<std::string, const Type*, NameHash, std::equal_to<>> byFullName;
    std::unordered_map<std::type_index, const Type*> byCppType;
    std::map<std::pair<const Type*, const Type*>, const Type*> dictionaries;
};

// The local static is built on first use, so types can be registered during static initialisation
// in whatever order source files run.
RegistryState& State() {
    static RegistryState state;
    return state;
}

// Built-ins register on the first lookup; the flag (not a guarded static) keeps a lookup made
// while they register from re-entering.
void EnsureBuiltins() {
    static bool started = false;
    if (started) return;
    started = true;
    detail::RegisterBuiltinTypes();
}

const Type* Exact(std::string_view fullName) {
    const auto& byName = State().byFullName;
    auto it = byName.find(fullName);
    return it == byName.end() ? nullptr : it->second;
}

// Brackets, commas and spaces are excluded because the name parser gives them meaning; a declared
// name containing them could be mistaken for a collection or an assembly part.
bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '`';
}

// Splits "Name, Assembly" at the first comma outside brackets. Nothing for the assembly when
// there is no comma.
std::pair<std::string_view, std::string_view> SplitAssembly(std::string_view text) {
    int depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '[') ++depth;
        if (c == ']') --depth;
        // In "System.Int32[,], mscorlib" the comma at index 13 is at depth 1 and is passed over;
        // the cut falls at index 15. Later commas stay in the assembly part.
        if (c == ',' && depth == 0) {
            std::string_view assembly = text.substr(i + 1);
            while (!assembly.empty() && assembly.front() == ' ') assembly.remove_prefix(1);
            return {text.substr(0, i), assembly};
        }
    }
    return {text, {}};
}

const Type* Resolve(std::string_view text, int depth);

// One generic argument: "ArgFullName, Assembly..." (the assembly may be left out).
const Type* ResolveArgument(std::string_view text, int depth) {
    auto [name, assembly] = SplitAssembly(text);
    const Type* type = Resolve(name, depth + 1);
    if (type && !assembly.empty() && assembly != type->assemblyName()) return nullptr;
    return type;
}

// Matches against the names from FindEngineType, the same source NameCollectionType uses. Arity 0
// means no match, and the kind returned with it has no meaning.
TypeKind GenericKindOf(std::string_view definition, std::size_t& arity) {
    static const std::pair<const char*, TypeKind> kDefinitions[] = {
        {"std::vector", TypeKind::List}, {"Dictionary", TypeKind::Dictionary}, {"HashSet", TypeKind::HashSet},
        {"std::deque", TypeKind::Queue}, {"Stack", TypeKind::Stack},
    };
    for (const auto& [key, kind] : kDefinitions) {
        if (detail::FindEngineType(key).fullName == definition) {
            arity = kind == TypeKind::Dictionary ? 2 : 1;
            return kind;
        }
    }
    arity = 0;
    return TypeKind::Struct;
}

// "Definition`N[[Arg, Assembly],[Arg, Assembly]]" over known arguments.
const Type* ResolveGeneric(std::string_view text, int depth) {
    std::size_t tick = text.find('`');
    // Without a backtick, tick is npos and this search gives npos as well, so both can be tested
    // together afterwards.
    std::size_t open = text.find('[', tick);
    if (tick == std::string_view::npos || open == std::string_view::npos) return nullptr;
    std::size_t arity = 0;
    TypeKind kind = GenericKindOf(text.substr(0, open), arity);
    if (arity == 0) return nullptr;

    std::vector<const Type*> arguments;
    std::size_t i = open + 1;
    while (true) {
        if (i >= text.size() || text[i] != '[') return nullptr;
        std::size_t start = i + 1;
        int level = 1;
        // Stops one past the bracket closing this argument, keeping nested brackets inside it. For
        // a list part "[[A]]" with open at 0, start is 2 and i ends at 4, so the argument is
        // substr(2, 1), "A", and text[4] is the final bracket.
        for (++i; i < text.size() && level > 0; ++i) {
            if (text[i] == '[') ++level;
            if (text[i] == ']') --level;
        }
        if (level != 0) return nullptr;
        const Type* argument = ResolveArgument(text.substr(start, i - 1 - start), depth);
        if (!argument) return nullptr;
        arguments.push_back(argument);
        if (i < text.size() && text[i] == ',') {
            ++i;
            continue;
        }
        // The list must close exactly at the end of the text. The length is compared first, so
        // text[i] is not read past the end.
        if (i + 1 != text.size() || text[i] != ']') return nullptr;
        break;
    }
    if (arguments.size() != arity) return nullptr;
    if (kind == TypeKind::Dictionary) {
        auto& dictionaries = State().dictionaries;
        // Only registered pairs are found; a missing dictionary is not created, whereas the other
        // kinds go through the element type's makers.
        auto it = dictionaries.find({arguments[0], arguments[1]});
        return it == dictionaries.end() ? nullptr : it->second;
    }
    return detail::TryMakeCollectionType(*arguments[0], kind);
}

const Type* Resolve(std::string_view text, int depth) {
    if (depth > kMaxNesting || text.empty()) return nullptr;
    if (const Type* type = Exact(text)) return type;
    static const std::pair<std::string_view, int> kArraySuffixes[] = {{"[]", 1}, {"[,]", 2}, {"[,,]", 3}};
    for (const auto& [suffix, rank] : kArraySuffixes) {
        // The last suffix is the outermost: "System.Int32[][,]" is a rank 2 array of
        // "System.Int32[]". The size test refuses a suffix with no element name.
        if (text.size() > suffix.size() && text.ends_with(suffix)) {
            const Type* element = Resolve(text.substr(0, text.size() - suffix.size()), depth + 1);
            return element ? detail::TryMakeCollectionType(*element, TypeKind::Array, rank) : nullptr;
        }
    }
    return ResolveGeneric(text, depth);
}

}  // namespace

const Type* TypeRegistry::FindByFullName(std::string_view fullName) {
    EnsureBuiltins();
    if (fullName.size() > kMaxNameLength) return nullptr;
    return Resolve(fullName, 0);
}

const Type* TypeRegistry::FindByAssemblyQualifiedName(std::string_view name) {
    auto [fullName, assembly] = SplitAssembly(name);
    const Type* type = FindByFullName(fullName);
    // A missing assembly arrives here as empty text and must still equal the type's own, unlike in
    // generic arguments, where it may be left out.
    return type && type->assemblyName() == assembly ? type : nullptr;
}

const Type* TypeRegistry::FindByName(std::string_view name) {
    EnsureBuiltins();
    std::vector<const Type*> found;
    for (const auto& type : State().types) {
        // Short names are not unique: every list type is called "List`1", so two registered lists
        // make that name ambiguous.
        if (type->name() == name) found.push_back(type.get());
    }
    if (found.size() <= 1) return found.empty() ? nullptr : found.front();
    std::string message = "The short name '" + std::string(name) + "' is ambiguous:";
    for (const Type* type : found) message += " " + type->fullName();
    throw ReflectionError(message);
}

// Unlike the text lookups, this does not start the built-in registration; a type not registered
// yet gives null.
const Type* TypeRegistry::FindByCppType(std::type_index type) {
    const auto& byCppType = State().byCppType;
    auto it = byCppType.find(type);
    return it == byCppType.end() ? nullptr : it->second;
}

std::vector<const Type*> TypeRegistry::All() {
    EnsureBuiltins();
    std::vector<const Type*> all;
    all.reserve(State().types.size());
    for (const auto& type : State().types) all.push_back(type.get());
    return all;
}

const Type* TypeRegistry::DictionaryType(const Type* key, const Type* value) {
    if (!key || !value) throw ReflectionError("A dictionary type needs a key type and a value type");
    auto& dictionaries = State().dictionaries;
    auto it = dictionaries.find({key, value});
    if (it == dictionaries.end()) {
        throw ReflectionError("No dictionary from " + key->fullName() + " to " + value->fullName() +
                              " is registered: only dictionaries that the program uses exist");
    }
    return it->second;
}

Value TypeRegistry::CreateDictionary(const Type* key, const Type* value) { return DictionaryType(key, value)->CreateInstance(); }

const Type* TypeRegistry::ObjectType() { return TypeOf<Value>(); }

const Type* TypeRegistry::EnumType() { return TypeOf<EnumBase>(); }

namespace detail {

Type* RegisterType(std::unique_ptr<Type> type) {
    auto& state = State();
    const std::string& fullName = type->fullName();
    // Both duplicate checks precede the first insertion, so a rejected type leaves the tables
    // unchanged.
    if (state.byFullName.contains(fullName)) {
        throw ReflectionError("The type name '" + fullName + "' is registered twice");
    }
    if (state.byCppType.contains(type->cppType())) {
        throw ReflectionError("The C++ type of '" + fullName + "' is already registered as '" +
                              state.byCppType.at(type->cppType())->fullName() + "'");
    }
    Type* raw = type.get();
    state.types.push_back(std::move(type));
    state.byFullName.emplace(fullName, raw);
    state.byCppType.emplace(raw->cppType(), raw);
    // The names, C++ type, key and value must be final before registration, since later changes
    // would not reach these indexes.
    if (raw->kind() == TypeKind::Dictionary) state.dictionaries.emplace(std::pair{raw->keyType(), raw->valueType()}, raw);
    return raw;
}

void NameCollectionType(TypeData& data) {
    if (data.kind == TypeKind::Array) {
        static const char* const kSuffixes[] = {"[]", "[,]", "[,,]"};
        const char* suffix = kSuffixes[data.rank - 1];
        data.fullName = data.element->fullName() + suffix;
        data.name = data.element->name() + suffix;
        data.namespaceName = data.element->namespaceName();
        data.assemblyName = data.element->assemblyName();
        return;
    }
    const char* key = "std::vector";
    switch (data.kind) {
        case TypeKind::Dictionary: key = "Dictionary"; break;
        case TypeKind::HashSet: key = "HashSet"; break;
        case TypeKind::Queue: key = "std::deque"; break;
        case TypeKind::Stack: key = "Stack"; break;
        default: break;
    }
    EngineTypeName definition = FindEngineType(key);
    std::string arguments;
    for (const Type* argument : data.kind == TypeKind::Dictionary ? std::vector{data.key, data.element}
                                                                 : std::vector{data.element}) {
        // The comma has no space after it because ResolveGeneric expects '[' right there. A
        // dictionary yields "[[key],[value]]" and a list "[[element]]", each argument carrying its
        // assembly.
        if (!arguments.empty()) arguments += ',';
        arguments += "[" + argument->assemblyQualifiedName() + "]";
    }
    data.fullName = std::string(definition.fullName) + "[" + arguments + "]";
    std::size_t dot = definition.fullName.rfind('.');
    data.name = definition.fullName.substr(dot + 1);
    data.namespaceName = definition.fullName.substr(0, dot);
    data.assemblyName = definition.assembly;
}

void SplitDeclaredName(TypeData& data) {
    const std::string& fullName = data.fullName;
    auto fail = [&](const char* why) {
        throw ReflectionError("Bad type name '" + fullName + "': " + why);
    };
    if (fullName.empty()) fail("empty");
    bool nested = false;
    std::size_t segmentStart = 0;
    // Runs one step past the end with '\0' as a closing separator, so the last part is checked
    // too: "Game." reaches i = 5 with segmentStart = 5 and fails as empty.
    for (std::size_t i = 0; i <= fullName.size(); ++i) {
        char c = i < fullName.size() ? fullName[i] : '\0';
        if (c == '.' || c == '+' || c == '\0') {
            if (i == segmentStart) fail("empty part");
            if (c == '.' && nested) fail("a dot after a nested type");
            if (c == '+') nested = true;
            segmentStart = i + 1;
        } else if (!IsNameChar(c)) {
            fail("only letters, digits, '_', '`', '.' and '+' are allowed");
        }
    }
    std::size_t plus = fullName.find('+');
    // Only the text before the first '+' can hold the namespace: "Game.Outer+Inner" gives
    // namespace "Game" and name "Inner". With no '+', plus is npos and head is the whole name.
    std::string_view head = std::string_view(fullName).substr(0, plus);
    std::size_t dot = head.rfind('.');
    data.namespaceName = dot == std::string_view::npos ? std::string() : std::string(head.substr(0, dot));
    std::size_t last = fullName.find_last_of(".+");
    data.name = last == std::string::npos ? fullName : fullName.substr(last + 1);
}

// Null means the element type has no such maker, the rank is outside 1 to 3, or the kind is not
// handled, as with dictionaries, which need two types. Name parsing passes the null on, while
// MakeCollectionType and MakeArrayType turn it into an exception.
const Type* TryMakeCollectionType(const Type& element, TypeKind kind, int rank) {
    const CollectionMakers& makers = TypeAccess::Data(element).makers;
    const Type* (*maker)() = nullptr;
    switch (kind) {
        case TypeKind::List: maker = makers.list; break;
        case TypeKind::HashSet: maker = makers.hashSet; break;
        case TypeKind::Queue: maker = makers.queue; break;
        case TypeKind::Stack: maker = makers.stack; break;
        case TypeKind::Array:
            if (rank >= 1 && rank <= 3) maker = makers.array[rank - 1];
            break;
        default: break;
    }
    return maker ? maker() : nullptr;
}

}  // namespace detail

}  // namespace engine
