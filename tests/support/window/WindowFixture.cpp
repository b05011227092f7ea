/*
 * Opens a real window for a test, draws the scene into it and copies the frame back to memory,
 * where single pixels can be compared. SetUp makes the window and then the renderer, the test
 * builds cameras and quads, and Draw fills the copy that Pixel and Save read, so both need a Draw
 * first. Project works out where a direction should appear in that copy.
 */
#include "WindowFixture.h"

#include "support/DisplayCheck.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/assets/Shader.h"
#include "platform/io/FileUtil.h"
#include "platform/window/Screenshot.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/render/CullingPass.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Graphic.h"

namespace engine::test {

void DisplayTest::SetUp() {
    PlatformTest::SetUp();
    if (const std::string missing = DisplayMissing(); !missing.empty()) GTEST_SKIP() << missing;
}

void WindowTest::SetUp() {
    DisplayTest::SetUp();
    // A skip or fatal assertion returns only from the function it is in, so the outcome of the
    // base SetUp has to be asked for here.
    if (IsSkipped() || HasFatalFailure()) return;
    std::string error;
    window_ = SdlWindow::Open({width_, height_, false}, error);
    ASSERT_TRUE(window_) << error;
    if (drawing_ == Drawing::WithRenderer) renderer_ = std::make_unique<GlRenderer>(window_.get());
}

void WindowTest::TearDown() {
    // The renderer was built on the window's pointer, so it goes first. After a skip both are null
    // and reset does nothing.
    renderer_.reset();
    window_.reset();
    PlatformTest::TearDown();
}

Ref<Camera> WindowTest::MakeCamera(const Vector3& position, const Color& background) {
    Ref<GameObject> go = GameObject::Create("Camera");
    go->transform()->SetPosition(position);
    Ref<Camera> camera = go->AddComponent<Camera>();
    camera->clearFlags = CameraClearFlags::SolidColor;
    camera->backgroundColor = background;
    return camera;
}

Ref<GameObject> WindowTest::MakeQuad(const char* name, const Vector3& centre, float size, const char* shader,
                                     const Color& color) {
    Ref<Material> material = Object::Create<Material>(Shader::Find(shader));
    material->SetColor(color);
    return MakeQuad(name, centre, size, material);
}

Ref<GameObject> WindowTest::MakeQuad(const char* name, const Vector3& centre, float size, const Ref<Material>& material) {
    Ref<Mesh> mesh = Object::Create<Mesh>();
    mesh->SetName(name);
    const float h = size * 0.5f;
    mesh->SetVertices({{-h, -h, 0}, {h, -h, 0}, {-h, h, 0}, {h, h, 0}});
    mesh->SetNormals({{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}});
    // Seen from -z with x to the right, both triangles run clockwise: lower left, upper left,
    // lower right, then lower right, upper left, upper right.
    mesh->SetTriangles({0, 2, 1, 1, 2, 3});
    Ref<GameObject> go = GameObject::Create(name);
    go->transform()->SetPosition(centre);
    go->AddComponent<MeshFilter>()->SetSharedMesh(mesh);
    go->AddComponent<MeshRenderer>()->SetSharedMaterial(material);
    return go;
}

void WindowTest::Draw() {
    // The frame's culling pass and interface draw list are made before drawing, as in the
    // player loop.
    CullingPass::RunAll();
    UIDrawList::Build();
    // Needs the renderer, so a WindowOnly fixture must not call Draw.
    renderer_->DrawFrame();
    ASSERT_TRUE(renderer_->ReadFrame(frame_, frameWidth_, frameHeight_));
    ASSERT_EQ(frameWidth_, width_);
    ASSERT_EQ(frameHeight_, height_);
}

Color32 WindowTest::Pixel(int x, int yFromTop) const {
    // Four bytes per pixel, row by row: in a 160 wide frame, pixel (2, 1) starts at byte (160 + 2)
    // * 4 = 648. The position must lie inside the frame.
    const uint8_t* p = frame_.data() + (size_t(yFromTop) * size_t(frameWidth_) + size_t(x)) * 4;
    return {p[0], p[1], p[2], p[3]};
}

bool WindowTest::Near(Color32 pixel, Color32 expected, int tolerance) {
    return std::abs(pixel.r - expected.r) <= tolerance && std::abs(pixel.g - expected.g) <= tolerance &&
           std::abs(pixel.b - expected.b) <= tolerance;
}

void WindowTest::Save(const std::string& name) const {
    const std::string path = std::string(LONGHAUL_TEST_OUTPUT_DIR) + "/" + name + ".png";
    EXPECT_TRUE(FileUtil::WriteAllBytes(path, EncodeFramePng(frame_, frameWidth_, frameHeight_))) << path;
}

Color32 WindowTest::Bytes(const Color& c) {
    // Clamps before rounding, so 1.2 gives 255 and 0.5 gives 128 (127.5 rounds up).
    auto b = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return {b(c.r), b(c.g), b(c.b), 255};
}

bool WindowTest::Project(const Camera& camera, const Vector3& direction, int& x, int& y) const {
    const Vector3 local = camera.transform()->InverseTransformDirection(direction);
    // Written as a negation so that NaN is rejected too; x and y are then left untouched.
    if (!(local.z > 0.0f)) return false;
    const float halfHeight = std::tan(camera.fieldOfView * 0.5f * 3.14159265358979f / 180.0f);
    const float halfWidth = halfHeight * float(width_) / float(height_);
    // Straight ahead lands on the middle, (80, 60) in a 160 by 120 window. The row formula
    // subtracts because rows count downwards while y points up.
    x = int(std::floor((local.x / (local.z * halfWidth) * 0.5f + 0.5f) * float(width_)));
    y = int(std::floor((0.5f - local.y / (local.z * halfHeight) * 0.5f) * float(height_)));
    return x >= 0 && x < width_ && y >= 0 && y < height_;
}

}  // namespace engine::test
