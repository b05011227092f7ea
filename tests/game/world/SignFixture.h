/*
 * Prepares a content folder under the test's data directory, a registry with a new name table, and
 * a flat square of map that a test paints with its own texels. SetUp points the streaming assets
 * path at that folder before it creates the registry. Tests then call Write and MakeMap
 * themselves, and map stays null until MakeMap has run.
 */
#pragma once
// Shared set-up of the sign tests: a content pack of the test's own, a sign registry, and a
// country map on the map layer whose mesh spans x, z in 0..8.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/world/RoadSigns.h"
#include "platform/assets/Material.h"
#include "platform/assets/Mesh.h"
#include "platform/assets/Texture2D.h"
#include "platform/io/Application.h"
#include "platform/physics/Collider.h"
#include "platform/render/MeshRenderer.h"
#include "support/GameFixture.h"

namespace longhaul::test {

class SignTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        pack = dataDir() / "pack";
        Application::SetStreamingAssetsPath(pack.string());
        registry = GameObject::Create("RoadSignRegistry")->AddComponent<RoadSignRegistry>();
        registry->names = ScriptableObject::CreateInstance<SignNameTable>();
    }

    void Write(const std::string& relative, const std::string& bytes) {
        std::filesystem::path file = pack / relative;
        // A file stream does not create folders, so a nested relative path needs them made first.
        // The temporary stream closes at the end of its statement, which hands the bytes over
        // before Write returns.
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }

    // Texels in rows from v = 0; uv = (x, z) / 8 * uvSpan.
    Ref<Texture2D> MakeMap(int width, int height, const std::vector<Color>& texels, float uvSpan,
                           TextureWrapMode wrap = TextureWrapMode::Repeat) {
        auto texture = Object::Create<Texture2D>(width, height, TextureFormat::RGBA32, false);
        texture->SetPixels(texels);
        texture->Apply();
        texture->wrapMode = wrap;
        auto mesh = Object::Create<Mesh>();
        mesh->SetVertices({{0, 0, 0}, {0, 0, 8}, {8, 0, 8}, {8, 0, 0}});
        // With uvSpan 2, x = 6 gives u = 6 / 8 * 2 = 1.5, which Repeat wraps to 0.5.
        mesh->SetUV({{0, 0}, {0, uvSpan}, {uvSpan, uvSpan}, {uvSpan, 0}});
        mesh->SetTriangles({0, 1, 2, 0, 2, 3});
        map = GameObject::Create("CountryMap");
        map->SetLayer(RoadSignRegistry::kMapLayer);
        map->AddComponent<MeshCollider>()->SetSharedMesh(mesh);
        auto material = Object::Create<Material>(Shader::Find("Standard"));
        material->SetMainTexture(texture);
        map->AddComponent<MeshRenderer>()->SetSharedMaterial(material);
        return texture;
    }

    std::filesystem::path pack;
    Ref<RoadSignRegistry> registry;
    Ref<GameObject> map;
};

}  // namespace longhaul::test
