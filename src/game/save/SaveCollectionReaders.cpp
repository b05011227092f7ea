/*
 * Builds arrays, collections and dictionaries whose element types are known only at run time,
 * through handlers and the reflected Type they name. Each read checks its handlers, passes an
 * enciphered entry to a decrypting reader that runs the same method, and settles whether the
 * container can be built before it consumes any of the body. A type that cannot form the container
 * is logged and gives an empty Value; malformed data is reported through Fail.
 */
#include "game/save/SaveCollectionReaders.h"

#include <algorithm>
#include <span>

#include "game/Platform.h"

namespace longhaul {

Value SaveReader::ReadArray(const SaveTypeHandler* elementHandler) {
    if (!elementHandler) return {};
    if (entryCipher_) return OpenDecryptedReader()->ReadArray(elementHandler);
    const Type* element = elementHandler->type();
    if (!element || !element->CanMakeCollections()) {
        Debug::LogError("Cannot build an array of " + elementHandler->typeName() + " from save data");
        return {};
    }
    const int32_t rank = ReadInt32();
    if (rank < 1 || rank > 3) Fail("an array of rank " + std::to_string(rank));
    std::vector<std::size_t> lengths;
    uint64_t total = 1;
    for (int32_t d = 0; d < rank; ++d) {
        const int32_t upperBound = ReadInt32();
        // Dimensions are stored as upper bounds, one below the length: 4 means five elements and
        // -1 an empty dimension.
        if (upperBound < -1) Fail("an array dimension with upper bound " + std::to_string(upperBound));
        lengths.push_back(static_cast<std::size_t>(upperBound + 1));
    }
    // Must precede CreateArray, so that damaged lengths are refused before memory is requested for
    // them.
    total = CheckArrayTotal(lengths, elementHandler->MinimumBodySize());
    Value array = element->CreateArray(std::span<const std::size_t>(lengths));
    for (uint64_t n = 0; n < total; ++n) array.type()->SetElement(array, n, elementHandler->Read(*this));
    return array;
}

Value SaveReader::ReadCollection(engine::TypeKind kind, const SaveTypeHandler* elementHandler) {
    if (!elementHandler) return {};
    if (entryCipher_) return OpenDecryptedReader()->ReadCollection(kind, elementHandler);
    const Type* element = elementHandler->type();
    if (!element || !element->CanMakeCollections()) {
        Debug::LogError("Cannot build a collection of " + elementHandler->typeName() + " from save data");
        return {};
    }
    Value collection = element->CreateCollection(kind);
    Skip(1);
    const int32_t count = ReadCount(elementHandler->MinimumBodySize());
    for (int32_t i = 0; i < count; ++i) collection.type()->Append(collection, elementHandler->Read(*this));
    return collection;
}

Value SaveReader::ReadDictionary(const SaveTypeHandler* keyHandler, const SaveTypeHandler* valueHandler) {
    if (!keyHandler || !valueHandler) return {};
    if (entryCipher_) return OpenDecryptedReader()->ReadDictionary(keyHandler, valueHandler);
    const Type* keyType = keyHandler->type();
    const Type* valueType = valueHandler->type();
    Value dictionary;
    try {
        if (keyType && valueType) dictionary = engine::TypeRegistry::CreateDictionary(keyType, valueType);
    } catch (const engine::ReflectionError&) {
    }
    // No type means that a handler had none or that CreateDictionary threw; both end in the same
    // log line.
    if (!dictionary.type()) {
        Debug::LogError("Cannot build a dictionary from " + keyHandler->typeName() + " to " + valueHandler->typeName() +
                        " from save data");
        return {};
    }
    Skip(2);
    const int32_t count = ReadCount(keyHandler->MinimumBodySize() + valueHandler->MinimumBodySize());
    for (int32_t i = 0; i < count; ++i) {
        Value key = keyHandler->Read(*this);
        Value value = valueHandler->Read(*this);
        // The reflection error becomes a format failure, so callers see damaged data rather than a
        // reflection problem.
        try {
            dictionary.type()->AddPair(dictionary, key, value);
        } catch (const engine::ReflectionError&) {
            Fail("a dictionary key stored twice");
        }
    }
    return dictionary;
}

void SaveReader::LogRankMismatch(std::string_view tag, int32_t storedRank, int requestedRank) const {
    Debug::LogError("The entry '" + std::string(tag) + "' holds an array of rank " + std::to_string(storedRank) +
                    ", read as rank " + std::to_string(requestedRank));
}

// Returns the product of the lengths. A minimum size of 0 counts as 1, so the total is bounded by
// the bytes left even then.
uint64_t SaveReader::CheckArrayTotal(std::span<const std::size_t> lengths, std::size_t minimumSize) const {
    // An empty dimension makes the whole array empty, whatever the others say.
    for (std::size_t length : lengths) {
        if (length == 0) return 0;
    }
    // The elements must fit in the bytes left; checked without overflowing.
    const uint64_t room = static_cast<uint64_t>(BytesLeft()) / std::max<std::size_t>(minimumSize, 1);
    uint64_t total = 1;
    for (std::size_t length : lengths) {
        // Dividing instead of multiplying keeps the test free of overflow. With room 10 and
        // lengths 3 and 4, 1 <= 10 / 3 passes and total becomes 3; then 3 > 10 / 4 = 2 fails, as
        // 12 elements would not fit. The first loop has ruled out a zero length.
        if (total > room / length) Fail("an array larger than the bytes left in its entry");
        total *= length;
    }
    return total;
}

}  // namespace longhaul
