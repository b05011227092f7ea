#pragma once
// Uploads the photo the photo screen saved in the data folder to the configured photo endpoint
// and shares a link to it through the social service. The server answers with the uploaded
// photo's name, which is accepted only as a plain token and percent-encoded into the link.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "game/Platform.h"

namespace longhaul {

class PhotoUploader {
public:
    // Where the photo screen writes the photo, inside the data folder.
    static constexpr std::string_view kPhotoFileName = "photo.png";
    // Names in the service configuration: the upload address and the prefix of shared links.
    static constexpr std::string_view kEndpointName = "photo";
    static constexpr std::string_view kLinkEndpointName = "photoLink";
    static constexpr std::string_view kFileField = "photo";
    static constexpr std::string_view kUploadFileName = "photo.png";
    static constexpr std::string_view kContentType = "image/png";
    static constexpr std::size_t kMaxPhotoBytes = std::size_t{32} << 20;
    static constexpr std::size_t kMaxNameLength = 128;

    // The coroutine: run it on a behaviour (the photo screen starts it by name).
    static IEnumerator Upload();

    // The photo name in a server answer (surrounding blanks dropped): 1 to kMaxNameLength
    // letters, digits, '.', '_' or '-', and no "..". Nothing for any other answer.
    static std::optional<std::string> PhotoNameFromReply(std::string_view reply);
    // Every byte but the unreserved ones (letters, digits, '-', '.', '_', '~') as %XX.
    static std::string PercentEncode(std::string_view text);
};

}  // namespace longhaul
