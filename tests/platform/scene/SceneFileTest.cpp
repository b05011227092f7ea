/*
 * Tests the path from JSON content files to live objects: prefabs, scenes, data assets, images and
 * texts. The fixture registers a few small reflected types, points the streaming assets path at a
 * fresh pack folder and writes files there; the tests then load them by pack-relative name without
 * the ending. References in the files are resolved to objects, components or shared assets, and
 * instantiating a prefab redirects the internal ones into the copy. Resources reports failures
 * through the log, while the direct SceneFile loaders return them in a string, and the malformed
 * cases check that such messages name the culprit.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/assets/Material.h"
#include "platform/assets/Mesh.h"
#include "platform/assets/PngCodec.h"
#include "platform/assets/Resources.h"
#include "platform/assets/ScriptableObject.h"
#include "platform/assets/Sprite.h"
#include "platform/assets/TextAsset.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioMixer.h"
#include "platform/assets/Texture2D.h"
#include "platform/core/GameObject.h"
#include "platform/core/MonoBehaviour.h"
#include "platform/io/Application.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicMaterial.h"
#include "platform/physics/Physics.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextMesh.h"
#include "platform/reflect/Reflect.h"
#include "platform/scene/SceneFile.h"
#include "platform/scene/SceneManager.h"
#include "support/PlatformFixture.h"

namespace scenetest {

using namespace engine;

// Held by value in Driver, so a copy of the component gets its own.
struct Tuning {
    float grip = 1;
    int gears = 6;
};

enum class Cargo { Boxes, Logs, Fuel };

// Held through a shared pointer in Driver, which makes it the case where copying the pointer would
// wrongly tie a copy to its original.
struct Manifest {
    std::string label;
    std::vector<int> weights;
};

// A data asset that several components can refer to.
class Definition : public ScriptableObject {
public:
    void OnEnable() override { ++enabled; }
    std::string title;
    int price = 0;
    // Counts OnEnable calls. It is not registered as a field, so content files cannot set it and
    // it is not mistaken for loaded data.
    int enabled = 0;
};

class Driver : public MonoBehaviour {
public:
    // Awake runs once, so this captures whether the reference was already filled in at that
    // moment; a later check of the seat itself could not tell.
    void Awake() override { seatKnownAtAwake = static_cast<bool>(seat); }
    Ref<Transform> seat;
    // Points at another Driver or at this one, which makes self-reference testable.
    Ref<Driver> partner;
    Ref<GameObject> cab;
    Ref<Definition> definition;
    Tuning tuning;
    Cargo cargo = Cargo::Boxes;
    std::vector<Ref<Transform>> mirrors;
    std::shared_ptr<Manifest> manifest;
    std::string nickname;
    bool seatKnownAtAwake = false;
};

ENGINE_REFLECT(Tuning, "Tests.Tuning", Field("grip", &Tuning::grip), Field("gears", &Tuning::gears));
ENGINE_REFLECT(Cargo, "Tests.Cargo", Enumerator("Boxes", Cargo::Boxes), Enumerator("Logs", Cargo::Logs),
               Enumerator("Fuel", Cargo::Fuel));
ENGINE_REFLECT_CLASS(Manifest, "Tests.Manifest", Field("label", &Manifest::label),
                     Field("weights", &Manifest::weights));
ENGINE_REFLECT(Definition, "Tests.Definition", Base<ScriptableObject>(), Field("title", &Definition::title),
               Field("price", &Definition::price));
// Only the fields listed here can be named in a file. seatKnownAtAwake is left out, as it is a
// result and not input.
ENGINE_REFLECT(Driver, "Tests.Driver", Base<MonoBehaviour>(), Field("seat", &Driver::seat),
               Field("partner", &Driver::partner), Field("cab", &Driver::cab), Field("definition", &Driver::definition),
               Field("tuning", &Driver::tuning), Field("cargo", &Driver::cargo), Field("mirrors", &Driver::mirrors),
               Field("manifest", &Driver::manifest), Field("nickname", &Driver::nickname));

class ContentTest : public test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // Has to come before any load, because files name types and fields by what is registered
        // here.
        RegisterTypes<Tuning, Cargo, Manifest, Definition, Driver>();
        pack = dataDir() / "pack";
        std::filesystem::create_directories(pack);
        Application::SetStreamingAssetsPath(pack.string());
    }
    // Creates missing folders and replaces an existing file, which lets the malformed cases reuse
    // one file name.
    void Write(const std::string& relative, const std::string& text) {
        auto file = pack / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    std::filesystem::path pack;
};

// Holds the reference forms a file can use: a path starting with the root's own name, the id of a
// component, and a data asset by its pack name. It also has a nested value, an enum by name, a
// list of references and a record.
const char* kTruckPrefab = R"({
  "object": {
    "name": "Truck",
    "components": [ { "type": "Driver", "id": "driver", "fields": {
        "seat": { "ref": "Truck/Cab" },
        "cab": { "ref": "Truck/Cab" },
        "partner": { "id": "driver" },
        "definition": { "asset": "definitions/Hauler" },
        "tuning": { "grip": 0.8, "gears": 12 },
        "cargo": "Logs",
        "mirrors": [ { "ref": "Truck/Cab/Left" }, { "ref": "Truck/Cab/Right" } ],
        "manifest": { "label": "timber", "weights": [ 3, 4 ] },
        "nickname": "Blue"
    } } ],
    "children": [
      { "name": "Cab", "position": [0, 2, 1],
        "children": [ { "name": "Left", "position": [-1, 0, 0] }, { "name": "Right", "position": [1, 0, 0] } ] }
    ]
  }
})";

const char* kHaulerAsset = R"({ "type": "Tests.Definition", "fields": { "title": "Hauler", "price": 90000 } })";

// Resolves the prefab's references twice over: to its own objects when loaded and to the copy's
// objects when instantiated. References to things outside the prefab must stay as they are.
TEST_F(ContentTest, InstantiatedPrefabReferencesPointIntoTheCopy) {
    Write("prefabs/Truck.prefab.json", kTruckPrefab);
    Write("definitions/Hauler.asset.json", kHaulerAsset);

    Ref<GameObject> prefab = Resources::Load<GameObject>("prefabs/Truck");
    ASSERT_TRUE(prefab) << (log().entries().empty() ? "" : log().entries().back().message);
    EXPECT_FALSE(prefab->activeInHierarchy()) << "prefab assets are never active";
    // The argument includes inactive objects, so the result is empty because the prefab belongs to
    // no scene and not merely because it is inactive.
    EXPECT_FALSE(Object::FindObjectOfType<Driver>(true)) << "prefab assets are not in any scene";
    EXPECT_EQ(Resources::Load<GameObject>("prefabs/Truck"), prefab) << "loaded once and shared";

    Ref<GameObject> copy = Object::Instantiate(prefab, Vector3{10, 0, 0}, Quaternion::identity);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->name(), "Truck (Clone)");
    Ref<Driver> driver = copy->GetComponent<Driver>();
    ASSERT_TRUE(driver);
    EXPECT_TRUE(driver->seatKnownAtAwake) << "fields are set before Awake";
    EXPECT_EQ(driver->seat, copy->transform()->Find("Cab"));
    EXPECT_EQ(driver->cab, copy->transform()->Find("Cab")->gameObject());
    // The id named the component itself, so the copy must be its own partner and not the prefab's.
    EXPECT_EQ(driver->partner, driver);
    ASSERT_EQ(driver->mirrors.size(), 2u);
    EXPECT_EQ(driver->mirrors[1], copy->transform()->Find("Cab/Right"));
    // The cab's local offset (0, 2, 1) is added to the position given to Instantiate, (10, 0, 0).
    EXPECT_FLOAT_EQ(driver->seat->position().x, 10.0f);
    EXPECT_FLOAT_EQ(driver->seat->position().y, 2.0f);

    Ref<Driver> original = prefab->GetComponent<Driver>();
    EXPECT_EQ(driver->definition, original->definition) << "references outside the prefab are kept";
    EXPECT_EQ(driver->definition->title, "Hauler");
    // One OnEnable although both the prefab and the copy use the asset: it was loaded once and
    // instantiating did not duplicate it.
    EXPECT_EQ(driver->definition->enabled, 1);
    EXPECT_NE(driver->manifest, original->manifest) << "records are copied, not shared";
    EXPECT_EQ(driver->manifest->weights, (std::vector<int>{3, 4}));
    EXPECT_EQ(driver->cargo, Cargo::Logs);
    EXPECT_FLOAT_EQ(driver->tuning.grip, 0.8f);
    EXPECT_EQ(driver->tuning.gears, 12);
    EXPECT_EQ(driver->nickname, "Blue");
}

// The same redirecting for an object built in code. What lies below the copied root is remapped;
// what lies outside is kept.
TEST_F(ContentTest, InstantiateCopiesALiveObjectAndReturnsTheMatchingComponent) {
    auto truck = GameObject::Create("Truck");
    auto cab = GameObject::Create("Cab");
    cab->transform()->SetParent(truck->transform());
    auto driver = truck->AddComponent<Driver>();
    driver->seat = cab->transform();
    auto outside = GameObject::Create("Depot");
    driver->cab = outside;

    // Passing a component copies its whole object, children included, and returns the counterpart
    // of that component.
    Ref<Driver> copy = Object::Instantiate(driver);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, driver);
    EXPECT_EQ(copy->seat->gameObject()->name(), "Cab");
    EXPECT_NE(copy->seat, driver->seat);
    // The depot is not a child of the truck, so both drivers share it.
    EXPECT_EQ(copy->cab, outside);
}

// LoadScene takes a name, which scenes.json maps to a file.
TEST_F(ContentTest, SceneFilesLoadThroughTheSceneList) {
    Write("scenes/Depot.scene.json", R"({ "objects": [
        { "name": "Yard", "components": [ { "type": "Driver", "fields": { "seat": { "ref": "Yard/Gate" } } } ],
          "children": [ { "name": "Gate", "active": false } ] },
        { "name": "Office", "tag": "Respawn", "layer": 4, "rotation": [0, 90, 0] }
    ] })");
    Write("scenes.json", R"({ "scenes": [ { "name": "Depot", "file": "scenes/Depot.scene.json" } ] })");
    ASSERT_TRUE(SceneManager::LoadScene("Depot"));
    Ref<GameObject> yard = GameObject::Find("Yard");
    ASSERT_TRUE(yard);
    EXPECT_TRUE(yard->GetComponent<Driver>()->seatKnownAtAwake);
    // The child is inactive from the start, yet the path in the driver's seat and Transform::Find
    // both reach it.
    EXPECT_FALSE(yard->transform()->Find("Gate")->gameObject()->activeSelf());
    Ref<GameObject> office = GameObject::FindWithTag("Respawn");
    ASSERT_TRUE(office);
    EXPECT_EQ(office->layer(), 4);
    // The tolerance allows for the angle passing through a rotation and back.
    EXPECT_NEAR(office->transform()->eulerAngles().y, 90.0f, 1e-3f);
}

struct MalformedCase {
    const char* name;
    const char* text;
    // Text the error message has to contain, so that an author can locate the mistake.
    const char* mentions;
};

TEST_F(ContentTest, MalformedFilesFailCleanlyNamingTheFileObjectAndField) {
    const MalformedCase cases[] = {
        {"syntax", R"({ "objects": [ { "name": "A", } ] })", "malformed JSON"},
        {"unknown type", R"({ "objects": [ { "name": "A", "components": [ { "type": "Nope" } ] } ] })", "'A'"},
        {"unknown field", R"({ "objects": [ { "name": "A", "components": [ { "type": "Driver", "fields": { "speed": 1 } } ] } ] })", "Driver.speed"},
        {"wrong value", R"({ "objects": [ { "name": "A", "components": [ { "type": "Driver", "fields": { "nickname": 5 } } ] } ] })", "Driver.nickname"},
        {"bad enum", R"({ "objects": [ { "name": "A", "components": [ { "type": "Driver", "fields": { "cargo": "Sand" } } ] } ] })", "Sand"},
        {"dangling ref", R"({ "objects": [ { "name": "A", "components": [ { "type": "Driver", "fields": { "seat": { "ref": "B" } } } ] } ] })", "no object 'B'"},
        {"bad position", R"({ "objects": [ { "name": "A", "position": [1, 2] } ] })", "position"},
    };
    // The cases write to the same path in turn, so each load has to read the file afresh.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write("scenes/Bad.scene.json", c.text);
        SceneManager::SetBuildList({{"Bad", "scenes/Bad.scene.json", {}}});
        int errorsBefore = CountLog(LogType::Error);
        EXPECT_FALSE(SceneManager::LoadScene("Bad", LoadSceneMode::Additive));
        // Exactly one new error, so one mistake does not set off a chain of messages and back()
        // below is certain to be the one meant.
        ASSERT_EQ(CountLog(LogType::Error), errorsBefore + 1);
        const std::string& line = log().entries().back().message;
        EXPECT_NE(line.find("Bad.scene.json"), std::string::npos) << line;
        EXPECT_NE(line.find(c.mentions), std::string::npos) << line;
        // Object A is valid in most of these files and the fault comes later in the text, so a
        // loader that built as it read would leave A behind.
        EXPECT_FALSE(GameObject::Find("A")) << "nothing of a failed file stays";
        EXPECT_FALSE(SceneManager::GetSceneByName("Bad").IsValid());
    }
}

TEST_F(ContentTest, ResourceNamesThatLeaveThePackAreRefused) {
    Write("texts/readme.txt", "inside");
    // Lies one level above the pack, just where the first two names below lead. The file exists,
    // so a refusal cannot be confused with a missing asset.
    std::ofstream(dataDir() / "secret.txt") << "outside";
    EXPECT_EQ(Resources::Load<TextAsset>("texts/readme")->text(), "inside");
    // Two climb out of the pack, one of them through a folder inside it, then come a Unix absolute
    // path, a drive path and a backslash. The last would stay inside the pack on Windows but is
    // refused as well.
    const char* bad[] = {"../secret", "texts/../../secret", "/etc/passwd", "C:/Windows/win", "texts\\readme"};
    for (const char* name : bad) {
        SCOPED_TRACE(name);
        int before = CountLog(LogType::Error);
        EXPECT_FALSE(Resources::Load<TextAsset>(name));
        // A refused name logs an error, whereas a name that is merely absent does not.
        EXPECT_EQ(CountLog(LogType::Error), before + 1);
    }
}

// Physic materials are data assets, so colliders of different files share one by reference;
// other engine objects are not.
TEST_F(ContentTest, PhysicMaterialsAreDataAssetsThatCollidersShare) {
    Write("materials/Ice.asset.json",
          R"({ "type": "PhysicMaterial", "fields": { "dynamicFriction": 0.05, "bounciness": 0.1 } })");
    Write("prefabs/Rink.prefab.json", R"({ "object": { "name": "Rink", "components": [
        { "type": "BoxCollider", "fields": { "sharedMaterial": { "asset": "materials/Ice" } } } ] } })");
    // A registered component type, but not one that may stand as an asset of its own; it is loaded
    // at the end for the refusal.
    Write("materials/Body.asset.json", R"({ "type": "Rigidbody", "fields": {} })");

    auto ice = Resources::Load<PhysicMaterial>("materials/Ice");
    ASSERT_TRUE(ice) << (log().entries().empty() ? "" : log().entries().back().message);
    EXPECT_FLOAT_EQ(ice->dynamicFriction, 0.05f);
    EXPECT_FLOAT_EQ(ice->staticFriction, 0.6f) << "unnamed fields keep their defaults";
    EXPECT_FLOAT_EQ(ice->bounciness, 0.1f);
    EXPECT_EQ(ice->name(), "Ice");
    auto rink = Resources::Load<GameObject>("prefabs/Rink");
    ASSERT_TRUE(rink);
    // The collider holds the very object loaded by name above, not an equal copy.
    EXPECT_EQ(rink->GetComponent<BoxCollider>()->sharedMaterial(), ice);

    std::string error;
    // Called directly instead of through Resources, so the reason arrives in the string.
    EXPECT_FALSE(SceneFile::LoadDataAsset(pack / "materials/Body.asset.json", error));
    EXPECT_NE(error.find("is not a data asset type"), std::string::npos) << error;
}

// A material asset names its shader and sets colour and float properties; renderers of a prefab
// share it by reference. A malformed one loads nothing and says why.
TEST_F(ContentTest, TextMeshKeepsItsAuthoredTextAnchorAlignmentAndSize) {
    Write("prefabs/Label.prefab.json", R"({ "object": { "name": "Label", "components": [
        { "type": "TextMesh", "fields": { "text": "Cargo 2", "anchor": "MiddleCenter", "alignment": "Right",
          "fontSize": 48 } } ] } })");
    auto label = Resources::Load<GameObject>("prefabs/Label");
    ASSERT_TRUE(label) << (log().entries().empty() ? "" : log().entries().back().message);
    // Runs the same checks on the prefab as loaded and on an instance, so a field lost in copying
    // shows up as well as one lost in parsing.
    for (const Ref<GameObject>& object : {label, Object::Instantiate(label)}) {
        auto text = object->GetComponent<TextMesh>();
        ASSERT_TRUE(text);
        EXPECT_EQ(text->text, "Cargo 2");
        EXPECT_EQ(text->anchor, TextAnchor::MiddleCenter);
        EXPECT_EQ(text->alignment, TextAlignment::Right);
        EXPECT_EQ(text->fontSize, 48);
    }
}

// Materials have their own layout: the shader and the property groups sit at the top level, not
// under "fields" as for reflected types.
TEST_F(ContentTest, MaterialsAreDataAssetsOfShaderColoursAndFloats) {
    Write("materials/Paint.asset.json", R"({ "type": "Material", "shader": "Tests/Paint",
        "colors": { "_Tint": [0.5, 0.25, 1], "_Edge": [0, 0, 0, 0.5] }, "floats": { "_Gloss": 0.75 } })");
    Write("prefabs/Panel.prefab.json", R"({ "object": { "name": "Panel", "components": [
        { "type": "MeshRenderer", "fields": { "sharedMaterials": [ { "asset": "materials/Paint" } ] } } ] } })");
    auto paint = Resources::Load<Material>("materials/Paint");
    ASSERT_TRUE(paint) << (log().entries().empty() ? "" : log().entries().back().message);
    EXPECT_EQ(paint->name(), "Paint");
    ASSERT_TRUE(paint->shader);
    EXPECT_EQ(paint->shader->name(), "Tests/Paint");
    // Three numbers are accepted as a colour and get alpha 1; four set it, as with _Edge.
    EXPECT_EQ(paint->GetColor("_Tint"), Color(0.5f, 0.25f, 1.0f, 1.0f)) << "alpha 1 when left out";
    EXPECT_EQ(paint->GetColor("_Edge"), Color(0.0f, 0.0f, 0.0f, 0.5f));
    EXPECT_FLOAT_EQ(paint->GetFloat("_Gloss"), 0.75f);
    EXPECT_FALSE(paint->HasProperty("_Other"));
    auto panel = Resources::Load<GameObject>("prefabs/Panel");
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->GetComponent<MeshRenderer>()->sharedMaterial(), paint);

    const struct {
        const char* text;
        const char* reason;
    } bad[] = {
        {R"({ "type": "Material" })", "names its shader"},
        {R"({ "type": "Material", "shader": "" })", "names its shader"},
        {R"({ "type": "Material", "shader": "S", "colors": { "_Tint": [1, 0] } })", "colour '_Tint'"},
        {R"({ "type": "Material", "shader": "S", "colors": { "_Tint": [1, 0, "x"] } })", "colour '_Tint'"},
        {R"({ "type": "Material", "shader": "S", "floats": { "_Gloss": "high" } })", "float '_Gloss'"},
        {R"({ "type": "Material", "shader": "S", "floats": [1] })", "\"floats\" is an array"},
        {R"({ "type": "Material", "shader": "S", "fields": {} })", "not 'fields'"},
    };
    for (const auto& c : bad) {
        Write("materials/Bad.asset.json", c.text);
        std::string error;
        EXPECT_FALSE(SceneFile::LoadDataAsset(pack / "materials/Bad.asset.json", error)) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << ": " << error;
    }
}

TEST_F(ContentTest, MaterialsAlsoCarryVectorsEmptyTexturesAndTags) {
    Write("materials/Water.asset.json", R"({ "type": "Material", "shader": "Tests/Water",
        "vectors": { "WaveSpeed": [1, -2, 3.5, 0] }, "textures": { "_ReflectionTex": null },
        "tags": { "WaterMode": "Refractive" } })");
    auto water = Resources::Load<Material>("materials/Water");
    ASSERT_TRUE(water) << (log().entries().empty() ? "" : log().entries().back().message);
    EXPECT_EQ(water->GetVector("WaveSpeed"), Vector4(1, -2, 3.5f, 0));
    // A null texture declares the property without giving it a texture, so the property exists
    // while the lookup comes back empty.
    EXPECT_TRUE(water->HasProperty("_ReflectionTex"));
    EXPECT_FALSE(water->GetTexture("_ReflectionTex"));
    EXPECT_EQ(water->GetTag("WaterMode"), "Refractive");

    const struct {
        const char* text;
        const char* reason;
    } bad[] = {
        {R"({ "type": "Material", "shader": "S", "vectors": { "V": [1, 2, 3] } })", "vector 'V'"},
        {R"({ "type": "Material", "shader": "S", "textures": { "_T": 3 } })", "texture '_T'"},
        {R"({ "type": "Material", "shader": "S", "textures": { "_T": "textures/Missing" } })", "no texture asset"},
        {R"({ "type": "Material", "shader": "S", "tags": { "Mode": 2 } })", "tag 'Mode'"},
    };
    for (const auto& c : bad) {
        Write("materials/Bad.asset.json", c.text);
        std::string error;
        EXPECT_FALSE(SceneFile::LoadDataAsset(pack / "materials/Bad.asset.json", error)) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << ": " << error;
    }
}

// A mixer asset is a group tree with exposed volumes and snapshots; sources and behaviours
// reference its groups and snapshots as parts of it.
TEST_F(ContentTest, MixersAreDataAssetsWhoseGroupsAndSnapshotsAreReferencedAsParts) {
    // Group paths start at Master, a root the file does not declare. Music and SFX name no parent
    // and land directly below it, while Engine names SFX by its full path.
    Write("audio/Mix.asset.json", R"({ "type": "AudioMixer", "updateMode": "UnscaledTime",
        "groups": [ { "name": "Music" }, { "name": "SFX", "volume": -6 }, { "name": "Engine", "parent": "Master/SFX" } ],
        "exposedParameters": { "MusicVolume": "Master/Music" },
        "snapshots": [ { "name": "World", "levels": { "Master/Music": -80 } }, { "name": "Menu" } ] })");
    Write("prefabs/Radio.prefab.json", R"({ "object": { "name": "Radio", "components": [
        { "type": "AudioSource", "fields": { "outputAudioMixerGroup": { "asset": "audio/Mix", "subAsset": "Master/SFX/Engine" } } } ] } })");
    auto mixer = Resources::Load<AudioMixer>("audio/Mix");
    ASSERT_TRUE(mixer) << (log().entries().empty() ? "" : log().entries().back().message);
    EXPECT_EQ(mixer->updateMode, AudioMixerUpdateMode::UnscaledTime);
    Ref<AudioMixerGroup> engineGroup = mixer->FindGroup("Master/SFX/Engine");
    ASSERT_TRUE(engineGroup);
    // Gain multiplies up the tree. Engine sets no volume of its own, so SFX's -6 dB is what
    // remains, a factor of about 0.5.
    EXPECT_NEAR(engineGroup->Gain(), DecibelsToGain(-6.0f), 1e-6f) << "the parent's volume counts";
    EXPECT_EQ(mixer->exposedParameters(), std::vector<std::string>{"MusicVolume"});
    ASSERT_TRUE(mixer->FindSnapshot("World"));
    // With a duration of 0 the level is in place at once, without a frame having to run.
    mixer->FindSnapshot("World")->TransitionTo(0.0f);
    EXPECT_FLOAT_EQ(mixer->FindGroup("Master/Music")->Level(), -80.0f);
    auto radio = Resources::Load<GameObject>("prefabs/Radio");
    ASSERT_TRUE(radio) << (log().entries().empty() ? "" : log().entries().back().message);
    // The subAsset path leads to the same group object that FindGroup returned, so changes to the
    // mixer reach the source.
    EXPECT_EQ(radio->GetComponent<AudioSource>()->outputAudioMixerGroup, engineGroup);

    const struct {
        const char* text;
        const char* reason;
    } bad[] = {
        {R"({ "type": "AudioMixer", "groups": [ { "name": "A", "parent": "Master/B" } ] })", "no group 'Master/B'"},
        {R"({ "type": "AudioMixer", "groups": [ { "name": "A" }, { "name": "A" } ] })", "given twice"},
        {R"({ "type": "AudioMixer", "groups": [ { "name": "A/B" } ] })", "may not hold '/'"},
        {R"({ "type": "AudioMixer", "exposedParameters": { "V": "Master/None" } })", "parameter 'V'"},
        {R"({ "type": "AudioMixer", "snapshots": [ { "name": "S", "levels": { "Master": "loud" } } ] })", "not a number"},
        {R"({ "type": "AudioMixer", "updateMode": "Fast" })", "updateMode"},
        {R"({ "type": "AudioMixer", "fields": {} })", "not 'fields'"},
    };
    for (const auto& c : bad) {
        Write("audio/Bad.asset.json", c.text);
        std::string error;
        EXPECT_FALSE(SceneFile::LoadDataAsset(pack / "audio/Bad.asset.json", error)) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << ": " << error;
    }
    // The mixer itself is sound here; only the part asked for is missing, and that must fail the
    // whole prefab and not leave the member null.
    Write("prefabs/Lost.prefab.json", R"({ "object": { "name": "Lost", "components": [
        { "type": "AudioSource", "fields": { "outputAudioMixerGroup": { "asset": "audio/Mix", "subAsset": "Master/Voice" } } } ] } })");
    std::string error;
    EXPECT_FALSE(SceneFile::LoadPrefab(pack / "prefabs/Lost.prefab.json", error));
    EXPECT_NE(error.find("no AudioMixerGroup 'Master/Voice'"), std::string::npos) << error;
}

// A mesh asset is its vertices and one triangle list; mesh filters and colliders share it.
TEST_F(ContentTest, MeshesAreDataAssetsOfVerticesAndTriangles) {
    // Two triangles share the edge between vertices 1 and 2. The order 0, 1, 2 gives (0, 1, 0) ×
    // (1, 0, 0) = (0, 0, -1), so the quad faces -z.
    Write("meshes/Quad.asset.json", R"({ "type": "Mesh", "vertices": [[0, 0, 0], [0, 1, 0], [1, 0, 0], [1, 1, 0]],
        "triangles": [0, 1, 2, 2, 1, 3] })");
    Write("prefabs/Sign.prefab.json", R"({ "object": { "name": "Sign", "components": [
        { "type": "MeshFilter", "fields": { "sharedMesh": { "asset": "meshes/Quad" } } },
        { "type": "MeshCollider", "fields": { "sharedMesh": { "asset": "meshes/Quad" } } } ] } })");
    auto quad = Resources::Load<Mesh>("meshes/Quad");
    ASSERT_TRUE(quad) << (log().entries().empty() ? "" : log().entries().back().message);
    EXPECT_EQ(quad->vertices().size(), 4u);
    EXPECT_EQ(quad->triangles(), (std::vector<int>{0, 1, 2, 2, 1, 3}));
    // The file gives no normals and may not, so these are worked out from the triangles on
    // loading, one per vertex.
    ASSERT_EQ(quad->normals().size(), 4u);
    EXPECT_LT(Vector3::Distance(quad->normals()[0], Vector3(0, 0, -1)), 1e-5f);
    EXPECT_EQ(quad->bounds.max(), Vector3(1, 1, 0));
    auto sign = Resources::Load<GameObject>("prefabs/Sign");
    ASSERT_TRUE(sign);
    // Filter and collider hold the same mesh object, so the geometry exists once.
    EXPECT_EQ(sign->GetComponent<MeshFilter>()->sharedMesh(), quad);
    EXPECT_EQ(sign->GetComponent<MeshCollider>()->sharedMesh(), quad);

    const struct {
        const char* text;
        const char* reason;
    } bad[] = {
        {R"({ "type": "Mesh", "triangles": [] })", "a list \"vertices\""},
        {R"({ "type": "Mesh", "vertices": [[0, 0]], "triangles": [] })", "vertex 0"},
        {R"({ "type": "Mesh", "vertices": [[0, 0, 0]], "triangles": [0, 0, 1] })", "triangle index 2"},
        {R"({ "type": "Mesh", "vertices": [[0, 0, 0]], "triangles": [0, -1, 0] })", "triangle index 1"},
        {R"({ "type": "Mesh", "vertices": [[0, 0, 0]], "triangles": [0, 0] })", "multiple of 3"},
        {R"({ "type": "Mesh", "vertices": [], "triangles": [], "normals": [] })", "not 'normals'"},
        {R"({ "type": "Mesh", "vertices": [[0, 0, 0]], "triangles": [], "uv": [] })", "1 vertices and 0 uv"},
        {R"({ "type": "Mesh", "vertices": [[0, 0, 0]], "triangles": [], "uv": [[0]] })", "uv 0"},
    };
    for (const auto& c : bad) {
        Write("meshes/Bad.asset.json", c.text);
        std::string error;
        EXPECT_FALSE(SceneFile::LoadDataAsset(pack / "meshes/Bad.asset.json", error)) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << ": " << error;
    }
}

// A mesh may carry one uv per vertex, which a ray's hit on its collider interpolates; a sprite
// member may name an image, which it shows whole.
TEST_F(ContentTest, MeshUvAndImagesAsSpritesReadFromFiles) {
    // A 4 by 4 floor whose uv is (x / 4, z / 4), so the expected coordinate of any hit can be
    // worked out directly.
    Write("meshes/Map.asset.json", R"({ "type": "Mesh", "vertices": [[0, 0, 0], [0, 0, 4], [4, 0, 4], [4, 0, 0]],
        "triangles": [0, 1, 2, 0, 2, 3], "uv": [[0, 0], [0, 1], [1, 1], [1, 0]] })");
    auto map = Resources::Load<Mesh>("meshes/Map");
    ASSERT_TRUE(map);
    ASSERT_EQ(map->uv().size(), 4u);
    EXPECT_EQ(map->uv()[2], Vector2(1, 1));
    GameObject::Create("Map")->AddComponent<MeshCollider>()->SetSharedMesh(map);
    RaycastHit hit;
    // Hits the floor at x 1, z 3, inside the first triangle with weights 0.25, 0.5 and 0.25. The
    // uv comes to 0.5 · (0, 1) + 0.25 · (1, 1) = (0.25, 0.75).
    ASSERT_TRUE(Physics::Raycast(Vector3(1, 5, 3), Vector3::down, hit, 10.0f));
    EXPECT_NEAR(hit.textureCoord.x, 0.25f, 1e-5f);
    EXPECT_NEAR(hit.textureCoord.y, 0.75f, 1e-5f);

    // Six by two pixels of four bytes each. The sides differ so that a swap of width and height
    // would show.
    const std::vector<uint8_t> pixels(6 * 2 * 4, 200);
    const std::vector<uint8_t> png = PngCodec::Encode(pixels, 6, 2);
    Write("signs/Town.png", std::string(png.begin(), png.end()));
    Write("prefabs/Plate.prefab.json", R"({ "object": { "name": "Plate", "components": [
        { "type": "SpriteRenderer", "fields": { "sprite": { "asset": "signs/Town" } } } ] } })");
    auto plate = Resources::Load<GameObject>("prefabs/Plate");
    ASSERT_TRUE(plate);
    Ref<Sprite> sprite = plate->GetComponent<SpriteRenderer>()->sprite;
    ASSERT_TRUE(sprite);
    // The sprite is built over the shared texture asset, so loading the image by name gives the
    // same texture.
    EXPECT_EQ(sprite->texture(), Resources::Load<Texture2D>("signs/Town"));
    EXPECT_EQ(sprite->rect().width, 6.0f);
    EXPECT_EQ(sprite->rect().height, 2.0f);
    // The pivot is in pixels and defaults to the centre: half of 6 and half of 2.
    EXPECT_EQ(sprite->pivot(), Vector2(3, 1));
}

TEST_F(ContentTest, LoadAllIsOrderedByPathAndFiltersByType) {
    // Written before a, so a result in order of creation would fail the checks below.
    Write("defs/b.asset.json", R"({ "type": "Tests.Definition", "fields": { "title": "b" } })");
    Write("defs/a.asset.json", R"({ "type": "Tests.Definition", "fields": { "title": "a" } })");
    Write("defs/sub/c.asset.json", R"({ "type": "Tests.Definition", "fields": { "title": "c" } })");
    Write("defs/notes.txt", "not a definition");
    auto all = Resources::LoadAll<Definition>("defs");
    // The subfolder is searched too, and the text file is passed over because it does not load as
    // a Definition.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0]->title, "a");
    EXPECT_EQ(all[1]->title, "b");
    EXPECT_EQ(all[2]->title, "c");
    EXPECT_EQ(all[0]->name(), "a");
    EXPECT_EQ(Resources::LoadAll<TextAsset>("defs").size(), 1u);
    Resources::UnloadUnusedAssets();
    EXPECT_EQ(Resources::unloadUnusedAssetsCount(), 1);
}

TEST_F(ContentTest, TexturesAndTextsLoadByTheirEnding) {
    Texture2D source(3, 2);
    // Sets a corner pixel away from the origin, so a flipped row or column would move it.
    source.SetPixel(2, 1, Color(Color32{10, 20, 30, 255}));
    auto png = source.EncodeToPNG();
    std::filesystem::create_directories(pack / "textures");
    // Binary mode keeps the PNG bytes as they are; text mode may translate newline bytes on some
    // platforms.
    std::ofstream(pack / "textures/logo.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                                        static_cast<std::streamsize>(png.size()));
    // The same name with another ending. The type asked for decides which of the two files is
    // loaded.
    Write("textures/logo.txt", "a note beside the logo");

    Ref<Texture2D> logo = Resources::Load<Texture2D>("textures/logo");
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->width(), 3);
    // Each byte comes back as a fraction of 255.
    EXPECT_EQ(logo->GetPixel(2, 1), (Color{10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 1}));
    EXPECT_EQ(Resources::Load<TextAsset>("textures/logo")->text(), "a note beside the logo");
    // A missing name gives an empty handle without a log entry, so callers may probe for optional
    // assets.
    EXPECT_FALSE(Resources::Load<Texture2D>("textures/missing"));
    EXPECT_EQ(CountLog(LogType::Error), 0) << "a missing asset is not an error";
}

}  // namespace scenetest
