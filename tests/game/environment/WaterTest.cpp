/*
 * Checks the two water systems against real renders made by test cameras: the self-contained
 * surface, which makes its own reflection and refraction cameras, and the tiled water, where tiles
 * share a host and one planar reflection on their parent. A case builds water in view of the main
 * camera, renders it directly or by running frames, then reads the camera render records, the
 * global shader keywords and the shared material. Records and keywords are global state, so cases
 * clear the records or destroy their water where a later count depends on it. The last case covers
 * the mesh snapshot.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/environment/MeshSnapshot.h"
#include "game/environment/WaterSurface.h"
#include "game/environment/WaterTiles.h"
#include "platform/assets/Material.h"
#include "platform/assets/Mesh.h"
#include "platform/assets/Shader.h"
#include "platform/io/QualitySettings.h"
#include "platform/io/Screen.h"
#include "platform/io/SystemInfo.h"
#include "platform/render/Camera.h"
#include "platform/render/GL.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/Skybox.h"
#include "support/PlatformFixture.h"

namespace longhaul::test {
namespace {

// Base scene for the water cases: one flat mesh shared by all water objects and one tagged main
// camera that looks down on the origin. Helpers build the water itself, so a case controls the
// material tag, the asked mode and the layer.
class WaterTest : public engine::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        Screen::SetSize(1334, 750);
        plane = Object::Create<Mesh>();
        // Two opposite corners are enough, because the bounds are computed from the vertices: 40
        // by 40 units around the origin with no height. No triangles are given.
        plane->SetVertices({{-20, 0, -20}, {20, 0, 20}});
        plane->RecalculateBounds();
        eye = MakeCamera("Eye", {0, 6, -25});
        eye->gameObject()->SetTag(std::string(Camera::kMainCameraTag));
    }

    static Ref<Camera> MakeCamera(const char* name, const Vector3& position) {
        Ref<GameObject> go = GameObject::Create(name);
        go->transform()->SetPosition(position);
        // The 15 degree pitch turns the view down towards the water at y = 0 from a camera placed
        // above and behind it.
        go->transform()->SetEulerAngles({15, 0, 0});
        return go->AddComponent<Camera>();
    }

    // A water plane at the origin; `layer` 0 lets the auxiliary cameras see it too.
    Ref<GameObject> WaterObject(const char* name, const Ref<Material>& material, int layer = 0) {
        Ref<GameObject> go = GameObject::Create(name);
        go->SetLayer(layer);
        go->AddComponent<MeshFilter>()->SetSharedMesh(plane);
        go->AddComponent<MeshRenderer>()->SetSharedMaterial(material);
        return go;
    }

    // The tag on the material states which mode it supports, so one shader serves every supported
    // mode a case wants to try.
    static Ref<Material> SurfaceMaterial(const std::string& tag) {
        Ref<Material> material = Object::Create<Material>(Shader::Find("Water/Surface"));
        material->SetOverrideTag(WaterSurface::kModeTag, tag);
        return material;
    }

    Ref<WaterSurface> Lake(const std::string& tag, WaterRenderMode mode = WaterRenderMode::Refractive) {
        Ref<WaterSurface> water = WaterObject("Lake", SurfaceMaterial(tag))->AddComponent<WaterSurface>();
        // The mode is set after the component has been added, so these cases also depend on the
        // surface reading it when it renders and not when it is created.
        water->renderMode = mode;
        return water;
    }

    // Records of renders by cameras other than the given one.
    static std::vector<CameraRenderRecord> AuxiliaryRenders(const Ref<Camera>& rendering) {
        std::vector<CameraRenderRecord> out;
        for (const CameraRenderRecord& r : Camera::renderRecords()) {
            // Recording order is kept; the reflection case relies on it when it takes index 0 as
            // the mirrored view and index 1 as the refraction.
            if (r.camera != rendering) out.push_back(r);
        }
        return out;
    }

    Ref<Mesh> plane;
    Ref<Camera> eye;
};

// Crosses what the material's tag supports with what the component asks for. A refractive material
// asked for Reflective gives Reflective, and a reflective one asked for Refractive gives
// Reflective too. An empty or unknown tag counts as Simple, which makes no cameras and no texture.
TEST_F(WaterTest, TheModeIsTheLowerOfTheAskedAndTheSupportedOne) {
    struct Case {
        const char* tag;
        WaterRenderMode asked;
        WaterRenderMode used;
        std::size_t reflectionCameras, refractionCameras;
        std::string_view keyword;
    };
    const Case cases[] = {
        {"Reflective", WaterRenderMode::Refractive, WaterRenderMode::Reflective, 1, 0, WaterSurface::kReflectiveKeyword},
        {"Refractive", WaterRenderMode::Refractive, WaterRenderMode::Refractive, 1, 1, WaterSurface::kRefractiveKeyword},
        {"Refractive", WaterRenderMode::Reflective, WaterRenderMode::Reflective, 1, 0, WaterSurface::kReflectiveKeyword},
        {"Refractive", WaterRenderMode::Simple, WaterRenderMode::Simple, 0, 0, WaterSurface::kSimpleKeyword},
        {"", WaterRenderMode::Refractive, WaterRenderMode::Simple, 0, 0, WaterSurface::kSimpleKeyword},
        {"Murky", WaterRenderMode::Refractive, WaterRenderMode::Simple, 0, 0, WaterSurface::kSimpleKeyword},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "tag '" << c.tag << "', asked " << int(c.asked));
        Ref<WaterSurface> water = Lake(c.tag, c.asked);
        Camera::ClearRenderRecords();
        eye->Render();
        EXPECT_EQ(water->GetEffectiveMode(), c.used);
        EXPECT_EQ(water->reflectionCameras.size(), c.reflectionCameras);
        EXPECT_EQ(water->refractionCameras.size(), c.refractionCameras);
        // One eye render must cause exactly one render per auxiliary camera: two for Refractive,
        // one for Reflective, none for Simple.
        EXPECT_EQ(AuxiliaryRenders(eye).size(), c.reflectionCameras + c.refractionCameras);
        EXPECT_EQ(bool(water->reflectionTexture), c.reflectionCameras > 0) << "nothing made for simple water";
        // The three keywords exclude each other, so the ones that do not belong to the used mode
        // are checked to be off as well; one left on from the previous row would fail here.
        for (std::string_view keyword :
             {WaterSurface::kSimpleKeyword, WaterSurface::kReflectiveKeyword, WaterSurface::kRefractiveKeyword}) {
            EXPECT_EQ(Shader::IsKeywordEnabled(keyword), keyword == c.keyword) << keyword;
        }
        // The lake has to go before the next row, or it would still be in view and add its own
        // renders and keywords to that row's results.
        Object::DestroyImmediate(water->gameObject());
    }
    // An object with no renderer has no material to read a tag from, and the answer falls back to
    // Simple.
    EXPECT_EQ(GameObject::Create("Bare")->AddComponent<WaterSurface>()->DetectSupportedMode(),
              WaterRenderMode::Simple);
}

// The surface keeps one reflection and one refraction camera per viewing camera, keyed in two
// maps. Two viewers therefore give two entries in each map, which last across frames and are
// destroyed together when the component is disabled.
TEST_F(WaterTest, EachRenderingCameraGetsItsOwnAuxiliaryCamerasUntilDisable) {
    Ref<WaterSurface> water = Lake("Refractive");
    Ref<Camera> second = MakeCamera("Second", {5, 6, -25});
    Frames(1);
    ASSERT_EQ(water->reflectionCameras.size(), 2u);
    ASSERT_EQ(water->refractionCameras.size(), 2u);
    // The handles are copied out now because disabling empties the maps; afterwards a copy that
    // tests false proves that the camera was destroyed and not just forgotten.
    std::vector<Ref<Camera>> auxiliary;
    for (auto* map : {&water->reflectionCameras, &water->refractionCameras}) {
        for (auto& [id, camera] : *map) auxiliary.push_back(camera);
    }
    for (const Ref<Camera>& camera : auxiliary) {
        EXPECT_FALSE(camera->enabled()) << "renders only when told";
        EXPECT_EQ(camera->gameObject()->hideFlags(), HideFlags::HideAndDontSave);
        EXPECT_TRUE(camera->GetComponent<Skybox>());
    }
    const Ref<RenderTexture> reflection = water->reflectionTexture;
    EXPECT_EQ(reflection->width(), 256);
    EXPECT_EQ(reflection->depth(), 16);
    EXPECT_TRUE(reflection->isPowerOfTwo);
    EXPECT_EQ(reflection->hideFlags(), HideFlags::DontSave);
    Frames(1);
    EXPECT_EQ(water->reflectionCameras.size(), 2u) << "kept from frame to frame";

    water->SetEnabled(false);
    for (const Ref<Camera>& camera : auxiliary) EXPECT_FALSE(camera);
    EXPECT_FALSE(reflection);
    EXPECT_TRUE(water->reflectionCameras.empty());
    EXPECT_TRUE(water->refractionCameras.empty());
    water->SetEnabled(true);
    Frames(1);
    EXPECT_EQ(water->reflectionCameras.size(), 2u) << "made again when needed";
}

// The textures are reused while the asked size matches the size they were made with. Changing 256
// to 512 replaces both at the next render, and the render after that must keep the new one, which
// shows that the remembered size was updated.
TEST_F(WaterTest, ANewTextureSizeRecreatesTheTexturesOnce) {
    Ref<WaterSurface> water = Lake("Refractive");
    eye->Render();
    // These handles outlive the swap, so they can show that the old textures were destroyed and
    // not merely replaced in the fields.
    const Ref<RenderTexture> first = water->reflectionTexture, firstRefraction = water->refractionTexture;
    eye->Render();
    EXPECT_EQ(water->reflectionTexture, first);
    water->renderTextureSize = 512;
    eye->Render();
    EXPECT_FALSE(first) << "destroyed at once";
    EXPECT_FALSE(firstRefraction);
    const Ref<RenderTexture> second = water->reflectionTexture;
    ASSERT_TRUE(second);
    EXPECT_EQ(second->width(), 512);
    EXPECT_EQ(water->reflectionTextureSize, 512);
    eye->Render();
    EXPECT_EQ(water->reflectionTexture, second);
}

// Follows one refractive render in detail: the mirror matrix, the clip plane, the state set for
// the auxiliary renders and its restoration afterwards.
TEST_F(WaterTest, TheMirrorAndTheClipPlaneOfTheReflection) {
    Ref<WaterSurface> water = Lake("Refractive");
    // The plane is normal (0, 1, 0) with distance -0.07, so a height y maps to 2 * 0.07 - y: 5
    // becomes 0.14 - 5 = -4.86, while x and z stay.
    const Matrix4x4 mirror = WaterSurface::BuildReflectionMatrix({0, 1, 0, -water->planeOffset});
    const Vector3 reflected = mirror.MultiplyPoint({0, 5, 0});
    EXPECT_NEAR(reflected.x, 0.0f, 1e-6f);
    EXPECT_NEAR(reflected.y, -4.86f, 1e-5f);
    EXPECT_NEAR(reflected.z, 0.0f, 1e-6f);

    Camera::ClearRenderRecords();
    eye->Render();
    const std::vector<CameraRenderRecord> renders = AuxiliaryRenders(eye);
    ASSERT_EQ(renders.size(), 2u);
    for (const CameraRenderRecord& r : renders) {
        SCOPED_TRACE(r.camera->name());
        // Nesting 1 means that the auxiliary camera renders from inside the eye's own render, not
        // as a separate camera of the frame.
        EXPECT_EQ(r.nesting, 1);
        EXPECT_EQ(r.cullingMask & (1 << WaterSurface::kWaterLayer), 0) << "the water layer is never drawn";
        EXPECT_EQ(r.pixelLightCount, 0);
        const Matrix4x4 clip = r.projectionMatrix * r.worldToCameraMatrix;
        for (const Vector3& p : {Vector3(0, 0.07f, 0), Vector3(3, 0.07f, 4), Vector3(-2, 0.07f, -8)}) {
            // Points at y = 0.07 must land on depth -1 after the perspective divide, which is the
            // near plane in this clip space. Geometry on the wrong side of the water is thereby
            // cut off. Three points that are not in one line pin down the whole plane.
            const Vector4 h = clip * Vector4(p.x, p.y, p.z, 1.0f);
            EXPECT_NEAR(h.z / h.w, -1.0f, 1e-3f) << "the offset water plane is the near plane";
        }
        // The oblique projection also skews the far plane, so culling uses the eye's unaltered
        // projection and view in place of the auxiliary camera's own matrices.
        const Matrix4x4 seen = eye->projectionMatrix() * eye->worldToCameraMatrix();
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(r.cullingMatrix[i], seen[i], 1e-5f) << "culls as the eye does";
    }
    EXPECT_TRUE(renders[0].invertCulling) << "the mirrored view";
    EXPECT_FALSE(renders[1].invertCulling) << "the refraction";
    EXPECT_NEAR(renders[0].position.y, -6.0f + 0.14f, 1e-4f) << "the eye mirrored in the offset plane";
    // Pixel lights, inverted culling and the rendering flag are global. If one were left changed,
    // the rest of the eye's render and later cameras would inherit it.
    EXPECT_EQ(QualitySettings::pixelLightCount(), 2) << "restored after";
    EXPECT_FALSE(GL::invertCulling());
    EXPECT_FALSE(WaterSurface::renderingWater);
    EXPECT_EQ(Camera::renderRecords().size(), 3u) << "the water the auxiliary cameras see renders no views of its own";

    water->turnOffPixelLights = false;
    Camera::ClearRenderRecords();
    eye->Render();
    // With the option off the auxiliary render keeps the quality setting's two pixel lights.
    EXPECT_EQ(AuxiliaryRenders(eye).at(0).pixelLightCount, 2);
    EXPECT_EQ(water->GetComponent<Renderer>()->sharedMaterial()->GetTexture(WaterSurface::kReflectionTexture),
              water->reflectionTexture);
    EXPECT_EQ(water->GetComponent<Renderer>()->sharedMaterial()->GetTexture(WaterSurface::kRefractionTexture),
              water->refractionTexture);
}

// The offset is speed * scale * seconds / 20, reduced by the IEEE remainder to the range -0.5 to
// 0.5. Speed 10 gives 0.5 per second: at 1.5 s, 0.75 becomes -0.25. Ties go to the even integer,
// so 0.5 stays 0.5 but 1.5 at 3 s becomes -0.5. A plain fmod would give 0.75 and 0.5 instead.
TEST_F(WaterTest, WaveOffsetsUseTheIeeeRemainderOfTheTimeSinceLoad) {
    struct Case {
        double seconds;
        float x;
    };
    for (const Case& c : {Case{1.0, 0.5f}, Case{1.5, -0.25f}, Case{0.5, 0.25f}, Case{3.0, -0.5f}}) {
        SCOPED_TRACE(c.seconds);
        EXPECT_NEAR(WaterSurface::WaveOffsets({10, 0, 0, 0}, 1.0f, c.seconds).x, c.x, 1e-6f);
    }
    const Vector4 scales = WaterSurface::WaveScales(1.0f);
    EXPECT_FLOAT_EQ(scales.x, 1.0f);
    EXPECT_FLOAT_EQ(scales.y, 1.0f);
    EXPECT_FLOAT_EQ(scales.z, 0.4f);
    EXPECT_FLOAT_EQ(scales.w, 0.45f);

    Ref<WaterSurface> water = Lake("Simple", WaterRenderMode::Simple);
    Ref<Material> material = water->GetComponent<Renderer>()->sharedMaterial();
    material->SetVector(WaterSurface::kWaveSpeed, {10, 2, 10, 10});
    material->SetFloat(WaterSurface::kWaveScale, 1.0f);
    // Offsets count from the level load, so the mark is set just before time is advanced; time
    // spent earlier in the test would otherwise shift the results.
    Time::MarkLevelLoaded();
    Seconds(1.5, 0.25);
    const Vector4 offset = material->GetVector(WaterSurface::kWaveOffset);
    EXPECT_NEAR(offset.x, -0.25f, 1e-4f);
    // Speed 2 gives 2 * 1.5 / 20 = 0.15, and z uses its own scale of 0.4: 10 * 0.4 * 1.5 / 20 =
    // 0.3.
    EXPECT_NEAR(offset.y, 0.15f, 1e-4f);
    EXPECT_NEAR(offset.z, 0.3f, 1e-4f);
    EXPECT_FLOAT_EQ(material->GetVector(WaterSurface::kWaveScale4).w, 0.45f);

    Ref<GameObject> pond = WaterObject("Pond", material);
    // Only the component is destroyed, not its object, so that it stops writing to the material it
    // shares with the pond and the scroller is the sole writer.
    Object::DestroyImmediate(water);
    pond->AddComponent<WaterWaveScroller>();
    Seconds(0.25, 0.25);
    // Now 1.75 s after the load: 10 * 1.75 / 20 = 0.875. Repeat leaves this as it is, where the
    // surface's IEEE remainder would give -0.125.
    EXPECT_NEAR(material->GetVector(WaterSurface::kWaveOffset).x, 0.875f, 1e-4f) << "wrapped into 0..1 with Repeat";
}

// Adds the tiled set-up: a root that carries the quality host and the planar reflection, with two
// tiles as children. Tiles and host share one material, which is where the cases read most of the
// results.
class TiledWaterTest : public WaterTest {
protected:
    void SetUp() override {
        WaterTest::SetUp();
        material = Object::Create<Material>(Shader::Find("Water/Tiles"));
        // Setting even an empty texture gives the material the sampler property. Reflection
        // depends on it, as the case with a plain material shows.
        material->SetTexture(water_keys::kReflectionTexture, Ref<Texture>());
        root = GameObject::Create("Harbour");
        host = root->AddComponent<WaterQualityHost>();
        host->sharedMaterial = material;
        reflection = root->AddComponent<WaterPlanarReflection>();
        for (float x : {-30.0f, 30.0f}) {
            Ref<GameObject> tile = WaterObject("Tile", material, WaterSurface::kWaterLayer);
            tile->transform()->SetParent(root->transform(), false);
            // The tiles end up at x = -6 and 6, and each is 40 wide, so they overlap and the
            // camera sees both.
            tile->transform()->SetLocalPosition({x * 0.2f, 0, 0});
            tiles.push_back(tile->AddComponent<WaterTile>());
        }
    }

    int ReflectionRenders() const {
        int n = 0;
        // The first check keeps a record whose camera is gone from matching a reflection camera
        // that does not exist yet, since two empty handles could compare equal. The count runs
        // over all records since they were last cleared.
        for (const CameraRenderRecord& r : Camera::renderRecords()) n += r.camera && r.camera == reflection->reflectionCamera;
        return n;
    }

    Ref<Material> material;
    Ref<GameObject> root;
    Ref<WaterQualityHost> host;
    Ref<WaterPlanarReflection> reflection;
    std::vector<Ref<WaterTile>> tiles;
};

TEST_F(TiledWaterTest, QualityPicksTheShadersLevelOfDetailAndDepthSupportTheEdgeBlend) {
    struct Case {
        WaterQualityLevel quality;
        int lod;
    };
    for (const Case& c : {Case{WaterQualityLevel::High, 501}, Case{WaterQualityLevel::Medium, 301},
                          Case{WaterQualityLevel::Low, 201}}) {
        host->quality = c.quality;
        Frames(1);
        EXPECT_EQ(material->shader->maximumLOD, c.lod);
    }
    EXPECT_EQ(eye->depthTextureMode & DepthTextureMode::Depth, DepthTextureMode::Depth) << "the main camera";
    // The quality is still Low from the last row, so the edge blend follows depth support and not
    // the quality level.
    EXPECT_TRUE(Shader::IsKeywordEnabled(water_keys::kEdgeBlendOn));
    EXPECT_FALSE(Shader::IsKeywordEnabled(water_keys::kEdgeBlendOff));

    SystemInfo::SetRenderTextureFormatSupported(RenderTextureFormat::Depth, false);
    // Earlier frames switched depth on for this camera. It is reset here so that the later check
    // shows whether anything asks for it again.
    eye->depthTextureMode = DepthTextureMode::None;
    Frames(1);
    EXPECT_FALSE(host->edgeBlend);
    EXPECT_TRUE(Shader::IsKeywordEnabled(water_keys::kEdgeBlendOff));
    EXPECT_FALSE(Shader::IsKeywordEnabled(water_keys::kEdgeBlendOn));
    EXPECT_EQ(eye->depthTextureMode, DepthTextureMode::None) << "neither the host nor a tile asks for depth";
}

// Both tiles report each camera that sees them, and the reflection remembers the cameras already
// served in the frame. The records are not cleared in between, so the count goes from 2 to 4;
// without the memory it would reach 4 in the first frame.
TEST_F(TiledWaterTest, EveryCameraIsReflectedOncePerFrameHoweverManyTilesItSees) {
    Ref<Camera> second = MakeCamera("Second", {4, 6, -25});
    Frames(1);
    ASSERT_TRUE(reflection->reflectionCamera);
    EXPECT_EQ(ReflectionRenders(), 2) << "two cameras, two tiles each";
    EXPECT_EQ(reflection->renderedCameras.size(), 2u);
    Frames(1);
    EXPECT_EQ(ReflectionRenders(), 4) << "again the next frame";
    EXPECT_EQ(material->GetTexture(water_keys::kReflectionTexture), reflection->reflectionCamera->targetTexture);
    EXPECT_EQ(reflection->reflectionCamera->cullingMask & (1 << WaterSurface::kWaterLayer), 0);
    EXPECT_EQ(reflection->reflectionCamera->gameObject()->name(), "Harbour ReflectionCamera Eye")
        << "made for the first camera, serving both";
    EXPECT_TRUE(Shader::IsKeywordEnabled(water_keys::kReflective));
    EXPECT_FALSE(GL::invertCulling());

    // Disabling must swap the keywords, or the shader would go on sampling a reflection that is no
    // longer rendered.
    reflection->SetEnabled(false);
    EXPECT_TRUE(Shader::IsKeywordEnabled(water_keys::kSimple));
    EXPECT_FALSE(Shader::IsKeywordEnabled(water_keys::kReflective));
}

TEST_F(TiledWaterTest, TheReflectionTextureIsHalfTheCameraWithADeepDepthBuffer) {
    Frames(1);
    ASSERT_TRUE(reflection->reflectionCamera);
    const Ref<RenderTexture> texture = reflection->reflectionCamera->targetTexture;
    // Half of the 1334 by 750 screen set up for the tests.
    EXPECT_EQ(texture->width(), 667);
    EXPECT_EQ(texture->height(), 375);
    EXPECT_EQ(texture->depth(), 24);
    EXPECT_EQ(texture->hideFlags(), HideFlags::DontSave);
    EXPECT_FALSE(reflection->reflectionCamera->enabled());
}

TEST_F(TiledWaterTest, TheHandBuiltObliqueProjectionIsThePlatformsAndClipsAtTheOffsetPlane) {
    // The tilted normal fills more components of the clip plane than straight up does, so a
    // mistake in a single matrix term cannot hide behind zeros.
    for (const Vector3& normal : {Vector3::up, Vector3(0.2f, 1.0f, -0.1f).normalized()}) {
        const Matrix4x4 mirrored =
            eye->worldToCameraMatrix() * WaterSurface::BuildReflectionMatrix({normal.x, normal.y, normal.z, -0.07f});
        const Vector4 clip = WaterPlanarReflection::CameraSpacePlane(mirrored, Vector3::zero, normal, 0.07f);
        const Matrix4x4 hand = WaterPlanarReflection::ObliqueProjection(eye->projectionMatrix(), clip);
        const Matrix4x4 platform = eye->CalculateObliqueMatrix(clip);
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(hand[i], platform[i], 1e-5f) << i;
    }
    Frames(1);
    // The eye's record comes before the nested render it causes, so the last record belongs to the
    // reflection.
    const CameraRenderRecord& r = Camera::renderRecords().back();
    ASSERT_EQ(r.camera, reflection->reflectionCamera);
    EXPECT_TRUE(r.invertCulling);
    const Vector4 h = r.projectionMatrix * r.worldToCameraMatrix * Vector4(2, 0.07f, 3, 1);
    EXPECT_NEAR(h.z / h.w, -1.0f, 1e-3f);
    // The stored position is the eye's real one at height 6, not the mirrored one.
    EXPECT_NEAR(reflection->oldPosition.y, 6.0f, 1e-5f);
}

// Both components get the plain material before the first frame, so no reflection camera has
// rendered with the earlier one.
TEST_F(TiledWaterTest, WithoutTheSamplerPropertyNothingIsReflected) {
    Ref<Material> plain = Object::Create<Material>(Shader::Find("Water/Tiles"));
    host->sharedMaterial = plain;
    reflection->sharedMaterial = plain;
    Frames(1);
    EXPECT_EQ(ReflectionRenders(), 0);
}

TEST_F(TiledWaterTest, TilesFindTheirRootAndTheLightAndDisplacementReachTheShader) {
    Frames(1);
    for (const Ref<WaterTile>& tile : tiles) {
        EXPECT_EQ(tile->reflection, reflection);
        EXPECT_EQ(tile->host, host);
    }
    Ref<WaterTile> alone = WaterObject("Lone tile", material)->AddComponent<WaterTile>();
    Frames(1);
    // Its own object carries no reflection component, so the search ends empty.
    EXPECT_FALSE(alone->reflection) << "a tile without a parent looks on its own object";

    Ref<GameObject> sun = GameObject::Create("Sun");
    sun->transform()->SetEulerAngles({50, 30, 0});
    Ref<WaterSpecularDirection> specular = root->AddComponent<WaterSpecularDirection>();
    specular->specularLight = sun->transform();
    Frames(1);
    const Vector3 forward = sun->transform()->forward();
    const Vector4 direction = material->GetVector(water_keys::kLightDirection);
    EXPECT_NEAR(direction.x, forward.x, 1e-6f);
    EXPECT_NEAR(direction.y, forward.y, 1e-6f);
    EXPECT_NEAR(direction.z, forward.z, 1e-6f);
    // A w of 0 marks the vector as a direction and not a position.
    EXPECT_EQ(direction.w, 0.0f);

    Ref<WaterDisplacementSwitch> displacement = root->AddComponent<WaterDisplacementSwitch>();
    Frames(1);
    // Starts and ends with on, so both changes of state are covered, and the two keywords must be
    // opposite each time.
    for (bool on : {true, false, true}) {
        displacement->SetEnabled(on);
        EXPECT_EQ(Shader::IsKeywordEnabled(water_keys::kDisplacementOn), on);
        EXPECT_EQ(Shader::IsKeywordEnabled(water_keys::kDisplacementOff), !on);
    }
}

TEST_F(WaterTest, AMeshSnapshotPutsBackTheVerticesAndNormalsItTook) {
    Ref<Mesh> mesh = Object::Create<Mesh>();
    mesh->SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}});
    // The triangle lies flat in the xz plane, so its normals run along y and cannot equal the
    // Vector3::right written over them later.
    mesh->SetTriangles({0, 2, 1});
    mesh->RecalculateNormals();
    MeshSnapshot snapshot(mesh);
    mesh->SetVertices({{0, 1, 0}, {1, 2, 0}, {0, 3, 1}});
    mesh->SetNormals({Vector3::right, Vector3::right, Vector3::right});
    snapshot.Update();
    EXPECT_EQ(mesh->vertices()[2], Vector3(0, 0, 1));
    EXPECT_EQ(mesh->normals()[0], snapshot.normals[0]);
    EXPECT_NE(mesh->normals()[0], Vector3::right);
    Object::DestroyImmediate(mesh);
    // The snapshot still holds its handle to the destroyed mesh, so the update has to test it
    // before writing.
    snapshot.Update();
    EXPECT_FALSE(snapshot.mesh) << "a destroyed mesh is left alone";
}

}  // namespace
}  // namespace longhaul::test
