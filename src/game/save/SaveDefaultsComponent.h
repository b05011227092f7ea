#pragma once
// A scene component that carries save defaults set in the scene; when it starts it copies them
// into SaveDefaults (the web file name stays as it is).
#include <string>

#include "game/Platform.h"
#include "game/save/SaveSettings.h"

namespace longhaul {

class SaveDefaultsComponent : public MonoBehaviour {
public:
    SaveLocation location = SaveLocation::File;
    int storageMode = 0;
    std::string windowsFolder;
    std::string macFolder;
    bool encrypt = false;
    std::string password;
    int encryptionType = 0;
    std::string webUsername;
    std::string webPassword;
    int bufferSize = 4098;

    void Start() override;
};

}  // namespace longhaul
