#pragma once

namespace engine {

// Immediate drawing state shared by every render.
class GL {
public:
    // Renders with the faces that count as front swapped (a mirrored view draws its back faces
    // away). Off by default; a platform reset turns it off.
    static bool invertCulling();
    static void SetInvertCulling(bool value);
};

}  // namespace engine
