/*
 * Overwrites the shared SaveDefaults fields unconditionally, so a folder or password left empty
 * here replaces an earlier one, and the last component to start decides the values.
 */
#include "game/save/SaveDefaultsComponent.h"

namespace longhaul {

void SaveDefaultsComponent::Start() {
    SaveDefaults::location = location;
    SaveDefaults::storageMode = storageMode;
    SaveDefaults::windowsFolder = windowsFolder;
    SaveDefaults::macFolder = macFolder;
    SaveDefaults::encrypt = encrypt;
    SaveDefaults::password = password;
    SaveDefaults::encryptionType = encryptionType;
    SaveDefaults::webUsername = webUsername;
    SaveDefaults::webPassword = webPassword;
    SaveDefaults::bufferSize = bufferSize;
}

}  // namespace longhaul
