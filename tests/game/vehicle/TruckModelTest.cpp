// Truck models: part objects under their anchors, the level-of-detail merge, the wheel models,
// the menus' models and the thumbnail snapshot.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "game/career/CareerState.h"
#include "game/career/PaintHelper.h"
#include "game/career/PaintMaterialOps.h"
#include "game/events/TruckEvents.h"
#include "game/vehicle/FuelTank.h"
#include "game/vehicle/PaintSwitcher.h"
#include "game/vehicle/TruckLodBuilder.h"
#include "game/vehicle/TruckPartVisualSwitch.h"
#include "game/vehicle/TruckPartsView.h"
#include "game/vehicle/TruckSnapshotCamera.h"
#include "game/vehicle/TruckSpawner.h"
#include "game/vehicle/TyreWheel.h"
#include "game/vehicle/WheelModelSwapper.h"
#include "platform/assets/Material.h"
#include "platform/assets/Mesh.h"
#include "platform/assets/Resources.h"
#include "platform/assets/Texture2D.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/LODGroup.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "support/GameFixture.h"

namespace longhaul::test {
namespace {

// Builds small trucks from prefabs and materials that each test writes itself, runs the vehicle
// code on them and checks the resulting object tree, renderers, events and log. The fixture points
// the resource loader at a pack folder, and its helpers write JSON there and assemble a truck with
// anchors, a parts view, quad meshes and paint. Files must be written before the call that loads
// them, and saved paint must be on the record before the spawner applies parts or paint. The tests
// then go from single parts through visual switches, paint, wheels and the merge to the showroom
// and dealer models and the snapshot.
class TruckModelTest : public CareerTest {
protected:
    void SetUp() override {
        CareerTest::SetUp();
        // The folder has to be the streaming assets path before a test loads anything, since the
        // prefabs and materials written by the helpers are looked up by paths relative to it.
        pack = dataDir() / "pack";
        Application::SetStreamingAssetsPath(pack.string());
    }

    // The path is relative to the pack and has no extension. The extra text is pasted as raw JSON
    // straight after the quoted name, inside the "object" braces, so it must start with a comma:
    // `, "children": [...]` works, while an empty string leaves an object with a name and nothing
    // else.
    void WritePrefab(const std::string& path, const std::string& name, const std::string& extra = "") {
        const auto file = pack / (path + ".prefab.json");
        // An output stream does not create missing folders; without this the write would fail
        // without a word and the later load would find no prefab.
        std::filesystem::create_directories(file.parent_path());
        // The stream is a temporary, so it is flushed and closed at the end of the statement and
        // the file is complete before the test goes on to load it.
        std::ofstream(file) << R"({ "object": { "name": ")" + name + R"(")" + extra + " } }";
    }

    // A model root with one anchor per slot and a parts view over it.
    struct Model {
        Ref<GameObject> object;
        Ref<TruckPartsView> view;
    };
    // Builds the tree Truck > ModelRoot > one "Anchor<slot>" per given slot. A slot left out of
    // the list has no anchor, which some tests use on purpose; an empty list gives a truck that
    // can carry fixed renderers but no parts.
    static Model MakeModel(std::initializer_list<Ref<PartSlot>> anchored) {
        Model m;
        m.object = GameObject::Create("Truck");
        Ref<GameObject> root = GameObject::Create("ModelRoot");
        root->transform()->SetParent(m.object->transform(), false);
        for (const Ref<PartSlot>& slot : anchored) {
            Ref<GameObject> anchor = GameObject::Create("Anchor" + slot->name());
            anchor->transform()->SetParent(root->transform(), false);
            // The offset keeps anchors away from the origin, so a part that was created but never
            // placed under its anchor fails the position check.
            anchor->transform()->SetLocalPosition(Vector3(0.0f, 2.0f, 1.0f));
            anchor->AddComponent<PartAnchor>()->slot = slot;
        }
        // The view sits on the truck object and not on the root, because the spawner is handed the
        // truck object.
        m.view = m.object->AddComponent<TruckPartsView>();
        m.view->modelRoot = root;
        return m;
    }
    // The model name is the prefab's file name under prefabs/parts. An empty name is allowed and
    // stands for a part that has no object.
    static Ref<PartDefinition> ModelPart(const std::string& name, const std::string& model) {
        Ref<PartDefinition> part = MakePart(name);
        part->modelName = model;
        return part;
    }

    // A mesh of `quads` unit quads, one per sub-mesh.
    static Ref<Mesh> QuadMesh(int quads) {
        Ref<Mesh> mesh = Object::Create<Mesh>();
        std::vector<Vector3> vertices;
        for (int q = 0; q < quads; ++q) {
            const float x = float(q);
            // Each quad adds four vertices in the order lower left, lower right, upper left, upper
            // right, so quad q owns the indices 4q to 4q + 3. Quads do not share vertices, even
            // where their edges touch.
            for (Vector3 v : {Vector3(x, 0, 0), Vector3(x + 1, 0, 0), Vector3(x, 1, 0), Vector3(x + 1, 1, 0)}) {
                vertices.push_back(v);
            }
        }
        mesh->SetVertices(vertices);
        // The count comes before the triangles, so that every index q passed below names an
        // existing sub-mesh.
        mesh->SetSubMeshCount(quads);
        // Two triangles, six indices, per quad. For q = 1 these are 4, 6, 5 and 5, 6, 7. The merge
        // test counts on six indices per quad.
        for (int q = 0; q < quads; ++q) mesh->SetTriangles({4 * q, 4 * q + 2, 4 * q + 1, 4 * q + 1, 4 * q + 2, 4 * q + 3}, q);
        return mesh;
    }
    // Adds a child with a mesh and a shared material, the shape the merge looks for. With tagged
    // set to false the object lacks the mergeable tag and must come through the merge untouched.
    static Ref<MeshRenderer> AddBody(const Ref<GameObject>& parent, const std::string& name, const Ref<Material>& material,
                                     const Ref<Mesh>& mesh, const Vector3& position, bool tagged = true) {
        Ref<GameObject> object = GameObject::Create(name);
        object->transform()->SetParent(parent->transform(), false);
        object->transform()->SetLocalPosition(position);
        if (tagged) object->SetTag(std::string(TruckLodBuilder::kMergeableTag));
        object->AddComponent<MeshFilter>()->SetSharedMesh(mesh);
        Ref<MeshRenderer> renderer = object->AddComponent<MeshRenderer>();
        renderer->SetSharedMaterial(material);
        return renderer;
    }
    // The material has no shader; the merge test needs its identity and its name, which turns up
    // in the merged objects' names and decides their order.
    static Ref<Material> NamedMaterial(const std::string& name) {
        Ref<Material> material = Object::Create<Material>(Ref<Shader>());
        material->SetName(name);
        return material;
    }

    // Unlike WritePrefab, this takes the path with its full extension and writes the text as it
    // is.
    void WriteFile(const std::string& path, const std::string& text) {
        const auto file = pack / path;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    // A paint of materials "GreenBody" (standard paint shader) and "GreenTrim" in the pack, on its
    // slot; the record's saved paint is set by the tests.
    Ref<PartSlot> PaintSlot() {
        WriteFile("materials/paint/GreenBody.asset.json",
                  R"({ "type": "Material", "shader": "Longhaul/Paint", "colors": { "_PaintColorA": [0, 1, 0, 1],
                       "_PaintColorB": [1, 1, 1, 1], "_PaintColorC": [0, 0, 0, 1] } })");
        WriteFile("materials/paint/GreenTrim.asset.json",
                  R"({ "type": "Material", "shader": "Longhaul/Trim", "colors": { "_PaintColorD": [0, 0, 0, 1] } })");
        Ref<PartDefinition> paint = MakePart("Green");
        paint->useOwnColours = true;
        paint->materialAName = "GreenBody";
        paint->materialBName = "GreenTrim";
        // These defaults are green, white and black. SavePaint changes the first and third, so a
        // renderer that shows the defaults instead of the saved colours fails the check.
        paint->defaultColours = {Color(0, 1, 0, 1), Color(1, 1, 1, 1), Color(0, 0, 0, 1)};
        return MakeSlot("Paint", PartKind::Paint, {paint});
    }
    // Saved paint: colour 0 blue, colour 2 (D on the trim) red, mode 1.
    static void SavePaint(const TruckRecord& truck) {
        // The truck must have been made with its paint part, or there is no record to find. A
        // failed ASSERT leaves this helper alone; the calling test runs on with the paint unsaved.
        const std::shared_ptr<TruckPartRecord> record = PaintHelper::FindPaintRecord(truck);
        ASSERT_TRUE(record);
        record->savedColours = {Color(0, 0, 1, 1), Color(1, 1, 1, 1), Color(1, 0, 0, 1)};
        record->savedMode = 1;
    }
    // Checks one renderer against the exact values SavePaint stores, so it makes sense only for a
    // truck that went through SavePaint. The names in the messages tell which of several renderers
    // failed.
    static void ExpectPainted(const Ref<engine::Renderer>& renderer, const char* material) {
        ASSERT_TRUE(renderer);
        ASSERT_TRUE(renderer->sharedMaterial()) << renderer->gameObject()->name();
        EXPECT_EQ(renderer->sharedMaterial()->name(), material) << renderer->gameObject()->name();
        const Ref<Material> own = renderer->material();
        EXPECT_EQ(own->GetColor(PaintHelper::kColourA), Color(0, 0, 1, 1)) << renderer->gameObject()->name();
        // The third saved colour lands in a different property on each material: C on the body
        // paint, D on the trim. Asking the material which one it has lets one helper check both.
        const bool c = own->HasProperty(PaintHelper::kColourC);
        EXPECT_EQ(own->GetColor(c ? PaintHelper::kColourC : PaintHelper::kColourD), Color(1, 0, 0, 1));
        // The saved mode does not reach the material as it is: mode 1 is expected as -0.3 in the
        // mode property.
        EXPECT_FLOAT_EQ(own->GetFloat(PaintMaterialOps::kModeProperty), -0.3f) << renderer->gameObject()->name();
    }

    std::filesystem::path pack;
    // GoogleTest makes a new fixture object for every test, so nothing the spawner or the merge
    // builder remembers is carried from one test to the next.
    TruckSpawner spawner;
    TruckLodBuilder lods;
};

TEST_F(TruckModelTest, PartsHangUnderTheirSlotsAnchor) {
    Ref<PartSlot> roof = MakeSlot("Roof", PartKind::Model, {ModelPart("Low", "RoofLow"), ModelPart("High", "RoofHigh")});
    WritePrefab("prefabs/parts/RoofLow", "RoofLow");
    WritePrefab("prefabs/parts/RoofHigh", "RoofHigh");
    Model m = MakeModel({roof});
    // The anchor is looked up by part but belongs to the slot, so it is found before anything is
    // shown and serves both parts of the slot.
    Ref<GameObject> anchor = m.view->FindPartAnchor(roof->parts[0]);
    ASSERT_TRUE(anchor);

    Ref<GameObject> low = m.view->ShowPart(roof->parts[0]);
    ASSERT_TRUE(low);
    EXPECT_EQ(low->transform()->parent(), anchor->transform());
    EXPECT_TRUE(Vector3::Distance(low->transform()->position(), anchor->transform()->position()) < 1e-5f);
    // Showing a part that is up already returns null and not the existing object. Callers that
    // need the object have to ask GetFirstPartObject.
    EXPECT_FALSE(m.view->ShowPart(roof->parts[0])) << "shown already";
    EXPECT_TRUE(low) << "the shown object stays";

    // The other part of the slot replaces it, in the object and in the shown list.
    Ref<GameObject> high = m.view->ShowPart(roof->parts[1]);
    ASSERT_TRUE(high);
    // A Ref reads false once its object is destroyed, so this proves that the old part is gone and
    // not merely hidden. No frame passes in between.
    EXPECT_FALSE(low);
    EXPECT_EQ(anchor->transform()->childCount(), 1);
    // The list keeps one entry for the slot: the new part takes the old one's place and is not
    // added after it.
    ASSERT_EQ(m.view->shownParts.size(), 1u);
    EXPECT_EQ(m.view->shownParts[0], roof->parts[1]);
    EXPECT_EQ(m.view->GetFirstPartObject(roof->parts[1]), high);
}

TEST_F(TruckModelTest, PartsWithoutObjectsShowNothing) {
    Ref<PartSlot> roof = MakeSlot("Roof", PartKind::Model, {ModelPart("Low", "RoofLow"), ModelPart("None", "")});
    Ref<PartSlot> spoiler = MakeSlot("Spoiler", PartKind::Model, {ModelPart("Spoiler", "Spoiler")});
    Ref<PartSlot> paint = MakeSlot("Paint", PartKind::Paint, {ModelPart("Red", "")});
    paint->parts[0]->materialAName = "Red";
    WritePrefab("prefabs/parts/RoofLow", "RoofLow");
    // The paint slot gets an anchor here although a paint has no object. FindPartAnchor still
    // returns null for it below, so the kind of part decides and not the lack of an anchor. The
    // spoiler's slot is left out to provoke the first error.
    Model m = MakeModel({roof, paint});
    ASSERT_TRUE(m.view->ShowPart(roof->parts[0]));

    // An empty model name clears the anchor and shows nothing.
    EXPECT_FALSE(m.view->ShowPart(roof->parts[1]));
    EXPECT_EQ(m.view->FindPartAnchor(roof->parts[1])->transform()->childCount(), 0);
    // A paint shows nothing and finds no anchor.
    EXPECT_FALSE(m.view->ShowPart(paint->parts[0]));
    EXPECT_FALSE(m.view->FindPartAnchor(paint->parts[0]));
    // The log gathers messages over the whole test, so the check for no errors must stand before
    // the two calls that are meant to fail.
    EXPECT_EQ(CountLog(LogType::Error), 0);
    // No anchor, and an anchor without a prefab: one error line each.
    EXPECT_FALSE(m.view->ShowPart(spoiler->parts[0]));
    EXPECT_EQ(CountLog(LogType::Error, "no anchor for the part 'Spoiler'"), 1);
    // A second model that does have the spoiler's anchor gets past the first error; no prefab
    // named "Spoiler" was written, so the load is what fails now.
    Model withAnchor = MakeModel({spoiler});
    EXPECT_FALSE(withAnchor.view->ShowPart(spoiler->parts[0]));
    EXPECT_EQ(CountLog(LogType::Error, "has no prefab 'Spoiler'"), 1);
}

TEST_F(TruckModelTest, ABodyVariantRaisesThePartsChangedEventAndSwitchesItsVisuals) {
    Ref<PartSlot> body = MakeSlot("Body", PartKind::BodyVariant,
                                  {ModelPart("Standard", "BodyStandard"), ModelPart("HighRoof", "BodyHigh")});
    WritePrefab("prefabs/parts/BodyStandard", "BodyStandard");
    // The references are paths that start at the prefab's root name, so "BodyHigh/Low" is the
    // child Low. With the variant on, Low is hidden and Tall is shown.
    WritePrefab("prefabs/parts/BodyHigh", "BodyHigh", R"(, "components": [ { "type": "TruckPartVisualSwitch",
        "fields": { "hideWhenInstalled": [ { "ref": "BodyHigh/Low" } ], "showWhenInstalled": [ { "ref": "BodyHigh/Tall" } ] } } ],
        "children": [ { "name": "Low" }, { "name": "Tall" } ])");
    Model m = MakeModel({body});
    std::vector<bool> raised;
    // The handler holds the vector by reference and so must be removed before the vector goes out
    // of scope; the token is what removes it.
    HandlerToken token = TruckEvents::AddOnTruckPartsChanged([&](bool variant) { raised.push_back(variant); });

    ASSERT_TRUE(m.view->ShowPart(body->parts[0]));
    Ref<GameObject> high = m.view->ShowPart(body->parts[1]);
    TruckEvents::RemoveOnTruckPartsChanged(token);
    ASSERT_TRUE(high);
    // Each variant raises its flag; the switch on the part listens as well as being applied.
    EXPECT_EQ(raised, (std::vector<bool>{false, true}));
    EXPECT_TRUE(m.view->variantShown);
    EXPECT_FALSE(high->transform()->Find("Low")->gameObject()->activeSelf());
    EXPECT_TRUE(high->transform()->Find("Tall")->gameObject()->activeSelf());
    // Raising the event by hand, with no part changed, shows that the switch reacts to it on its
    // own. Low was hidden by the variant and has to come back. Without an event instance the raise
    // is skipped and the next check fails, so the condition cannot hide a fault.
    if (Ref<TruckEvents> events = TruckEvents::GetInstance()) events->RaiseOnTruckPartsChanged(false);
    EXPECT_TRUE(high->transform()->Find("Low")->gameObject()->activeSelf());
}

TEST_F(TruckModelTest, TheVisualSwitchMovesToItsAnchorOnlyWithoutAPlacedTarget) {
    Ref<GameObject> part = GameObject::Create("Roof");
    Ref<TruckPartVisualSwitch> visual = part->AddComponent<TruckPartVisualSwitch>();
    Ref<GameObject> standard = GameObject::Create("Standard");
    standard->transform()->SetPosition(Vector3(0.0f, 3.0f, 0.0f));
    Ref<GameObject> raised = GameObject::Create("Raised");
    raised->transform()->SetPosition(Vector3(0.0f, 3.6f, 0.0f));
    // Apply(false) uses the default anchor, Apply(true) the installed one. The two stand 0.6 apart
    // in height, so each result names its anchor.
    visual->defaultAnchor = standard->transform();
    visual->installedAnchor = raised->transform();
    visual->hideWhenInstalled = {nullptr};  // a missing entry is skipped
    visual->Apply(true);
    EXPECT_EQ(part->transform()->position(), Vector3(0.0f, 3.6f, 0.0f));
    visual->Apply(false);
    EXPECT_EQ(part->transform()->position(), Vector3(0.0f, 3.0f, 0.0f));
    // With a placed target the object itself stays.
    visual->placedTarget = GameObject::Create("Target")->transform();
    // The part stands at 3.0 after the last call. Were it still the thing that moves, Apply(true)
    // would lift it to 3.6.
    visual->Apply(true);
    EXPECT_EQ(part->transform()->position(), Vector3(0.0f, 3.0f, 0.0f));
}

TEST_F(TruckModelTest, TheVisualSwitchKeepsTheVariantThatFitsTheCurrentTruckAndPlacesItsTarget) {
    Ref<PartSlot> body = MakeSlot("Body", PartKind::BodyVariant, {"Standard", "HighRoof"});
    Ref<TruckDefinition> definition = MakeTruckDefinition({body});
    struct Row {
        int fitted;  // the body part installed: 0 standard, 1 the variant
        float targetY;
    };
    for (const Row& row : {Row{0, 3.0f}, Row{1, 3.6f}}) {
        SCOPED_TRACE(row.fitted);
        // The switch judges the fit by the manager's current truck, so this is set before the
        // frame in which the switch does its work.
        manager->currentTruck = MakeTruck(definition, {{body->parts[size_t(row.fitted)], true}});
        Ref<GameObject> part = GameObject::Create("Roof");
        Ref<TruckPartVisualSwitch> visual = part->AddComponent<TruckPartVisualSwitch>();
        // Two components of one type: the fitted variant destroys the first, the standard body
        // the second.
        Ref<PartAnchor> first = part->AddComponent<PartAnchor>();
        Ref<PartAnchor> second = part->AddComponent<PartAnchor>();
        // The entry is one component but speaks for its type: the switch looks for both components
        // of that type on the object and decides which of them goes.
        visual->variantTypes = {first};
        Ref<GameObject> standard = GameObject::Create("Standard");
        standard->transform()->SetPosition(Vector3(0.0f, 3.0f, 0.0f));
        Ref<GameObject> raised = GameObject::Create("Raised");
        raised->transform()->SetPosition(Vector3(0.0f, 3.6f, 0.0f));
        visual->defaultAnchor = standard->transform();
        visual->installedAnchor = raised->transform();
        visual->placedTarget = GameObject::Create("Target")->transform();
        // The switch was given its fields after it was added and Apply is not called, so the
        // choice and the placing happen in this frame. Fields set later would come too late.
        Frames(1);
        const std::vector<Ref<PartAnchor>> left = part->GetComponents<PartAnchor>();
        ASSERT_EQ(left.size(), 1u);
        // Row 0 has the standard body, so the second component goes and the first is left. Row 1
        // has the variant, so the listed one goes and the second is left.
        EXPECT_EQ(left[0], row.fitted == 1 ? second : first);
        EXPECT_EQ(visual->placedTarget->position(), Vector3(0.0f, row.targetY, 0.0f));
        EXPECT_EQ(part->transform()->position(), Vector3(0.0f, 0.0f, 0.0f)) << "the placed target moves, not the part";
    }
    // An entry whose type has a single component on the object is reported and kept.
    Ref<GameObject> lone = GameObject::Create("Lone");
    Ref<TruckPartVisualSwitch> visual = lone->AddComponent<TruckPartVisualSwitch>();
    Ref<PartAnchor> only = lone->AddComponent<PartAnchor>();
    // The current truck is still the one with the variant from the last row, where the listed
    // component would be destroyed. With no partner to take its place it has to stay.
    visual->variantTypes = {only};
    Frames(1);
    EXPECT_TRUE(only);
    EXPECT_EQ(CountLog(LogType::Error, "a variant type has 1 components, two are needed"), 1);
}

TEST_F(TruckModelTest, PartObjectsForThePaintFollowTheirMaterialFlags) {
    // The four slots use the same prefab, so their objects differ in nothing but the flags of the
    // part they belong to.
    Ref<PartSlot> a = MakeSlot("A", PartKind::Model, {ModelPart("Body", "P")});
    Ref<PartSlot> b = MakeSlot("B", PartKind::Model, {ModelPart("Trim", "P")});
    Ref<PartSlot> c = MakeSlot("C", PartKind::Model, {ModelPart("Chrome", "P")});
    Ref<PartSlot> d = MakeSlot("D", PartKind::Model, {ModelPart("Bare", "P")});
    a->parts[0]->usesBodyMaterial = true;
    c->parts[0]->copiesMaterialShader = true;
    d->parts[0]->notPainted = true;
    // This part carries both flags, and notPainted wins: its object must be missing from the body
    // list although it asks for the body material.
    d->parts[0]->usesBodyMaterial = true;
    WritePrefab("prefabs/parts/P", "P");
    Model m = MakeModel({a, b, c, d});
    Ref<GameObject> objects[4];
    int i = 0;
    for (const auto& slot : {a, b, c, d}) objects[i++] = m.view->ShowPart(slot->parts[0]);
    // The first argument asks for parts with the body material, the second for parts that copy the
    // shader; with both false the plain parts come back. The lists are compared whole, so an
    // object from the wrong slot, or the unpainted one, would fail them.
    EXPECT_EQ(m.view->GetPartObjects(true, false), (std::vector<Ref<GameObject>>{objects[0]}));
    EXPECT_EQ(m.view->GetPartObjects(false, false), (std::vector<Ref<GameObject>>{objects[1]}));
    EXPECT_EQ(m.view->GetPartObjects(false, true), (std::vector<Ref<GameObject>>{objects[2]}));
}

TEST_F(TruckModelTest, TheInstalledPartsAreShownAndAWheelPartGoesToTheSwapper) {
    Ref<PartSlot> roof = MakeSlot("Roof", PartKind::Model, {ModelPart("Low", "RoofLow")});
    // The wheel part names no part model, just a front and a rear wheel model, and its slot gets
    // no anchor below. It can be fitted through the swapper alone.
    Ref<PartSlot> wheels = MakeSlot("Wheels", PartKind::Model, {MakePart("Alloy")});
    wheels->parts[0]->frontWheelModel = "AlloyFront";
    wheels->parts[0]->rearWheelModel = "AlloyRear";
    WritePrefab("prefabs/parts/RoofLow", "RoofLow");
    WritePrefab("prefabs/wheels/AlloyFront", "AlloyFront");
    WritePrefab("prefabs/wheels/AlloyRear", "AlloyRear");
    Model m = MakeModel({roof});
    Ref<GameObject> mount = GameObject::Create("Mount");
    m.view->wheelSwapper = m.object->AddComponent<WheelModelSwapper>();
    // With a single mount there is only a front position, so the rear model is not expected
    // anywhere.
    m.view->wheelSwapper->mountPoints = {mount->transform()};
    auto truck = MakeTruck(MakeTruckDefinition({roof, wheels}), {{roof->parts[0], true}, {wheels->parts[0], true}});

    spawner.ApplyParts(*truck, m.object);
    EXPECT_EQ(m.view->FindPartAnchor(roof->parts[0])->transform()->childCount(), 1);
    EXPECT_EQ(m.view->wheelSwapper->currentPart, wheels->parts[0]);
    ASSERT_EQ(mount->transform()->childCount(), 1);
    // Spawned copies carry the prefab's name with " (Clone)" added, which tells them from objects
    // the test made itself.
    EXPECT_EQ(mount->transform()->GetChild(0)->name(), "AlloyFront (Clone)");
}

// Each shown part takes the truck's saved paint as it appears; the paint then gathers the parts'
// renderers by their material flags and paints them with the fixed renderers.
TEST_F(TruckModelTest, ShownPartsAndTheModelCarryTheSavedPaint) {
    Ref<PartSlot> paint = PaintSlot();
    Ref<PartSlot> roof = MakeSlot("Roof", PartKind::Model, {ModelPart("Low", "RoofLow")});
    Ref<PartSlot> step = MakeSlot("Step", PartKind::Model, {ModelPart("Step", "Step")});
    Ref<PartSlot> bare = MakeSlot("Bare", PartKind::Model, {ModelPart("Bare", "Bare")});
    roof->parts[0]->usesBodyMaterial = true;
    bare->parts[0]->notPainted = true;
    // The renderers are written without a material, so whatever material they show later was put
    // there by the painting, and the unpainted part must still have none.
    const std::string renderer = R"(, "components": [ { "type": "MeshRenderer" } ])";
    WritePrefab("prefabs/parts/RoofLow", "RoofLow", renderer);
    WritePrefab("prefabs/parts/Step", "Step", renderer);
    WritePrefab("prefabs/parts/Bare", "Bare", renderer);
    Model m = MakeModel({roof, step, bare});
    Ref<MeshRenderer> cab = GameObject::Create("Cab")->AddComponent<MeshRenderer>();
    cab->transform()->SetParent(m.object->transform(), false);
    Ref<PaintSwitcher> switcher = m.object->AddComponent<PaintSwitcher>();
    // The cab belongs to no part, so the view cannot find it; being listed as a fixed renderer is
    // how it gets its paint.
    switcher->fixedRenderers = {cab};
    auto truck = MakeTruck(MakeTruckDefinition({paint, roof, step, bare}),
                           {{paint->parts[0], true}, {roof->parts[0], true}, {step->parts[0], true}, {bare->parts[0], true}});
    SavePaint(*truck);

    spawner.ApplyParts(*truck, m.object);
    const auto partRenderer = [&](const Ref<PartSlot>& slot) {
        return m.view->GetFirstPartObject(slot->parts[0])->GetComponent<MeshRenderer>();
    };
    // These checks stand between ApplyParts and ApplyPaint on purpose: they prove that the parts
    // were painted while being shown. The roof asks for the body material and gets GreenBody; the
    // step has no flag and gets the trim.
    ExpectPainted(partRenderer(roof), "GreenBody");
    ExpectPainted(partRenderer(step), "GreenTrim");
    EXPECT_FALSE(partRenderer(bare)->sharedMaterial()) << "an unpainted part keeps its own material";

    spawner.ApplyPaint(*truck, m.object);
    EXPECT_EQ(switcher->bodyRenderers, (std::vector<Ref<engine::Renderer>>{partRenderer(roof)}));
    EXPECT_EQ(switcher->secondRenderers, (std::vector<Ref<engine::Renderer>>{partRenderer(step)}));
    // No part here sets copiesMaterialShader, so this list has to stay empty.
    EXPECT_TRUE(switcher->copyRenderers.empty());
    ExpectPainted(cab, "GreenBody");
    ExpectPainted(partRenderer(roof), "GreenBody");
    ExpectPainted(partRenderer(step), "GreenTrim");
    EXPECT_EQ(CountLog(LogType::Error), 0);

    // Without a switcher ApplyPaint has nothing to fill and reports it in one error line. This
    // comes last because the check for no errors above would otherwise see it.
    Object::DestroyImmediate(switcher);
    spawner.ApplyPaint(*truck, m.object);
    EXPECT_EQ(CountLog(LogType::Error, "has no paint switcher"), 1);
}

// Two trucks with one paint, loaded once from the pack: each truck's renderers carry its own
// colours, and the shared asset keeps the colours it was authored with.
TEST_F(TruckModelTest, TrucksWithOnePaintKeepTheirOwnColoursAndTheAssetItsOwn) {
    Ref<PartSlot> paint = PaintSlot();
    const Ref<TruckDefinition> definition = MakeTruckDefinition({paint});
    const Color colours[] = {Color(0, 0, 1, 1), Color(1, 0, 0, 1)};
    std::vector<Ref<MeshRenderer>> cabs;
    for (const Color& colour : colours) {
        Model m = MakeModel({});
        Ref<MeshRenderer> cab = GameObject::Create("Cab")->AddComponent<MeshRenderer>();
        cab->transform()->SetParent(m.object->transform(), false);
        m.object->AddComponent<PaintSwitcher>()->fixedRenderers = {cab};
        auto truck = MakeTruck(definition, {{paint->parts[0], true}});
        const std::shared_ptr<TruckPartRecord> record = PaintHelper::FindPaintRecord(*truck);
        ASSERT_TRUE(record);
        // The first truck is blue and the second red, and both differ from the green of the asset,
        // so a mix-up in any direction shows.
        record->savedColours = {colour, Color(1, 1, 1, 1), Color(0, 0, 0, 1)};
        spawner.ApplyPaint(*truck, m.object);
        cabs.push_back(cab);
    }
    const Ref<Material> asset = Resources::Load<Material>("materials/paint/GreenBody");
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->GetColor(PaintHelper::kColourA), Color(0, 1, 0, 1)) << "the asset is never painted";
    // The checks run after both trucks are painted. If they shared a material, the second truck's
    // red would have replaced the blue on the first cab.
    for (std::size_t i = 0; i < cabs.size(); ++i) {
        EXPECT_NE(cabs[i]->sharedMaterial(), asset);
        EXPECT_EQ(cabs[i]->sharedMaterial()->name(), "GreenBody");
        EXPECT_EQ(cabs[i]->material()->GetColor(PaintHelper::kColourA), colours[i]) << "truck " << i;
    }
    EXPECT_EQ(CountLog(LogType::Error), 0);
}

// The showroom's and the dealer's models keep their paint switcher through the strip and show the
// truck's saved paint.
TEST_F(TruckModelTest, ShownModelsKeepTheirPaintSwitcherAndShowTheSavedPaint) {
    Ref<PartSlot> paint = PaintSlot();
    // The root carries a fuel tank, which the strip has to remove, and a paint switcher, which has
    // to stay with its reference to the cab intact.
    WritePrefab("prefabs/trucks/Painted", "Painted", R"(, "components": [
        { "type": "FuelTank" }, { "type": "PaintSwitcher", "fields": { "fixedRenderers": [ { "ref": "Painted/Cab" } ] } } ],
        "children": [ { "name": "Cab", "components": [ { "type": "MeshFilter" }, { "type": "MeshRenderer" } ] } ])");
    Ref<TruckDefinition> definition = MakeTruckDefinition({paint});
    definition->modelName = "Painted";
    auto truck = MakeTruck(definition, {{paint->parts[0], true}});
    SavePaint(*truck);
    profile->GetTrucks() = {truck};

    Ref<GameObject> shown = spawner.SpawnShowroomTruck(truck);
    ASSERT_TRUE(shown);
    // The missing tank proves that the strip ran; without this check a kept switcher would prove
    // nothing.
    EXPECT_FALSE(shown->GetComponent<FuelTank>());
    ASSERT_TRUE(shown->GetComponent<PaintSwitcher>());
    ExpectPainted(shown->transform()->Find("Cab")->gameObject()->GetComponent<MeshRenderer>(), "GreenBody");

    // The dealer's models are built on a separate path from the showroom's, so the saved paint is
    // checked again on this second copy.
    std::vector<TruckModelEntry> entries = spawner.BuildTruckModels({truck});
    ASSERT_EQ(entries.size(), 1u);
    ASSERT_TRUE(entries[0].model);
    ExpectPainted(entries[0].model->transform()->Find("Cab")->gameObject()->GetComponent<MeshRenderer>(), "GreenBody");
    // Walks the log itself instead of counting, so that a failure prints the text of each error.
    for (const LogEntry& entry : log().entries()) {
        if (entry.type == LogType::Error) ADD_FAILURE() << "error logged: " << entry.message;
    }
}

TEST_F(TruckModelTest, TheWheelSwapperPutsFrontModelsOnTheFirstTwoMounts) {
    WritePrefab("prefabs/wheels/Front", "Front");
    WritePrefab("prefabs/wheels/Rear", "Rear");
    Ref<PartDefinition> part = MakePart("Wheels");
    part->frontWheelModel = "Front";
    part->rearWheelModel = "Rear";
    Ref<WheelModelSwapper> swapper = GameObject::Create("Truck")->AddComponent<WheelModelSwapper>();
    std::vector<Ref<TyreWheel>> wheels;
    for (int i = 0; i < 6; ++i) {
        Ref<GameObject> mount = GameObject::Create("Mount" + std::to_string(i));
        // Every mount starts with an old child, so the count of one below means that the old model
        // was removed and not just joined by the new one.
        GameObject::Create("OldModel")->transform()->SetParent(mount->transform(), false);
        // The even mounts get a tyre wheel and the odd ones none, so the front pair (0, 1) and the
        // rear ones (2 to 5) each cover both cases.
        wheels.push_back(i % 2 == 0 ? mount->AddComponent<TyreWheel>() : nullptr);
        swapper->mountPoints.push_back(mount->transform());
    }

    swapper->SetWheelModel(part);
    for (int i = 0; i < 6; ++i) {
        const Ref<Transform>& mount = swapper->mountPoints[size_t(i)];
        ASSERT_EQ(mount->childCount(), 1) << i;
        const Ref<GameObject> model = mount->GetChild(0)->gameObject();
        EXPECT_EQ(model->name(), i < 2 ? "Front (Clone)" : "Rear (Clone)") << i;
        if (wheels[size_t(i)]) {
            // The wheel must be pointed at the new model; otherwise it would keep the one that was
            // just removed.
            EXPECT_EQ(wheels[size_t(i)]->visual, model) << i;
        }
    }
    // The same part again rebuilds nothing.
    const Ref<GameObject> first = swapper->mountPoints[0]->GetChild(0)->gameObject();
    swapper->SetWheelModel(part);
    // Compares the object itself and not its name, since a rebuilt copy would have the same name.
    EXPECT_EQ(swapper->mountPoints[0]->GetChild(0)->gameObject(), first);
}

TEST_F(TruckModelTest, AnObjectNamePicksItsLevelsOfDetail) {
    struct Case {
        const char* name;
        int level;  // -1 both levels, -2 none
    };
    // The number after LOD is the level, in either letter case. A name without LOD, or with
    // nothing after it, counts for both levels, and names shorter than the marker must not break
    // the search. LODx has a marker but no number and gives none. Level 7 is returned as read; the
    // merge has no such level and leaves the object alone.
    for (const Case& c : {Case{"BodyLOD1", 1}, Case{"Bodylod0", 0}, Case{"Body", -1}, Case{"BodyLOD7", 7},
                          Case{"BodyLODx", -2}, Case{"LOD", -1}, Case{"ab", -1}, Case{"", -1}, Case{"LOD1", 1}}) {
        EXPECT_EQ(TruckLodBuilder::LevelOfName(c.name), c.level) << c.name;
    }
}

TEST_F(TruckModelTest, TheMergeMakesOneMeshPerMaterialAndLevel) {
    Ref<GameObject> model = GameObject::Create("Truck");
    // The model is moved and turned so that a merge that drops or doubles the root's transform
    // puts vertices in the wrong place.
    model->transform()->SetPosition(Vector3(10.0f, 0.0f, 0.0f));
    model->transform()->SetRotation(Quaternion::Euler(0.0f, 90.0f, 0.0f));
    Ref<Material> paint = NamedMaterial("Paint");
    Ref<Material> glass = NamedMaterial("Glass");
    AddBody(model, "Cab", paint, QuadMesh(2), Vector3(0.0f, 1.0f, 0.0f));      // both levels, two sub-meshes
    AddBody(model, "MirrorLOD0", paint, QuadMesh(1), Vector3(1.0f, 2.0f, 0.0f));  // level 0 only
    AddBody(model, "CabLOD1", paint, QuadMesh(1), Vector3::zero);                 // level 1 only
    AddBody(model, "WindowLOD7", glass, QuadMesh(1), Vector3::zero);              // none
    AddBody(model, "Windscreen", glass, QuadMesh(1), Vector3::zero);
    Ref<MeshRenderer> untagged = AddBody(model, "Lamp", paint, QuadMesh(1), Vector3::zero, false);
    Ref<GameObject> marked = GameObject::Create("Helper");
    marked->transform()->SetParent(model->transform(), false);
    marked->AddComponent<ModelMarker>();
    Ref<TruckPartsView> view = model->AddComponent<TruckPartsView>();
    view->modelRoot = model;
    // The counter may have moved before this test, so the check at the end compares against this
    // value: one merge causes exactly one unload.
    const int unloads = Resources::unloadUnusedAssetsCount();

    lods.BuildLods(model);

    Ref<Transform> root = model->transform()->Find(std::string(TruckLodBuilder::kLodRootName));
    ASSERT_TRUE(root);
    EXPECT_EQ(root->localPosition(), Vector3::zero);
    Ref<LODGroup> group = root->gameObject()->GetComponent<LODGroup>();
    ASSERT_TRUE(group);
    ASSERT_EQ(group->lodCount(), 2);
    EXPECT_FLOAT_EQ(group->GetLODs()[0].screenRelativeTransitionHeight, 0.1f);
    EXPECT_FLOAT_EQ(group->GetLODs()[1].screenRelativeTransitionHeight, 0.004f);
    // Glass sorts first: Glass level 0, Glass level 1, Paint level 0, Paint level 1.
    ASSERT_EQ(root->childCount(), 4);
    struct Expect {
        const char* name;
        // The length of the index list, three per triangle, and not the number of triangles.
        int triangles;
    };
    // Paint level 0 takes the cab (2 quads, 12 indices) and the mirror (6), 18 in all; level 1
    // takes the cab again and CabLOD1, 18 as well. Glass has the windscreen alone, 6 on both
    // levels.
    const Expect expected[] = {{"Combined_Glass_LOD0", 6}, {"Combined_Glass_LOD1", 6},
                               {"Combined_Paint_LOD0", 18}, {"Combined_Paint_LOD1", 18}};
    for (int i = 0; i < 4; ++i) {
        Ref<GameObject> child = root->GetChild(i)->gameObject();
        EXPECT_EQ(child->name(), expected[i].name);
        Ref<Mesh> mesh = child->GetComponent<MeshFilter>()->sharedMesh();
        ASSERT_TRUE(mesh);
        // The cab's two sub-meshes must be joined into one, since the merged object carries a
        // single material.
        EXPECT_EQ(mesh->subMeshCount(), 1);
        EXPECT_EQ(int(mesh->triangles().size()), expected[i].triangles) << expected[i].name;
        EXPECT_EQ(child->GetComponent<MeshRenderer>()->sharedMaterial(), i < 2 ? glass : paint);
    }
    // One renderer for each material: glass and paint.
    EXPECT_EQ(group->GetLODs()[0].renderers.size(), 2u);
    // The mirror's first vertex (local (0, 0, 0) of an object at (1, 2, 0)) keeps its world place.
    Ref<GameObject> paint0 = root->GetChild(2)->gameObject();
    // The cab comes first and is merged once per sub-mesh, each time with its full eight vertices,
    // so the mirror starts at 2 * 8 = 16. A change in how sub-meshes are gathered moves this
    // index.
    const Vector3 world = paint0->transform()->TransformPoint(paint0->GetComponent<MeshFilter>()->sharedMesh()->vertices()[16]);
    EXPECT_LT(Vector3::Distance(world, model->transform()->TransformPoint(Vector3(1.0f, 2.0f, 0.0f))), 1e-4f);

    // The merged objects and the markers are gone; the unmerged and untagged ones stay.
    for (const char* gone : {"Cab", "MirrorLOD0", "CabLOD1", "Windscreen"}) EXPECT_FALSE(model->transform()->Find(gone)) << gone;
    // Just the marker component goes; the object that carried it is still there to be asked.
    EXPECT_FALSE(marked->GetComponent<ModelMarker>());
    EXPECT_TRUE(model->transform()->Find("WindowLOD7"));
    EXPECT_TRUE(untagged);
    EXPECT_EQ(Resources::unloadUnusedAssetsCount(), unloads + 1);
}

TEST_F(TruckModelTest, AShownModelKeepsOnlyItsLooks) {
    WritePrefab("prefabs/trucks/Shown", "Shown", R"(, "components": [
        { "type": "Rigidbody", "fields": { "isKinematic": false } }, { "type": "TruckPartsView" }, { "type": "FuelTank" },
        { "type": "PlayerTruckController" } ],
        "children": [ { "name": "Body", "components": [ { "type": "MeshFilter" }, { "type": "MeshRenderer" },
            { "type": "BoxCollider" } ] } ])");
    Ref<TruckDefinition> definition = MakeTruckDefinition({});
    definition->modelName = "Shown";
    auto truck = MakeTruck(definition);
    // Another truck of the same definition stands first, so index 1 is right only if the record
    // itself is looked up and not its model.
    profile->GetTrucks() = {MakeTruck(definition), truck};

    Ref<GameObject> model = spawner.SpawnShowroomTruck(truck);
    ASSERT_TRUE(model);
    EXPECT_EQ(manager->previewTruck(), model);
    EXPECT_EQ(manager->currentTruck, truck);
    EXPECT_EQ(stats().selectedTruckIndex, 1);
    // The prefab was written with isKinematic false. The spawn switches the loaded prefab itself
    // to kinematic, so the change stays on the shared asset and is seen here by a fresh load.
    EXPECT_TRUE(Resources::Load<GameObject>("prefabs/trucks/Shown")->GetComponent<Rigidbody>()->isKinematic());
    EXPECT_FALSE(model->GetComponent<Rigidbody>());
    EXPECT_FALSE(model->GetComponent<FuelTank>());
    EXPECT_TRUE(model->GetComponent<TruckPartsView>());
    Ref<GameObject> body = model->transform()->Find("Body")->gameObject();
    EXPECT_TRUE(body->GetComponent<MeshFilter>());
    EXPECT_TRUE(body->GetComponent<MeshRenderer>());
    // The three are the transform, the mesh filter and the renderer; the box collider has been
    // stripped.
    EXPECT_EQ(body->GetAllComponents().size(), 3u);
    EXPECT_TRUE(model->activeSelf());
    EXPECT_EQ(model->scene(), SceneManager::GetActiveScene()) << "not kept across scene loads";

    // The next spawn takes its place.
    spawner.SpawnShowroomTruck(truck);
    EXPECT_FALSE(model);
}

TEST_F(TruckModelTest, OwnedTrucksOfOneModelShareTheirDealerEntry) {
    WritePrefab("prefabs/trucks/A", "A");
    WritePrefab("prefabs/trucks/B", "B");
    Ref<TruckDefinition> a = MakeTruckDefinition({});
    a->modelName = "A";
    Ref<TruckDefinition> b = MakeTruckDefinition({});
    b->modelName = "B";
    auto firstA = MakeTruck(a);
    auto secondA = MakeTruck(a);
    auto onlyB = MakeTruck(b);
    profile->GetTrucks() = {firstA, onlyB, secondA};
    // The second truck of model A is left out of the list, so it has no entry of its own.
    const std::vector<TruckModelEntry> entries = spawner.BuildTruckModels({firstA, onlyB});
    ASSERT_EQ(entries.size(), 2u);
    std::vector<bool> raised;
    HandlerToken token = TruckEvents::AddOnTruckPartsChanged([&](bool variant) { raised.push_back(variant); });

    spawner.ShowModelOf(secondA, entries);
    TruckEvents::RemoveOnTruckPartsChanged(token);
    EXPECT_TRUE(entries[0].model->activeSelf());
    EXPECT_FALSE(entries[1].model->activeSelf());
    // The model comes from entry 0, but the selection is the place of the given truck in the
    // profile: secondA is third, so 2.
    EXPECT_EQ(stats().selectedTruckIndex, 2);
    // Showing a model raises the event once, with false because this truck has no body variant.
    EXPECT_EQ(raised, std::vector<bool>{false});
    spawner.HideModels(entries);
    EXPECT_FALSE(entries[0].model->activeSelf());
}

TEST_F(TruckModelTest, DealerRecordsStandAtTheStartWithTheirDefaultParts) {
    std::filesystem::create_directories(pack / "definitions/trucks/thumbnails");
    // The loader needs a real picture, so one from the game's assets is copied under the name that
    // the definition uses. The folder has to exist first, as copy_file does not create it.
    std::filesystem::copy_file(std::filesystem::path(LONGHAUL_ASSETS_DIR) / "definitions/trucks/thumbnails/StartingTruck.png",
                               pack / "definitions/trucks/thumbnails/Dealer.png");
    Ref<PartSlot> engine = MakeSlot("Engine", PartKind::NoModel, {"E1", "E2"});
    Ref<TruckDefinition> definition = MakeTruckDefinition({engine});
    definition->thumbnailName = "Dealer";
    manager->dealerTrucks = {definition};
    manager->config.startPosition = Vector3(5.0f, 0.0f, 7.0f);

    const auto records = spawner.BuildDealerRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->GetPosition(), Vector3(5.0f, 0.0f, 7.0f));
    ASSERT_TRUE(records[0]->thumbnail);
    EXPECT_EQ(records[0]->thumbnail->name(), "Dealer");
    EXPECT_FLOAT_EQ(records[0]->cachedTopSpeed, 100.0f);
    ASSERT_FALSE(records[0]->parts.empty());
    // The engine slot offers E1 and E2; the record starts with the first one.
    EXPECT_EQ(records[0]->parts[0]->definition, engine->parts[0]);
    // Records for sale must not count as owned, so the profile's list stays empty.
    EXPECT_TRUE(profile->GetTrucks().empty());
}

TEST_F(TruckModelTest, TheSnapshotIsTheThumbnailOfTheBackground) {
    Ref<GameObject> object = GameObject::Create("SnapshotCamera");
    Ref<Camera> camera = object->AddComponent<Camera>();
    Ref<TruckSnapshotCamera> snapshot = object->AddComponent<TruckSnapshotCamera>();
    // Adding the snapshot component switches the camera off, so it draws nothing until a capture
    // asks for it.
    EXPECT_FALSE(camera->enabled());
    auto truck = MakeTruck(MakeTruckDefinition({}));

    Ref<Texture2D> image = snapshot->CaptureThumbnail(*truck);
    ASSERT_TRUE(image);
    // The picture is returned and also stored on the record, and both are the same texture.
    EXPECT_EQ(truck->thumbnail, image);
    EXPECT_EQ(image->width(), 256);
    EXPECT_EQ(image->height(), 128);
    const std::vector<Color32> pixels = image->GetPixels32();
    ASSERT_EQ(pixels.size(), 256u * 128u);
    // The scene has nothing in view, so the first, middle and last pixels show the plain
    // background, whose alpha is 0.
    for (size_t i : {size_t(0), pixels.size() / 2, pixels.size() - 1}) EXPECT_EQ(pixels[i], Color32(37, 37, 38, 0)) << i;
    EXPECT_FALSE(camera->enabled());
    EXPECT_FALSE(camera->targetTexture);
    // The capture draws exactly once and leaves the camera as it found it: switched off and with
    // no target texture.
    EXPECT_EQ(camera->renderCount(), 1);
}

}  // namespace
}  // namespace longhaul::test
