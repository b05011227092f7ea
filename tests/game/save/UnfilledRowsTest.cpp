// Built-in rows whose component types this build lacks keep their key bytes: a stored entry that
// names one is reported by the type's name, not as an unknown key byte.
#include <gtest/gtest.h>

#include "SaveTestUtil.h"
#include "game/save/SaveFormatException.h"
#include "game/save/SaveReader.h"
#include "game/save/SaveTypeRegistry.h"

namespace longhaul::test {
namespace {

class UnfilledRowsTest : public SaveTest {};

TEST_F(UnfilledRowsTest, AStoredEntryNamingAnUnfilledRowsKeyByteIsReportedByTheTypesName) {
    struct Case {
        uint8_t key;
        SaveHandlerSlot slot;  // the first row carrying the key
        const char* typeName;
    };
    const Case cases[] = {
        {21, SaveHandlerSlot::PolygonCollider2D, "UnityEngine.PolygonCollider2D"},
        {22, SaveHandlerSlot::BoxCollider, "UnityEngine.BoxCollider"},
        {23, SaveHandlerSlot::CapsuleCollider, "UnityEngine.CapsuleCollider"},
        {24, SaveHandlerSlot::MeshCollider, "UnityEngine.MeshCollider"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typeName);
        // Whatever this build provides, the row is unfilled for this case (key 21 is shared).
        SaveHandlerFactory kept = SaveTypeRegistry::Provide(c.slot, {});
        SaveHandlerFactory keptSphere = SaveTypeRegistry::Provide(SaveHandlerSlot::SphereCollider, {});
        SaveTypeRegistry::Init();

        Bytes entry = Hex("7E 01 6B 06 00 00 00 00 2A 00 00 00 7B");
        entry[7] = c.key;
        std::string message;
        try {
            SaveReader reader(entry, Memory());
            reader.NextTag();
            reader.ReadObject();
        } catch (const SaveFormatException& e) {
            message = e.what();
        }
        EXPECT_NE(message.find("type not available in this build"), std::string::npos) << message;
        EXPECT_NE(message.find(c.typeName), std::string::npos) << message;

        SaveTypeRegistry::Provide(c.slot, std::move(kept));
        SaveTypeRegistry::Provide(SaveHandlerSlot::SphereCollider, std::move(keptSphere));
        SaveTypeRegistry::Init();
    }
}

TEST_F(UnfilledRowsTest, AKeyByteThatNoRowCarriesStaysAnUnknownKey) {
    EXPECT_EQ(SaveTypeRegistry::UnavailableTypeName(35), "");
    EXPECT_EQ(SaveTypeRegistry::UnavailableTypeName(SaveTypeHandler::kNoKey), "");
    SaveReader reader(Hex("7E 01 6B 06 00 00 00 23 2A 00 00 00 7B"), Memory());
    std::string message;
    try {
        reader.NextTag();
        reader.ReadObject();
    } catch (const SaveFormatException& e) {
        message = e.what();
    }
    EXPECT_NE(message.find("names no save type"), std::string::npos) << message;
}

}  // namespace
}  // namespace longhaul::test
