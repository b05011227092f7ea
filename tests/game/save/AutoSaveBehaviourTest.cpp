/*
 * Exercises the behaviour that stores chosen parts of its object in save entries and puts them
 * back when it starts. An entry is addressed by the default file, the behaviour's id and a suffix
 * for the part; the id comes from the object's name unless it was set earlier. The first frame
 * runs the start and with it the load, so the flags and a borrowed id must be set before that
 * frame. Several tests turn off saving on destroy, so that objects removed at the end don't write
 * their entries again.
 */
#include <string>

#include "game/save/AutoSaveBehaviour.h"
#include "game/save/SaveApi.h"
#include "platform/physics/Collider.h"
#include "platform/render/MeshFilter.h"
#include "SaveTestUtil.h"

namespace longhaul::test {
namespace {

class AutoSaveBehaviourTest : public SaveTest {
protected:
    // An object with a behaviour keeping position and scale; its first frame has run (Start).
    static Ref<AutoSaveBehaviour> Crate(const char* name = "Crate") {
        // When an entry for this name already exists, the returned object has the stored position
        // and scale, since the load happens in the frame run here.
        Ref<GameObject> go = GameObject::Create(name);
        Ref<AutoSaveBehaviour> saver = go->AddComponent<AutoSaveBehaviour>();
        saver->savePosition = true;
        saver->saveScale = true;
        Frames(1);
        return saver;
    }
    // Builds the identifier of one part: for the id "Crate" it is the default file, then
    // "?tag=Crate", then the suffix. The views are turned into strings first because a string and
    // a view can't be joined with +.
    static std::string Part(std::string_view id, std::string_view suffix) {
        return std::string(AutoSaveBehaviour::kDefaultFileIdentifier) + "?tag=" + std::string(id) + std::string(suffix);
    }
    static Vector3 StoredPosition(std::string_view id) {
        return SaveApi::Load<Vector3>(Part(id, AutoSaveBehaviour::kPositionSuffix));
    }
};

TEST_F(AutoSaveBehaviourTest, SavesOnDestroyAndLoadsOnStart) {
    Ref<AutoSaveBehaviour> saver = Crate();
    saver->transform()->SetPosition(Vector3(1, 2, 3));
    saver->transform()->SetLocalScale(Vector3(2, 2, 2));
    // Immediate destruction makes the save happen within this call, so the entry can be read on
    // the next line.
    Object::DestroyImmediate(saver->gameObject());
    EXPECT_EQ(StoredPosition("Crate"), Vector3(1, 2, 3));
    EXPECT_FALSE(SaveApi::Exists(Part("Crate", AutoSaveBehaviour::kRotationSuffix)));  // not asked for

    // A second object of the same name takes the same id and so finds the entries of the first.
    Ref<AutoSaveBehaviour> again = Crate();
    EXPECT_EQ(again->uniqueId, "Crate");
    EXPECT_EQ(again->transform()->position(), Vector3(1, 2, 3));
    EXPECT_EQ(again->transform()->localScale(), Vector3(2, 2, 2));
    again->gameObject()->SetName("Renamed");  // the id stays, so the entries stay
    again->transform()->SetPosition(Vector3(4, 0, 0));
    // The new position must land under "Crate", which shows that the id is fixed at the start and
    // not read from the name on each save.
    again->SaveAll();
    EXPECT_EQ(StoredPosition("Crate"), Vector3(4, 0, 0));
    EXPECT_EQ(CountLog(engine::LogType::Error), 0);
}

TEST_F(AutoSaveBehaviourTest, ASphereColliderIsSavedAndLoadedIntoTheExistingOne) {
    Ref<GameObject> go = GameObject::Create("Zone");
    Ref<SphereCollider> sphere = go->AddComponent<SphereCollider>();
    sphere->SetCenter(Vector3(0, 1, 2));
    sphere->SetRadius(7.5f);
    sphere->SetIsTrigger(true);
    Ref<AutoSaveBehaviour> saver = go->AddComponent<AutoSaveBehaviour>();
    saver->saveSphereCollider = true;
    saver->saveBoxCollider = true;  // no box on the object: nothing saved for it
    Frames(1);
    saver->SaveAll();
    EXPECT_TRUE(SaveApi::Exists(Part("Zone", AutoSaveBehaviour::kSphereColliderSuffix)));
    EXPECT_FALSE(SaveApi::Exists(Part("Zone", AutoSaveBehaviour::kBoxColliderSuffix)));

    // The collider is changed to other values first; otherwise a load that did nothing would pass
    // the checks below.
    sphere->SetCenter(Vector3::zero);
    sphere->SetRadius(1);
    sphere->SetIsTrigger(false);
    saver->LoadAll();
    EXPECT_EQ(go->GetComponents<SphereCollider>().size(), 1u) << "loaded into the existing collider";
    EXPECT_EQ(sphere->center(), Vector3(0, 1, 2));
    EXPECT_EQ(sphere->radius(), 7.5f);
    EXPECT_TRUE(sphere->isTrigger());
    EXPECT_FALSE(go->GetComponent<BoxCollider>()) << "a missing entry adds nothing";

    // An object without the collider gets one on load.
    Ref<GameObject> other = GameObject::Create("Other");
    Ref<AutoSaveBehaviour> loader = other->AddComponent<AutoSaveBehaviour>();
    // Setting the id by hand points this object at the entry written by "Zone", though its own
    // name is "Other".
    loader->uniqueId = "Zone";
    loader->saveSphereCollider = true;
    // Both objects share one id, so a save on destroy from this one would write to the entry of
    // the other.
    loader->saveOnDestroy = false;
    Frames(1);
    Ref<SphereCollider> added = other->GetComponent<SphereCollider>();
    ASSERT_TRUE(added);
    EXPECT_EQ(added->radius(), 7.5f);
    saver->saveOnDestroy = false;
}

// A cube of 24 vertices (four per face) with normals and texture coordinates.
Ref<Mesh> Cube() {
    // Faces don't share vertices, because a corner of the cube needs a different normal on each of
    // the three faces that meet there: 6 faces of 4 corners give 24.
    Ref<Mesh> mesh = Object::Create<Mesh>();
    std::vector<Vector3> vertices, normals;
    std::vector<Vector2> uv;
    std::vector<int> triangles;
    const Vector3 axes[3] = {Vector3::right, Vector3::up, Vector3::forward};
    for (int face = 0; face < 6; ++face) {
        // Each axis serves two faces, the odd one pointing the negative way, and the other two
        // axes span the face. Face 3 has axis 3 / 2 = 1, so its normal is up turned to down, with
        // u along forward and v along right.
        const Vector3 n = axes[face / 2] * (face % 2 ? -1.0f : 1.0f);
        const Vector3 u = axes[(face / 2 + 1) % 3], v = axes[(face / 2 + 2) % 3];
        // Taken before the corners are added, so it is the index of the face's first vertex; for
        // face 3 it is 12.
        const int base = int(vertices.size());
        for (int corner = 0; corner < 4; ++corner) {
            // Bit 0 of the corner picks the side along u and bit 1 the side along v. Corner 2 lies
            // at -0.5 on u and +0.5 on v, with texture coordinate (0, 1).
            vertices.push_back(n * 0.5f + u * (corner & 1 ? 0.5f : -0.5f) + v * (corner & 2 ? 0.5f : -0.5f));
            normals.push_back(n);
            uv.push_back(Vector2(float(corner & 1), float(corner >> 1)));
        }
        // Two triangles share the edge between corners 1 and 2; for face 3 the indices are 12, 13,
        // 14 and 14, 13, 15.
        for (int index : {0, 1, 2, 2, 1, 3}) triangles.push_back(base + index);
    }
    mesh->SetVertices(vertices);
    mesh->SetNormals(normals);
    mesh->SetUV(uv);
    mesh->SetTriangles(triangles);
    return mesh;
}

// Follows who owns the mesh: a filter that was given a shared asset doesn't own it, while one
// filled by a load owns its copy. Only an owned mesh may be destroyed when a later load replaces
// it.
TEST_F(AutoSaveBehaviourTest, TheFiltersMeshIsSavedAndLoadedAsTheFiltersOwn) {
    Ref<Mesh> cube = Cube();
    ASSERT_EQ(cube->vertexCount(), 24);
    Ref<GameObject> go = GameObject::Create("Dented");
    go->AddComponent<MeshFilter>()->SetSharedMesh(cube);
    Ref<AutoSaveBehaviour> saver = go->AddComponent<AutoSaveBehaviour>();
    saver->saveMesh = true;
    saver->saveOnDestroy = false;
    Frames(1);
    saver->SaveAll();
    ASSERT_TRUE(SaveApi::Exists(Part("Dented", AutoSaveBehaviour::kMeshSuffix)));
    EXPECT_FALSE(go->GetComponent<MeshFilter>()->ownsMesh()) << "saving does not copy the asset";

    // An object without a filter gets one, holding an equal mesh of its own.
    Ref<GameObject> bare = GameObject::Create("Bare");
    Ref<AutoSaveBehaviour> loader = bare->AddComponent<AutoSaveBehaviour>();
    loader->uniqueId = "Dented";
    loader->saveMesh = true;
    loader->saveOnDestroy = false;
    Frames(1);
    Ref<MeshFilter> added = bare->GetComponent<MeshFilter>();
    ASSERT_TRUE(added);
    Ref<Mesh> loaded = added->sharedMesh();
    ASSERT_TRUE(loaded);
    // The mesh must be a separate object; that its content is equal is checked array by array
    // below.
    EXPECT_NE(loaded, cube);
    EXPECT_TRUE(added->ownsMesh());
    EXPECT_EQ(loaded->vertices(), cube->vertices());
    EXPECT_EQ(loaded->triangles(), cube->triangles());
    EXPECT_EQ(loaded->normals(), cube->normals());
    EXPECT_EQ(loaded->uv(), cube->uv());

    // Loading again replaces the filter's own mesh and destroys it; a shared asset is kept.
    loader->LoadAll();
    EXPECT_NE(added->sharedMesh(), loaded);
    // Destruction takes effect by the end of a frame; after that the reference still held here
    // tests false.
    Frames(1);
    EXPECT_FALSE(loaded) << "the mesh the filter owned is destroyed";
    // This filter still draws the shared cube, so replacing its mesh must leave the cube alive.
    saver->LoadAll();
    Frames(1);
    EXPECT_TRUE(cube) << "the shared asset stays for the other objects that draw it";
    EXPECT_EQ(go->GetComponent<MeshFilter>()->sharedMesh()->vertices(), cube->vertices());
}

// Covers two cases in one loop, an object without a filter and one whose filter holds no mesh.
// Neither may write an entry, and loading must then change nothing.
TEST_F(AutoSaveBehaviourTest, NoFilterOrNoMeshSavesNoMeshEntry) {
    Ref<GameObject> none = GameObject::Create("NoFilter");
    Ref<GameObject> empty = GameObject::Create("EmptyFilter");
    empty->AddComponent<MeshFilter>();
    for (const Ref<GameObject>& go : {none, empty}) {
        Ref<AutoSaveBehaviour> saver = go->AddComponent<AutoSaveBehaviour>();
        saver->saveMesh = true;
        saver->saveOnDestroy = false;
        Frames(1);
        saver->SaveAll();
        EXPECT_FALSE(SaveApi::Exists(Part(go->name(), AutoSaveBehaviour::kMeshSuffix))) << go->name();
        saver->LoadAll();
        // The right side is true only for the object created with a filter, so the check demands a
        // filter there and none on the other.
        EXPECT_EQ(go->GetComponent<MeshFilter>() != nullptr, go == empty) << "a missing entry adds no filter";
    }
    EXPECT_FALSE(empty->GetComponent<MeshFilter>()->sharedMesh());
}

TEST_F(AutoSaveBehaviourTest, QuittingSavesOnceAndTheDestroyAfterDoesNot) {
    Ref<AutoSaveBehaviour> saver = Crate();
    saver->transform()->SetPosition(Vector3(5, 5, 5));
    saver->SendMessage("OnApplicationQuit");
    EXPECT_TRUE(saver->quitting);
    // Moved after the quit save, so a second save on destroy would show up as (9, 9, 9) in the
    // entry.
    saver->transform()->SetPosition(Vector3(9, 9, 9));
    Object::DestroyImmediate(saver->gameObject());
    EXPECT_EQ(StoredPosition("Crate"), Vector3(5, 5, 5));
}

TEST_F(AutoSaveBehaviourTest, SavesEveryPeriodOnlyWhatItIsAskedFor) {
    Ref<GameObject> idle = GameObject::Create("Idle");
    idle->AddComponent<AutoSaveBehaviour>();  // no part asked for
    Ref<AutoSaveBehaviour> saver = Crate();
    // Set after the object's first frame, so the period must take effect on a behaviour that is
    // already running.
    saver->savePeriod = 20.0f;
    saver->transform()->SetPosition(Vector3(0, 1, 0));
    // 19 seconds stay short of the period, and the next 1.5 bring the total to 20.5, just past it.
    // The margins keep the result from hanging on the exact frame of the save.
    Seconds(19.0);
    EXPECT_FALSE(SaveApi::Exists(AutoSaveBehaviour::kDefaultFileIdentifier));
    Seconds(1.5);
    EXPECT_EQ(StoredPosition("Crate"), Vector3(0, 1, 0));
    // Counting the tags of the whole file also shows that the idle object, which uses the same
    // file, added none.
    EXPECT_EQ(SaveApi::GetTags(AutoSaveBehaviour::kDefaultFileIdentifier).size(), 2u);  // position and scale
}

TEST_F(AutoSaveBehaviourTest, DisabledDoesNothingAndUnusableIdsAreRefused) {
    Ref<AutoSaveBehaviour> saver = Crate();
    // The flag must stop the explicit save as well as the one on destroy, so the file is looked
    // for only after both.
    saver->disabled = true;
    saver->SaveAll();
    Object::DestroyImmediate(saver->gameObject());
    EXPECT_FALSE(SaveApi::Exists(AutoSaveBehaviour::kDefaultFileIdentifier));

    // '&' would start an identifier option: the start's load is refused (and logged), so is a save.
    Ref<AutoSaveBehaviour> other = Crate("Truck & Trailer");
    // The two kinds of log entry are added up, so the check asks for exactly one report whichever
    // kind it is.
    EXPECT_EQ(CountLog(engine::LogType::Exception) + CountLog(engine::LogType::Error), 1);
    // A direct call passes the exception on to its caller, unlike the load at the start, which
    // ends in the log.
    EXPECT_THROW(other->SaveAll(), std::invalid_argument);
    // Turned off so that destroying the object at the end doesn't try another save under the
    // refused id.
    other->saveOnDestroy = false;
    EXPECT_FALSE(SaveApi::Exists(AutoSaveBehaviour::kDefaultFileIdentifier));
}

}  // namespace
}  // namespace longhaul::test
