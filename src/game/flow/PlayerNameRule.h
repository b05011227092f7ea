#pragma once
// What a player name may be, wherever one is typed (the command line's --name, the start window's
// name field): 1 to 64 characters of valid UTF-8, none of them a control character (C0, DEL, C1)
// or a line or paragraph separator. A name is printed in the game's own lines and stored in the
// career, so a name that would break a line or an output is refused, not mended.
#include <optional>
#include <string>
#include <string_view>

namespace longhaul {

struct PlayerNameRule {
    static constexpr std::size_t kMaxCharacters = 64;

    // Why the name is refused, in a few words; none when it is a good name.
    static std::optional<std::string> Problem(std::string_view name);
};

}  // namespace longhaul
