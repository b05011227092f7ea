// The block and XOR ciphers, and enciphered entries.
#include <gtest/gtest.h>

#include "SaveTestUtil.h"
#include "game/save/SaveCipher.h"
#include "game/save/SaveTypeTable.h"

namespace longhaul::test {
namespace {

// GoogleTest does not allow TEST and TEST_F in one suite, so the tests that need this fixture use
// the suite SaveCipherTest and the pure cipher tests use SaveCipher.
class SaveCipherTest : public SaveTest {};

Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }

TEST(SaveCipher, BlockCipherMatchesAnIndependentPbkdf2AndAesComputation) {
    // PBKDF2-HMAC-SHA1 (50 iterations, the built-in salt) and AES-128-CBC computed apart from
    // this code.
    const SaveCipher cipher("correct horse", 0);
    const Bytes golden = Hex("2D 78 AC AF 75 AF 18 1D 35 C4 44 4A 9C 2A E9 F5 53 8A E3 E6 72 F5 82 C1 8A 9A 4A FD F9 75 CB 4B");
    // The 23 bytes of text are padded to two 16-byte blocks, hence 32 golden bytes; checking both
    // directions against them catches an error that a round trip would cancel out.
    EXPECT_EQ(ToHex(cipher.EncryptBytes(Text("Longhaul cargo manifest")).value()), ToHex(golden));
    EXPECT_EQ(cipher.DecryptBytes(golden).value(), Text("Longhaul cargo manifest"));
    // Empty input still gives one block, made of padding alone.
    EXPECT_EQ(ToHex(cipher.EncryptBytes({}).value()), "69 B4 77 5D F5 FF 8E 3C 75 0B C8 E6 73 B8 AE DD");
}

TEST(SaveCipher, CipherTextIsAlwaysWholeBlocksWithPadding) {
    const SaveCipher cipher("pw", 0);
    // Padding adds 1 to 16 bytes: 15 + 1 = 16, but a full 16 needs another whole block, 32 in
    // total, so that padding can be told from data.
    for (auto [plain, expected] : {std::pair<std::size_t, std::size_t>{0, 16}, {1, 16}, {15, 16}, {16, 32}, {17, 32}}) {
        const Bytes bytes(plain, 0xAA);
        const Bytes sealed = cipher.EncryptBytes(bytes).value();
        EXPECT_EQ(sealed.size(), expected) << plain;
        EXPECT_EQ(cipher.DecryptBytes(sealed).value(), bytes) << plain;
    }
}

TEST(SaveCipher, KeySizesSelectTheKeyLength) {
    const Bytes plain = Text("truck");
    Bytes previous;
    for (int keySize : {0, 1, 2}) {
        const SaveCipher cipher("pw", keySize);
        const Bytes sealed = cipher.EncryptBytes(plain).value();
        // Password and text stay the same, so a changed result comes from the key size; the first
        // pass compares with an empty vector.
        EXPECT_NE(sealed, previous);
        EXPECT_EQ(cipher.DecryptBytes(sealed).value(), plain);
        previous = sealed;
    }
    // An unknown key size is reported by an empty optional, not by an exception as damaged input
    // is.
    for (int keySize : {-1, 3}) {
        const SaveCipher cipher("pw", keySize);
        EXPECT_FALSE(cipher.EncryptBytes(plain).has_value());
        EXPECT_FALSE(cipher.DecryptBytes(plain).has_value());
    }
}

TEST(SaveCipher, AWrongPasswordOrDamagedBytesFailOrGiveOtherBytes) {
    const Bytes plain = Text("a delivery of 24 pallets");
    const Bytes sealed = SaveCipher("right", 0).EncryptBytes(plain).value();
    int failures = 0;
    for (int i = 0; i < 64; ++i) {
        try {
            const auto opened = SaveCipher("wrong" + std::to_string(i), 0).DecryptBytes(sealed);
            // Bytes deciphered with a wrong key can look well formed by chance, so a password that
            // yields other text is accepted here; at least 49 of the 64 must throw.
            EXPECT_NE(opened.value(), plain);
        } catch (const SaveCipherException&) {
            ++failures;
        }
    }
    EXPECT_GT(failures, 48);
    // The 24-byte text seals to 32 bytes, so the sizes tried are 0, 15 and 31: nothing, less than
    // a block, and one byte short of two.
    for (const Bytes& damaged : {Bytes{}, Bytes(sealed.begin(), sealed.begin() + 15), Bytes(sealed.begin(), sealed.end() - 1)}) {
        EXPECT_THROW(SaveCipher("right", 0).DecryptBytes(damaged), SaveCipherException) << damaged.size();
    }
}

TEST(SaveCipher, TextIsEncipheredAsUtf16AndBase64) {
    const SaveCipher cipher("pw", 0);
    const std::string text = "d\xC3\xA9p\xC3\xB4t \xE2\x82\xAC";
    const std::string sealed = cipher.EncryptString(text).value();
    // 7 UTF-16 code units are 14 bytes, one block: 16 bytes as 24 Base64 characters.
    EXPECT_EQ(sealed.size(), 24u);
    EXPECT_EQ(cipher.DecryptString(sealed).value(), text);
    // Asterisks are outside the Base64 alphabet; that failure too surfaces as SaveCipherException.
    EXPECT_THROW(cipher.DecryptString("***"), SaveCipherException);
}

TEST(SaveCipher, XorIsItsOwnInverse) {
    const Bytes original = Text("fuel 80 litres");
    Bytes data = original;
    SaveCipher::XorWithPassword(data, "A");
    for (std::size_t i = 0; i < data.size(); ++i) {
        // The key is the password in UTF-16LE, repeated: "A" is 41 00, so even positions are XORed
        // with 0x41 and odd ones stay as they were.
        EXPECT_EQ(data[i], i % 2 == 0 ? original[i] ^ 0x41 : original[i]) << i;
    }
    SaveCipher::XorWithPassword(data, "A");
    EXPECT_EQ(data, original);

    // Zero bytes come out as the repeated key itself.
    Bytes wide = Bytes(4, 0);
    SaveCipher::XorWithPassword(wide, "\xE2\x82\xAC");  // U+20AC: key bytes AC 20
    EXPECT_EQ(ToHex(wide), "AC 20 AC 20");
    EXPECT_THROW(SaveCipher::XorWithPassword(data, ""), SaveCipherException);
}

TEST_F(SaveCipherTest, AnEncipheredValueHasTheMarkerThenTheCipherBlock) {
    struct Case {
        const char* identifier;
        uint8_t marker;
        std::size_t blockSize;
    };
    for (const Case& c : {Case{"e.sav?encrypt=true&password=pw", 0x7F, 16}, Case{"e.sav?encrypt=true&cipher=xor&pw=pw", 0x79, 4}}) {
        SCOPED_TRACE(c.identifier);
        SaveSettings settings = SaveSettings::FromIdentifier(c.identifier);
        settings.location = SaveLocation::Memory;
        SaveWriter writer(settings);
        writer.Write(int32_t{5}, "a");
        const Bytes bytes = MemoryBytes(writer);
        // Seven bytes precede the marker (3 + 4), five follow it, then a 4-byte length and the
        // cipher block before the closing 0x7B. The block cipher pads the 4-byte int to 16, 34
        // bytes in total; XOR keeps it at 4, 22 in total.
        ASSERT_EQ(bytes.size(), 3 + 4 + 1 + 5 + 4 + c.blockSize + 1);
        EXPECT_EQ(bytes[7], c.marker);
        EXPECT_EQ(ToHex(Bytes(bytes.begin() + 8, bytes.begin() + 13)), "FF 56 08 A8 E2");
        EXPECT_EQ(bytes[13], c.blockSize);
        EXPECT_EQ(bytes.back(), 0x7B);

        // A reader without the cipher switched on deciphers because the entry says so.
        SaveSettings plain = Memory();
        plain.password = "pw";
        SaveReader reader(bytes, plain);
        EXPECT_EQ(reader.Read<int32_t>("a"), 5);
    }
}

TEST_F(SaveCipherTest, EachEntryIsReadWithItsOwnCipher) {
    SaveSettings xorSettings = SaveSettings::FromIdentifier("m?encrypt=true&cipher=xor&password=pw");
    xorSettings.location = SaveLocation::Memory;
    SaveWriter enciphered(xorSettings);
    enciphered.Write(std::string("secret load"), "x");
    SaveWriter plain(Memory());
    plain.Write(std::string("open load"), "p");
    const Bytes stream = Concat({MemoryBytes(enciphered), MemoryBytes(plain)});

    // The reader's own settings ask for the block cipher; the entry's marker decides.
    SaveSettings settings = Memory();
    settings.password = "pw";
    settings.encryptionType = 0;
    SaveReader reader(stream, settings);
    EXPECT_EQ(reader.Read<std::string>("x"), "secret load");
    EXPECT_EQ(reader.Read<std::string>("p"), "open load");
    // Going back to x after p shows that the cipher used for one entry does not carry over to the
    // next.
    EXPECT_EQ(reader.Read<std::string>("x"), "secret load");
    auto all = reader.ReadAll();
    EXPECT_EQ(all.at("x").Get<std::string>(), "secret load");
    EXPECT_EQ(all.at("p").Get<std::string>(), "open load");
}

TEST_F(SaveCipherTest, EncryptionWithoutAPasswordIsRefusedAndWritesNothing) {
    WriteFile("p.sav", Fixture("acd.bin"));
    {
        // The inner scope destroys the writer before the file is compared, so a write at
        // destruction would be noticed.
        SaveWriter writer(SaveSettings::FromIdentifier("p.sav?encrypt=true"));
        EXPECT_THROW(writer.Write(int32_t{1}, "a"), SaveCipherException);
        EXPECT_TRUE(MemoryBytes(writer).empty());
        EXPECT_TRUE(writer.writtenTags().empty());
    }
    EXPECT_EQ(FileBytes("p.sav"), Fixture("acd.bin"));
}

TEST_F(SaveCipherTest, WithoutAConfiguredPasswordTheBuiltInOneReadsStoredValues) {
    SaveSettings settings = SaveSettings::FromIdentifier("m?encrypt=true");
    settings.location = SaveLocation::Memory;
    // Writing without a password is refused, as the test above shows, so the built-in one is set
    // explicitly here; the reader is given none and must fall back to it.
    settings.password = std::string(SaveCipher::kBuiltInPassword);
    SaveWriter writer(settings);
    writer.Write(engine::Array<int32_t>{3, 4}, "v");
    SaveReader reader(MemoryBytes(writer), Memory());
    EXPECT_EQ(reader.ReadArray<int32_t>("v"), (engine::Array<int32_t>{3, 4}));
}

TEST_F(SaveCipherTest, AWrongPasswordNeverGivesTheValueAndNeverReachesTheLog) {
    SaveSettings settings = SaveSettings::FromIdentifier("m?encrypt=true&password=s3cret-pw");
    settings.location = SaveLocation::Memory;
    SaveWriter writer(settings);
    writer.Write(std::string("manifest"), "s");
    const Bytes bytes = MemoryBytes(writer);
    // One candidate is a prefix of the right password and one differs in case alone, so near
    // misses are covered too.
    for (const char* password : {"", "s3cret", "S3cret-pw", "other"}) {
        SCOPED_TRACE(password);
        SaveSettings wrong = Memory();
        wrong.password = password;
        SaveReader reader(bytes, wrong);
        try {
            // A wrong password may throw or give other text; both pass, but an exception's message
            // must not quote the password.
            EXPECT_NE(reader.Read<std::string>("s"), "manifest");
        } catch (const SaveException& error) {
            EXPECT_EQ(std::string(error.what()).find("s3cret"), std::string::npos);
        }
    }
    EXPECT_EQ(CountLog(engine::LogType::Error, "s3cret"), 0);
}

}  // namespace
}  // namespace longhaul::test
