/*
 * Turns identifiers of the form path?key=value&key=value into save settings. A new SaveSettings
 * first copies the shared SaveDefaults; ParseIdentifier then works out the paths and passes the
 * key and value pairs to ApplyParameter, which finds them in the constant tables below and
 * overwrites single settings. Malformed parameters are logged and skipped, whereas parameters
 * without a path throw. Settings that the identifier does not mention keep their earlier values.
 */
#include "game/save/SaveSettings.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

#include "game/Platform.h"
#include "game/save/SaveApi.h"
#include "game/save/SaveStorage.h"

namespace longhaul {
namespace {

// SaveDefaults is shared by the whole program, so its values outlast the settings objects made
// from it; this hook gives the engine the means to put them back.
static engine::ResetHook defaultsReset([] { SaveDefaults::Restore(); });

constexpr std::string_view kTrueWord = "true";
constexpr std::string_view kFalseWord = "false";

enum class Parameter {
    Tag,
    Encrypt,
    EncryptionType,
    Location,
    Password,
    WebUsername,
    WebPassword,
    WebFilename,
    Normals,
    UV,
    UV2,
    Tangents,
    Reserved,
};

struct KeyText {
    std::string_view text;
    Parameter parameter;
};

// Several spellings may lead to one Parameter. Entries must be lower case, because ParseIdentifier
// lowercases a key before the lookup and the comparison is exact.
constexpr std::array kKeys = {
    KeyText{SaveSettings::kTagKey, Parameter::Tag},
    KeyText{"encrypt", Parameter::Encrypt},
    KeyText{"encryptiontype", Parameter::EncryptionType},
    KeyText{"cipher", Parameter::EncryptionType},
    KeyText{"location", Parameter::Location},
    KeyText{"password", Parameter::Password},
    KeyText{SaveSettings::kHashedPasswordKey, Parameter::Password},
    KeyText{"webusername", Parameter::WebUsername},
    KeyText{"webuser", Parameter::WebUsername},
    KeyText{"webpassword", Parameter::WebPassword},
    KeyText{"webpass", Parameter::WebPassword},
    KeyText{SaveSettings::kWebFilenameKey, Parameter::WebFilename},
    KeyText{"webfile", Parameter::WebFilename},
    KeyText{"remotefile", Parameter::WebFilename},
    KeyText{"savenormals", Parameter::Normals},
    KeyText{"saveuv", Parameter::UV},
    KeyText{"saveuv2", Parameter::UV2},
    KeyText{"savetangents", Parameter::Tangents},
    KeyText{"format", Parameter::Reserved},
};

struct LocationWord {
    std::string_view text;
    SaveLocation location;
};

// Values, unlike keys, are compared in the case they were written: location=file matches,
// location=File does not.
constexpr std::array kLocationWords = {
    LocationWord{"playerprefs", SaveLocation::PlayerPrefs}, LocationWord{"prefs", SaveLocation::PlayerPrefs},
    LocationWord{"preferences", SaveLocation::PlayerPrefs}, LocationWord{"resources", SaveLocation::Resources},
    LocationWord{"resource", SaveLocation::Resources},      LocationWord{"file", SaveLocation::File},
    LocationWord{"files", SaveLocation::File},              LocationWord{"memory", SaveLocation::Memory},
    LocationWord{"cache", SaveLocation::Memory},
};

struct CipherWord {
    std::string_view text;
    int type;
};

// The number is stored in encryptionType as it stands, so aliases must share it: "aes" and "block"
// both give 0, the value SaveDefaults::Restore also sets.
constexpr std::array kCipherWords = {
    CipherWord{"aes", 0},
    CipherWord{"block", 0},
    CipherWord{"xor", 1},
    CipherWord{"obfuscate", 1},
};

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Changes ASCII letters alone and ignores the locale; other bytes, such as those of UTF-8 text,
// pass through unchanged.
std::string Lowercase(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Keeps empty pieces, so n separators give n + 1 pieces: "a=&b" split at "=&" gives "a", "" and
// "b". ParseIdentifier counts on this to detect incomplete pairs. The pieces are views into
// `text`, which must outlive them.
std::vector<std::string_view> Split(std::string_view text, std::string_view separators) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (separators.find(text[i]) != std::string_view::npos) {
            pieces.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    // The rest is added even when empty, so the result has at least one piece and pieces[0] is
    // valid for callers.
    pieces.push_back(text.substr(start));
    return pieces;
}

bool IsWebAddress(std::string_view path) {
    const std::string lower = Lowercase(path.substr(0, 6));
    return lower.starts_with("http:") || lower.starts_with("https:");
}

}  // namespace

// The two paths copy baseFolder, so baseFolder must be declared before them in the class: members
// are initialised in declaration order. Until something is parsed, both paths name the default
// folder.
SaveIdentifier::SaveIdentifier()
    : baseFolder(SaveStorage::GetDefaultFolder()), relativePath(baseFolder), fullPath(baseFolder) {}

// An absolute directory already carries its root, so baseFolder is put in front of relative ones
// alone.
std::string SaveIdentifier::GetFolderPath() const {
    if (isAbsolute) return directory;
    if (directory.empty()) return baseFolder;
    return baseFolder + "/" + directory;
}

// Leaves out the extension and strips leading slashes: "/ui/slot.txt" gives "ui/slot". A path made
// of slashes alone gives an empty string.
std::string SaveIdentifier::GetResourcePath() const {
    if (directory.empty()) return fileName;
    std::string path = directory + "/" + fileName;
    const std::size_t first = path.find_first_not_of('/');
    return first == std::string::npos ? std::string() : path.substr(first);
}

// A field added to SaveDefaults needs a line here, or its last value survives a reset.
void SaveDefaults::Restore() {
    location = SaveLocation::File;
    storageMode = 0;
    windowsFolder.clear();
    macFolder.clear();
    encrypt = false;
    password.clear();
    encryptionType = 0;
    webUsername.clear();
    webPassword.clear();
    webFilename.clear();
    bufferSize = 4098;
}

SaveSettings::SaveSettings() {
    // Set here and not in ApplyDefaults, so applying the defaults again to an existing object
    // leaves its buffer size alone.
    bufferSize = SaveDefaults::bufferSize;
    ApplyDefaults();
}

// The delegated constructor runs first; otherwise the default location would overwrite the
// argument.
SaveSettings::SaveSettings(SaveLocation location) : SaveSettings() { this->location = location; }

void SaveSettings::ApplyDefaults() {
    // Set-up runs before the reads below, so they see the defaults as it leaves them.
    if (!SaveApi::initialised) SaveApi::Initialise();
    location = SaveStorage::GetDefaultLocation();
    storageMode = SaveDefaults::storageMode;
    encrypt = SaveDefaults::encrypt;
    password = SaveDefaults::password;
    encryptionType = SaveDefaults::encryptionType;
    webUsername = SaveDefaults::webUsername;
    webPassword = SaveDefaults::webPassword;
    webFilename = SaveDefaults::webFilename;
}

SaveSettings SaveSettings::FromIdentifier(std::string_view identifier) {
    SaveSettings settings;
    settings.ParseIdentifier(identifier);
    return settings;
}

// Builds text for ParseIdentifier to take apart again. The characters it splits at are refused,
// since one inside the path or tag would shift the pairs; a tag may not contain '/' either.
std::string SaveSettings::TagIdentifier(std::string_view path, std::string_view tag) {
    if (path.find_first_of("?&=") != std::string_view::npos) {
        throw std::invalid_argument("Not a usable save path: '" + std::string(path) + "'");
    }
    if (tag.find_first_of("?&=/") != std::string_view::npos) {
        throw std::invalid_argument("Not a usable save tag: '" + std::string(tag) + "'");
    }
    return std::string(path) + "?" + std::string(kTagKey) + "=" + std::string(tag);
}

// The source stays untouched and its settings carry over, with two points to know: the buffer size
// returns to the default, and the source's tag survives unless the identifier names another.
SaveSettings SaveSettings::CopyWithIdentifier(const SaveSettings& settings, std::string_view identifier) {
    SaveSettings copy = settings;
    copy.bufferSize = SaveDefaults::bufferSize;
    copy.ParseIdentifier(identifier);
    return copy;
}

void SaveSettings::ParseIdentifier(std::string_view text) {
    // The tag is saved because the next line replaces the whole identifier. For the same reason
    // `text` must not be a view into this object's identifier, whose strings are replaced while
    // `text` is still needed.
    const std::string keptTag = identifier.tag;
    identifier = SaveIdentifier();
    identifier.tag = keptTag;
    if (text.empty()) return;

    SaveIdentifier& id = identifier;
    id.raw = std::string(text);
    // Absolute means a leading separator or a drive form such as "C:/"; "C:save" counts as
    // relative. The empty check above makes text[0] valid.
    id.isAbsolute = IsSeparator(text[0]) || (text.size() >= 3 && text[1] == ':' && IsSeparator(text[2]));
    if (id.isAbsolute) id.baseFolder.clear();

    const std::vector<std::string_view> pieces = Split(text, "?");
    const std::string_view path = pieces[0];
    // "?encrypt=true" ends here. The identifier has already been reset by then, but FromIdentifier
    // and CopyWithIdentifier work on a local object that the exception discards.
    if (path.empty() && pieces.size() > 1) {
        throw std::invalid_argument("A save identifier with parameters needs a path before the '?'");
    }

    if (IsWebAddress(path)) {
        id.pathKind = SavePathKind::Web;
    } else if (!path.empty() && IsSeparator(path.back())) {
        id.pathKind = SavePathKind::Folder;
    } else {
        id.pathKind = SavePathKind::File;
    }

    const std::size_t lastSeparator = path.find_last_of("/\\");
    // For "a/b/slot.sav" this is "a/b"; the last separator itself is dropped and put back when the
    // paths are joined.
    id.directory = lastSeparator == std::string_view::npos ? std::string() : std::string(path.substr(0, lastSeparator));
    id.fileName.clear();
    id.extension.clear();
    if (id.pathKind != SavePathKind::Folder) {
        const std::string_view name = lastSeparator == std::string_view::npos ? path : path.substr(lastSeparator + 1);
        // The last dot decides: "slot.backup.sav" gives "slot.backup" and ".sav". Without a dot,
        // substr(0, npos) takes the whole name. The extension keeps its dot, so joining both parts
        // restores the name.
        const std::size_t dot = name.rfind('.');
        id.fileName = std::string(name.substr(0, dot));
        if (dot != std::string_view::npos) id.extension = std::string(name.substr(dot));
    }

    const std::string nameAndExtension = id.fileName + id.extension;
    // Absolute and web paths are used as written. Others go below baseFolder; for the folder
    // "slots/" the name is empty, so the result still ends in a slash.
    if (id.isAbsolute || id.pathKind == SavePathKind::Web) {
        id.fullPath = std::string(path);
    } else if (!id.directory.empty()) {
        id.fullPath = id.baseFolder + "/" + id.directory + "/" + nameAndExtension;
    } else {
        id.fullPath = id.baseFolder + "/" + nameAndExtension;
    }
    id.relativePath = id.directory.empty() ? nameAndExtension : id.directory + "/" + nameAndExtension;

    // The paths set above stay valid for the caller; the parameters alone are dropped.
    if (pieces.size() > 2) {
        Debug::LogError("Save identifier '" + std::string(path) + "' has more than one '?'; its parameters are ignored");
        return;
    }
    if (pieces.size() == 1) return;

    // Splitting at both characters puts keys at even and values at odd positions. There is no
    // escaping, so "password=a=b" gives three parts and fails the parity test below, as does a
    // trailing '&'.
    const std::vector<std::string_view> parts = Split(pieces[1], "=&");
    if (parts.size() % 2 != 0) {
        Debug::LogError("Save identifier '" + std::string(path) +
                        "': every parameter needs a key and a value; its parameters are ignored");
        return;
    }
    // Pairs apply from left to right, so a repeated key ends with its last valid value. Keys are
    // lowercased; values keep their case, which matters for passwords and file names.
    for (std::size_t i = 0; i < parts.size(); i += 2) ApplyParameter(path, Lowercase(parts[i]), parts[i + 1]);
}

// Applies one pair; a bad one is logged and changes nothing, and the caller goes on with the next.
// `path` serves the log messages alone.
void SaveSettings::ApplyParameter(std::string_view path, const std::string& key, std::string_view value) {
    const auto found = std::find_if(kKeys.begin(), kKeys.end(), [&](const KeyText& k) { return k.text == key; });
    const std::string where = "Save identifier '" + std::string(path) + "': ";
    if (found == kKeys.end()) {
        Debug::LogError(where + "unknown parameter '" + key + "'");
        return;
    }
    // A word other than the two accepted leaves the target as it was: "encrypt=1" logs an error
    // and keeps the current setting.
    auto flag = [&](bool& target) {
        if (value == kTrueWord) {
            target = true;
        } else if (value == kFalseWord) {
            target = false;
        } else {
            Debug::LogError(where + "'" + std::string(value) + "' is not a valid value for '" + key + "'");
        }
    };
    // There is no default case, so a Parameter listed in kKeys but not handled here would be
    // accepted without effect.
    switch (found->parameter) {
        case Parameter::Tag:
            // Replaces the tag that ParseIdentifier carried over; an empty value clears it.
            identifier.tag = std::string(value);
            break;
        case Parameter::Encrypt:
            flag(encrypt);
            break;
        case Parameter::EncryptionType: {
            const auto word = std::find_if(kCipherWords.begin(), kCipherWords.end(),
                                           [&](const CipherWord& w) { return w.text == value; });
            if (word == kCipherWords.end()) {
                Debug::LogError(where + "not a valid value for '" + key + "'");
            } else {
                encryptionType = word->type;
            }
            break;
        }
        case Parameter::Location: {
            const auto word = std::find_if(kLocationWords.begin(), kLocationWords.end(),
                                           [&](const LocationWord& w) { return w.text == value; });
            if (word == kLocationWords.end()) {
                Debug::LogError(where + "'" + std::string(value) + "' is not a valid value for '" + key + "'");
            } else {
                location = word->location;
            }
            break;
        }
        case Parameter::Password:
            password = std::string(value);
            break;
        case Parameter::WebUsername:
            webUsername = std::string(value);
            break;
        case Parameter::WebPassword:
            webPassword = std::string(value);
            break;
        case Parameter::WebFilename:
            webFilename = std::string(value);
            break;
        case Parameter::Normals:
            flag(saveNormals);
            break;
        case Parameter::UV:
            flag(saveUV);
            break;
        case Parameter::UV2:
            flag(saveUV2);
            break;
        case Parameter::Tangents:
            flag(saveTangents);
            break;
        // Known but without effect, so an identifier with "format" does not log an unknown
        // parameter.
        case Parameter::Reserved:
            break;
    }
}

}  // namespace longhaul
