/*
 * Enciphers and deciphers save values with AES in CBC mode, or XORs them with a password. Both
 * block directions meet in Run, which derives key and IV afresh from the stored password and salt,
 * so a changed setting takes effect with the next call. The string methods wrap the byte methods:
 * text to UTF-16LE to cipher bytes to Base64, and back. An unsupported key size comes back as an
 * empty optional, while failures of the cipher itself throw.
 */
#include "game/save/SaveCipher.h"

#include <openssl/evp.h>

#include <memory>

#include "game/save/SaveEncoding.h"
#include "game/save/SaveFormatException.h"

namespace longhaul {
namespace {

struct ContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

const EVP_CIPHER* CipherFor(int keySize) {
    switch (keySize) {
        case 0:
            return EVP_aes_128_cbc();
        case 1:
            return EVP_aes_192_cbc();
        case 2:
            return EVP_aes_256_cbc();
        default:
            return nullptr;
    }
}

// Wipes key material when it goes out of scope.
struct KeyBytes {
    std::vector<uint8_t> bytes;
    // Runs on the throwing paths of Run too. The vector must keep its first size, since a
    // reallocation would free the old storage unwiped.
    ~KeyBytes() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

}  // namespace

SaveCipher::SaveCipher(std::string password, int keySize)
    : SaveCipher(std::move(password), keySize, std::vector<uint8_t>(kBuiltInSalt.begin(), kBuiltInSalt.end())) {}

// keySize is not checked here; Run reports a bad one.
SaveCipher::SaveCipher(std::string password, int keySize, std::vector<uint8_t> salt)
    : password_(std::move(password)), keySize_(keySize), salt_(std::move(salt)) {}

std::optional<std::vector<uint8_t>> SaveCipher::EncryptBytes(std::span<const uint8_t> bytes) const {
    return Run(bytes, true);
}

std::optional<std::vector<uint8_t>> SaveCipher::DecryptBytes(std::span<const uint8_t> bytes) const {
    return Run(bytes, false);
}

std::optional<std::vector<uint8_t>> SaveCipher::Run(std::span<const uint8_t> bytes, bool encrypt) const {
    const EVP_CIPHER* cipher = CipherFor(keySize_);
    if (!cipher) return std::nullopt;
    const int keyLength = EVP_CIPHER_get_key_length(cipher);
    constexpr int kIvLength = 16;

    // One derivation fills key and IV together. With keySize 2 that is 32 + 16 = 48 bytes: the key
    // is bytes 0 to 31 and the IV bytes 32 to 47.
    KeyBytes derived{std::vector<uint8_t>(static_cast<std::size_t>(keyLength + kIvLength))};
    if (PKCS5_PBKDF2_HMAC_SHA1(password_.data(), static_cast<int>(password_.size()), salt_.data(),
                               static_cast<int>(salt_.size()), kIterations, static_cast<int>(derived.bytes.size()),
                               derived.bytes.data()) != 1) {
        throw SaveCipherException("The cipher key could not be derived");
    }

    std::unique_ptr<EVP_CIPHER_CTX, ContextDeleter> context(EVP_CIPHER_CTX_new());
    if (!context) throw SaveCipherException("The cipher could not be set up");
    const uint8_t* key = derived.bytes.data();
    const uint8_t* iv = key + keyLength;
    if (EVP_CipherInit_ex(context.get(), cipher, nullptr, key, iv, encrypt ? 1 : 0) != 1) {
        throw SaveCipherException("The cipher could not be set up");
    }

    // Padding adds at most one block: 16 bytes in give 32 out, which fills this buffer exactly,
    // and 20 in give 32 of 36. The resize at the end trims the rest.
    std::vector<uint8_t> out(bytes.size() + kIvLength);
    int written = 0;
    int total = 0;
    if (EVP_CipherUpdate(context.get(), out.data(), &written, bytes.data(), static_cast<int>(bytes.size())) != 1) {
        throw SaveCipherException(encrypt ? "The bytes could not be enciphered" : "The bytes could not be deciphered");
    }
    total = written;
    // The update holds back the last block when deciphering, and this call checks its padding, so
    // a wrong password normally shows up here. It overwrites written, hence the separate total.
    if (EVP_CipherFinal_ex(context.get(), out.data() + total, &written) != 1) {
        throw SaveCipherException(encrypt ? "The bytes could not be enciphered"
                                          : "The enciphered bytes do not decipher: wrong password or damaged data");
    }
    total += written;
    out.resize(static_cast<std::size_t>(total));
    return out;
}

std::optional<std::string> SaveCipher::EncryptString(std::string_view text) const {
    auto cipherBytes = EncryptBytes(SaveEncoding::Utf16LEBytes(text));
    if (!cipherBytes) return std::nullopt;
    return SaveEncoding::ToBase64(*cipherBytes);
}

std::optional<std::string> SaveCipher::DecryptString(std::string_view base64) const {
    auto cipherBytes = SaveEncoding::FromBase64(base64);
    if (!cipherBytes) throw SaveCipherException("The enciphered text is not Base64");
    auto bytes = DecryptBytes(*cipherBytes);
    if (!bytes) return std::nullopt;
    if (bytes->size() % 2 != 0) throw SaveCipherException("The deciphered bytes are not UTF-16 text");
    std::u16string units(bytes->size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        // Low byte first: 41 00 becomes 0x0041.
        units[i] = static_cast<char16_t>((*bytes)[i * 2] | ((*bytes)[i * 2 + 1] << 8));
    }
    return SaveEncoding::Utf16ToUtf8(units);
}

std::vector<uint8_t>& SaveCipher::XorWithPassword(std::vector<uint8_t>& bytes, std::string_view password) {
    // An empty key would also make the modulo below divide by zero. Password ab gives four key
    // bytes, so byte 4 meets key byte 0 again.
    if (password.empty()) throw SaveCipherException("The XOR cipher needs a password");
    std::vector<uint8_t> key = SaveEncoding::Utf16LEBytes(password);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] ^= key[i % key.size()];
    OPENSSL_cleanse(key.data(), key.size());
    return bytes;
}

}  // namespace longhaul
