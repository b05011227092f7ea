#pragma once
// The ciphers of enciphered save values.
//   Block cipher (type 0): PBKDF2 with HMAC-SHA1 over the password's UTF-8 bytes, the salt and
//   50 iterations gives the key (16, 24 or 32 bytes by keySize) followed by a 16-byte IV; AES in
//   CBC mode with PKCS#7 padding. n plain bytes give 16 * (n / 16 + 1) cipher bytes.
//   XOR (type 1): every byte XORed with the password's UTF-16LE bytes, cycling; its own inverse.
// Failures throw SaveCipherException; no message ever holds a password or key.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace longhaul {

class SaveCipher {
public:
    // Reads enciphered data when no password is configured. Writing always needs a configured
    // password.
    static constexpr std::string_view kBuiltInPassword = "Longhaul road freight ledger";
    static constexpr std::array<uint8_t, 15> kBuiltInSalt = {0x4C, 0x48, 0x2D, 0x73, 0x61, 0x76, 0x65, 0x9E,
                                                            0x21, 0xC4, 0x07, 0x5B, 0xE3, 0x38, 0xA6};
    static constexpr int kIterations = 50;

    SaveCipher(std::string password, int keySize);
    SaveCipher(std::string password, int keySize, std::vector<uint8_t> salt);

    // Nothing when keySize is not 0, 1 or 2. DecryptBytes throws when the bytes do not decipher.
    std::optional<std::vector<uint8_t>> EncryptBytes(std::span<const uint8_t> bytes) const;
    std::optional<std::vector<uint8_t>> DecryptBytes(std::span<const uint8_t> bytes) const;
    // The text as UTF-16LE bytes, enciphered, as Base64; and the inverse.
    std::optional<std::string> EncryptString(std::string_view text) const;
    std::optional<std::string> DecryptString(std::string_view base64) const;

    const std::string& password() const { return password_; }
    void SetPassword(std::string password) { password_ = std::move(password); }
    // 0: 16-byte key, 1: 24-byte key, 2: 32-byte key.
    int keySize() const { return keySize_; }
    void SetKeySize(int keySize) { keySize_ = keySize; }
    const std::vector<uint8_t>& salt() const { return salt_; }
    void SetSalt(std::vector<uint8_t> salt) { salt_ = std::move(salt); }

    // XORs the bytes in place and returns them. Throws for an empty password.
    static std::vector<uint8_t>& XorWithPassword(std::vector<uint8_t>& bytes, std::string_view password);

private:
    std::optional<std::vector<uint8_t>> Run(std::span<const uint8_t> bytes, bool encrypt) const;

    std::string password_;
    int keySize_;
    std::vector<uint8_t> salt_;
};

}  // namespace longhaul
