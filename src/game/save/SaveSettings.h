#pragma once
// The options of one save or load operation, made from an identifier text:
//
//   identifier := path [ "?" key "=" value { "&" key "=" value } ]
//
// e.g. "profiles/p1.sav?tag=profile&location=memory". Keys are matched lowercased, values keep
// their case. A relative path lies under the default folder (the persistent data path); a path
// starting with "/" or "\" or a drive letter and ":/" is absolute; a path ending in a separator
// names a folder; "http:" or "https:" (any case) names a web address, kept in memory.
#include <cstdint>
#include <string>
#include <string_view>

namespace longhaul {

// Where a target's bytes live.
enum class SaveLocation : int {
    PlayerPrefs = 0,  // a preference key holding Base64 text
    File = 1,         // a file under the save folder
    Resources = 2,    // a read-only text asset of the content pack
    Memory = 3,
};

enum class SavePathKind : int { File = 0, Folder = 1, Web = 2 };

// The parsed target of an identifier.
struct SaveIdentifier {
    std::string raw;           // the identifier text as passed (may hold a password: never log it)
    std::string baseFolder;    // the default folder, or empty for an absolute path
    std::string directory;     // directory part of the path
    std::string fileName;      // without extension; empty for a folder
    std::string extension;     // with its dot; empty when none
    std::string tag;           // entry tag
    std::string relativePath;  // directory/fileName+extension: the preference key
    std::string fullPath;      // the file path, and the tag-cache key
    SavePathKind pathKind = SavePathKind::Folder;
    bool isAbsolute = false;

    // Names the default folder itself.
    SaveIdentifier();

    // `directory` when absolute, else the base folder, joined with `directory` when there is one.
    std::string GetFolderPath() const;
    // The resource name: directory/fileName, leading slashes removed.
    std::string GetResourcePath() const;
};

// The process-wide defaults every new SaveSettings starts from. Changed by a
// SaveDefaultsComponent when it starts, and by SetLocation.
struct SaveDefaults {
    static inline SaveLocation location = SaveLocation::File;
    static inline int storageMode = 0;
    static inline std::string windowsFolder;
    static inline std::string macFolder;
    static inline bool encrypt = false;
    // Empty means no password is configured: enciphered writes are refused, and enciphered data
    // is read with the built-in password (SaveCipher::kBuiltInPassword).
    static inline std::string password;
    static inline int encryptionType = 0;
    static inline std::string webUsername;
    static inline std::string webPassword;
    static inline std::string webFilename;
    static inline int bufferSize = 4098;

    static void SetLocation(SaveLocation value) { location = value; }
    // The initial values above.
    static void Restore();
};

class SaveSettings {
public:
    // Parameter key texts that the web transfer also sends as form field names.
    static constexpr std::string_view kTagKey = "tag";
    static constexpr std::string_view kWebFilenameKey = "webfilename";
    static constexpr std::string_view kHashedPasswordKey = "pw";

    // Options from SaveDefaults, the default location, mesh options on. The first settings
    // object of a process starts the serializer (SaveApi::Initialise).
    SaveSettings();
    explicit SaveSettings(SaveLocation location);

    // New settings with the identifier and its parameters parsed in. Parse errors are logged
    // and the path is still used; an identifier with parameters but no path throws
    // std::invalid_argument.
    static SaveSettings FromIdentifier(std::string_view identifier);
    // A copy of `settings` (every option but bufferSize, which comes from the defaults) with the
    // identifier parsed in; the tag stays the copied one unless a parameter sets it.
    static SaveSettings CopyWithIdentifier(const SaveSettings& settings, std::string_view identifier);

    // The identifier "path?tag=tag", built from parts that may come from stored or cloud values:
    // a path holding '?', '&' or '=', or a tag holding those or '/', would change what the
    // identifier names and throws std::invalid_argument.
    static std::string TagIdentifier(std::string_view path, std::string_view tag);

    void ApplyDefaults();

    const std::string& tag() const { return identifier.tag; }
    void SetTag(std::string value) { identifier.tag = std::move(value); }

    SaveIdentifier identifier;
    SaveLocation location = SaveLocation::File;
    int storageMode = 0;  // 0: file data buffered in memory; 1: streamed through a temporary file
    bool encrypt = false;
    std::string password;
    int encryptionType = 0;  // 0 block cipher, 1 XOR
    std::string webUsername;
    std::string webPassword;
    std::string webFilename;
    bool saveNormals = true;
    bool saveUV = true;
    bool saveUV2 = true;
    bool saveTangents = true;
    bool saveSubmeshes = true;
    bool saveSkinning = true;
    bool saveColors = true;
    uint8_t meshFlagCount = 7;
    bool append = false;
    int bufferSize = 4098;

private:
    void ParseIdentifier(std::string_view text);
    void ApplyParameter(std::string_view path, const std::string& key, std::string_view value);
};

}  // namespace longhaul
