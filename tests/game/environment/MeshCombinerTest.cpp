/*
 * Checks that a model's separate pieces are merged into fewer meshes, either per level of detail
 * and material or per material alone. The fixture builds one moved and turned root, and its
 * helpers hang four-vertex quads under it, so a child's vertex count tells how many pieces went
 * into it. The combiner tests read the children, meshes and LOD group of the returned object. The
 * last two tests cover the key that starts the truck's own builder and a mesh copy that is edited
 * and then written back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/environment/MeshCombiner.h"
#include "game/environment/MeshSnapshot.h"
#include "game/vehicle/TruckLodBuilder.h"
#include "platform/assets/Material.h"
#include "platform/input/Input.h"
#include "platform/render/LODGroup.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "support/PlatformFixture.h"

namespace longhaul::test {
namespace {

// A model root away from the origin and helpers that add one-quad pieces to it.
class MeshCombinerTest : public engine::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        root = GameObject::Create("Model");
        // Moved and turned so that model space and world space differ: vertices left in the wrong
        // space would land far from where the tests look for them.
        root->transform()->SetPosition({10.0f, 0.0f, 0.0f});
        root->transform()->SetRotation(Quaternion::Euler(0.0f, 90.0f, 0.0f));
        paint = NamedMaterial("Paint");
        glass = NamedMaterial("Glass");
    }

    static Ref<Mesh> Quad(const std::string& name) {
        Ref<Mesh> mesh = Object::Create<Mesh>();
        mesh->SetName(name);
        // Vertex 0 sits at the quad's own origin, so after combining it shows exactly where the
        // piece was placed. No normals are set here.
        mesh->SetVertices({Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(1, 1, 0)});
        mesh->SetTriangles({0, 2, 1, 1, 2, 3});
        return mesh;
    }
    static Ref<Material> NamedMaterial(const std::string& name) {
        Ref<Material> material = Object::Create<Material>(Ref<Shader>());
        material->SetName(name);
        return material;
    }
    // A tagged piece under `parent` at a local position, with a mesh of that name.
    static Ref<GameObject> Piece(const Ref<GameObject>& parent, const std::string& object, const std::string& mesh,
                                 const Ref<Material>& material, Vector3 at = Vector3::zero, bool tagged = true) {
        Ref<GameObject> piece = GameObject::Create(object);
        // The false keeps the local pose, so the piece takes on the parent's position and rotation
        // instead of staying at the world origin.
        piece->transform()->SetParent(parent->transform(), false);
        piece->transform()->SetLocalPosition(at);
        if (tagged) piece->SetTag(std::string(MeshCombiner::kIncludeTag));
        piece->AddComponent<MeshFilter>()->SetSharedMesh(Quad(mesh));
        piece->AddComponent<MeshRenderer>()->SetSharedMaterial(material);
        return piece;
    }
    // The vertex count of each level's child of that material name.
    static int Vertices(const Ref<GameObject>& result, const std::string& child) {
        // A result of -1 means that no child has this name, which keeps that case apart from a
        // child with an empty mesh.
        const Ref<Transform> found = result->transform()->Find(child);
        return found ? found->GetComponent<MeshFilter>()->sharedMesh()->vertexCount() : -1;
    }

    Ref<GameObject> root;
    Ref<Material> paint, glass;
    MeshCombiner combiner;
};

TEST_F(MeshCombinerTest, LevelCountComesFromTheGroupOrTheDefault) {
    Piece(root, "Cab", "Cab", paint);
    // The root has no LODGroup, so the default decides, and a default of 0 still gives one level.
    // All three passes use the same root, so combining must leave the tagged piece in place.
    for (const auto& [defaultCount, levels] : {std::pair{0, 1}, {1, 1}, {3, 3}}) {
        const Ref<GameObject> result = combiner.CombineWithLods(root, defaultCount);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->GetComponent<LODGroup>()->lodCount(), levels) << defaultCount;
        EXPECT_EQ(result->transform()->childCount(), levels) << "the unmarked piece is in every level";
    }
    EXPECT_EQ(CountLog(LogType::Error), 0);
}

// The level is read from the mesh name, not the object name. Level 0 gets the cab (4 paint
// vertices) and the mirror (4 glass). Level 1 gets the cab again and the wheel, 4 + 4 = 8 paint
// vertices, and no glass. Reading object names instead would put the spoiler into level 1.
TEST_F(MeshCombinerTest, MarkedPiecesJoinTheirLevelFromTheMeshName) {
    Ref<LODGroup> group = root->AddComponent<LODGroup>();
    group->SetLODs({LOD(0.6f, {}), LOD(0.2f, {})});
    Piece(root, "Cab", "Cab", paint, {0.0f, 1.0f, 0.0f});     // every level
    Piece(root, "A", "wheel_LOD1", paint);                    // level 1: the object's name is shorter
    Piece(root, "Mirror_LOD0", "mirror_LOD0", glass);         // level 0
    Piece(root, "Spoiler_LOD1", "spoiler_LOD3", glass);       // level 3 of 2: dropped
    Piece(root, "Antenna", "antenna_LODx", glass);            // marker without a digit: dropped
    Piece(root, "Lamp", "Lamp", paint, Vector3::zero, false); // untagged
    Piece(root, "Bare", "Bare", Ref<Material>());             // no material

    // The default of 5 must lose to the two levels of the root's own group.
    const Ref<GameObject> result = combiner.CombineWithLods(root, 5);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->name(), std::string(MeshCombiner::kLodResultName));
    EXPECT_LT(Vector3::Distance(result->transform()->position(), root->transform()->position()), 1e-5f);
    EXPECT_EQ(result->transform()->rotation(), root->transform()->rotation());
    EXPECT_EQ(Vertices(result, "Paint_LOD0"), 4);
    EXPECT_EQ(Vertices(result, "Glass_LOD0"), 4);
    EXPECT_EQ(Vertices(result, "Paint_LOD1"), 8);
    EXPECT_EQ(Vertices(result, "Glass_LOD1"), -1) << "no glass piece is left in level 1";

    const Ref<LODGroup> combined = result->GetComponent<LODGroup>();
    ASSERT_EQ(combined->lodCount(), 2);
    EXPECT_FLOAT_EQ(combined->GetLODs()[0].screenRelativeTransitionHeight, 0.6f);
    EXPECT_FLOAT_EQ(combined->GetLODs()[1].screenRelativeTransitionHeight, 0.2f);
    // Level 0 has one renderer for paint and one for glass; level 1 has paint alone.
    EXPECT_EQ(combined->GetLODs()[0].renderers.size(), 2u);
    EXPECT_EQ(combined->GetLODs()[1].renderers.size(), 1u);

    // The pieces keep their place in the model's space: the cab's quad is 1 m up.
    const Ref<Mesh> level0 = result->transform()->Find("Paint_LOD0")->GetComponent<MeshFilter>()->sharedMesh();
    // In world space this vertex would be at (10, 1, 0), because of the root's offset.
    EXPECT_LT(Vector3::Distance(level0->vertices()[0], {0.0f, 1.0f, 0.0f}), 1e-5f);
    EXPECT_EQ(level0->normals().size(), 4u);
    EXPECT_EQ(CountLog(LogType::Error), 0);
}

TEST_F(MeshCombinerTest, CombineByMaterialGivesOneChildPerMaterialInWorldSpace) {
    Ref<GameObject> other = GameObject::Create("Other");
    other->transform()->SetPosition({0.0f, 0.0f, 5.0f});
    Piece(root, "Cab", "Cab", paint);
    Piece(root, "Window", "Window", glass, Vector3::zero, false);  // tags do not matter here
    Piece(other, "Door", "Door", paint);
    Piece(other, "Bare", "Bare", Ref<Material>());

    // The empty root in the middle must be skipped without ending the walk, or the door would be
    // missing from the paint mesh.
    const Ref<GameObject> result = combiner.CombineByMaterial({root, Ref<GameObject>(), other});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->name(), std::string(MeshCombiner::kMaterialResultName));
    // Two children, not three: the piece without a material adds none.
    ASSERT_EQ(result->transform()->childCount(), 2);
    EXPECT_EQ(Vertices(result, "Paint"), 8);
    EXPECT_EQ(Vertices(result, "Glass"), 4);
    const Ref<Transform> paintChild = result->transform()->Find("Paint");
    EXPECT_EQ(paintChild->localPosition(), Vector3::zero);
    EXPECT_EQ(paintChild->GetComponent<MeshRenderer>()->sharedMaterial(), paint);
    const Ref<Mesh> mesh = paintChild->GetComponent<MeshFilter>()->sharedMesh();
    // The cab's quad fills vertices 0 to 3, so index 4 is the door's first vertex, at the origin
    // of the second root.
    EXPECT_LT(Vector3::Distance(mesh->vertices()[4], {0.0f, 0.0f, 5.0f}), 1e-5f) << "the door's quad at its world place";
}

TEST_F(MeshCombinerTest, TheRebuildKeyRunsTheTruckLodBuilderOncePerPress) {
    Ref<GameObject> piece = Piece(root, "Cab", "Cab", paint);
    // Replaces the combiner's tag set by Piece, since the builder looks for its own.
    piece->SetTag(std::string(TruckLodBuilder::kMergeableTag));
    Ref<LodRebuildKey> key = GameObject::Create("Dev keys")->AddComponent<LodRebuildKey>();
    key->target = root;
    // Counts the builder's results among the root's direct children; each run that merges adds
    // one.
    const auto lodRoots = [&] {
        int count = 0;
        for (int i = 0; i < root->transform()->childCount(); ++i) {
            count += root->transform()->GetChild(i)->gameObject()->name() == TruckLodBuilder::kLodRootName ? 1 : 0;
        }
        return count;
    };
    key->SetEnabled(false);  // keys fed outside a frame are read by calling the frame step
    key->Update();
    EXPECT_EQ(lodRoots(), 0);
    Input::SetKey(KeyCode::F4, true);
    key->Update();
    EXPECT_EQ(lodRoots(), 1);
    // A Ref tests false once its object is destroyed, so this shows that the source piece is gone.
    EXPECT_FALSE(piece) << "the builder merged the piece";
    // The frame ends the moment of the press while the key stays down, so the next Update must not
    // count it again.
    Frames(1);  // held: no new press
    key->Update();
    EXPECT_EQ(lodRoots(), 1);
    Input::SetKey(KeyCode::F4, false);
    // The release needs a frame of its own before the key can count as newly pressed.
    Frames(1);
    Input::SetKey(KeyCode::F4, true);
    key->Update();
    EXPECT_EQ(lodRoots(), 2);
}

TEST_F(MeshCombinerTest, ASnapshotWritesItsCopiesBack) {
    Ref<Mesh> mesh = Quad("Water");
    mesh->RecalculateNormals();
    MeshSnapshot snapshot(mesh);
    // Changes only the snapshot's array; the mesh sees it when Update writes the arrays back.
    snapshot.vertices[0] = Vector3(0.0f, 2.0f, 0.0f);
    EXPECT_EQ(mesh->vertices()[0], Vector3::zero) << "a copy";
    snapshot.Update();
    EXPECT_EQ(mesh->vertices()[0], Vector3(0.0f, 2.0f, 0.0f));
    EXPECT_EQ(mesh->normals().size(), 4u);
}

}  // namespace
}  // namespace longhaul::test
