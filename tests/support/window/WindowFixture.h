#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/Material.h"
#include "platform/assets/Mesh.h"
#include "platform/math/Color.h"
#include "platform/math/Vector3.h"
#include "platform/render/Camera.h"
#include "platform/window/GlRenderer.h"
#include "platform/window/SdlWindow.h"
#include "support/PlatformFixture.h"

namespace engine::test {

// Every test skips without a display (none named, or one that cannot be opened).
class DisplayTest : public PlatformTest {
protected:
    void SetUp() override;
};

// A small window with its renderer; every test skips without a display. A fixture that sets up
// more returns from its SetUp when this one skipped or failed.
class WindowTest : public DisplayTest {
protected:
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 120;

    enum class Drawing { WithRenderer, WindowOnly };

    WindowTest() = default;
    // Another size, or the window alone (for its events, or for asking its driver).
    WindowTest(int width, int height, Drawing drawing = Drawing::WithRenderer)
        : width_(width), height_(height), drawing_(drawing) {}

    void SetUp() override;
    void TearDown() override;

    // A camera at `position` looking along +z.
    static Ref<Camera> MakeCamera(const Vector3& position, const Color& background);
    // A square of side `size` facing -z (toward the cameras), centred at `centre`.
    static Ref<GameObject> MakeQuad(const char* name, const Vector3& centre, float size, const char* shader,
                                    const Color& color);
    static Ref<GameObject> MakeQuad(const char* name, const Vector3& centre, float size, const Ref<Material>& material);

    // Draws a frame and reads it back (rows from the top).
    void Draw();
    Color32 Pixel(int x, int yFromTop) const;
    // Whether a pixel is within ±tolerance of a colour in red, green and blue.
    static bool Near(Color32 pixel, Color32 expected, int tolerance = 3);
    // Writes the frame read back last as <name>.png into the test output folder.
    void Save(const std::string& name) const;
    // A colour as the bytes the window draws it with.
    static Color32 Bytes(const Color& c);
    static int Brightness(Color32 p) { return int(p.r) + int(p.g) + int(p.b); }
    // The pixel (column, row from the top) of this window that a direction from a perspective
    // camera projects to; false when it is behind the camera or off the window.
    bool Project(const Camera& camera, const Vector3& direction, int& x, int& y) const;

    const int width_ = kWidth, height_ = kHeight;
    const Drawing drawing_ = Drawing::WithRenderer;
    std::unique_ptr<SdlWindow> window_;
    std::unique_ptr<GlRenderer> renderer_;
    std::vector<uint8_t> frame_;
    int frameWidth_ = 0, frameHeight_ = 0;
};

}  // namespace engine::test
