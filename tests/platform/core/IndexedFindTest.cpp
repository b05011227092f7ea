/*
 * Checks that finding objects by type gives the same components, in the same order, as a plain
 * walk over the scenes. Each parameter builds one arrangement of objects, and the test then
 * compares both results for several component types, with and without inactive objects. It
 * compares again after a frame has run, so that pending destructions are covered before and after
 * they take effect.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/MonoBehaviour.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneRegistry.h"
#include "platform/time/PlayerLoop.h"
#include "support/PlatformFixture.h"

namespace engine {
namespace {

struct ISignal {
    virtual ~ISignal() = default;
};
// A Flare is also a Beacon and an ISignal, so one component must turn up in finds for its own
// class, its base class and the interface. Other matches none of these.
class Beacon : public MonoBehaviour, public ISignal {};
class Flare : public Beacon {};
class Other : public MonoBehaviour {};

// What the finds promise: every matching component met by a walk of the loaded scenes and the
// persistent scene, depth first, components in order.
template <class T>
std::vector<Ref<T>> Scan(bool includeInactive) {
    std::vector<Ref<T>> out;
    GameObject::ForEachInScenes([&](GameObject& go) {
        // Only the object's active state counts here: a disabled behaviour on an active object is
        // still collected. Returning true lets the walk go on past a skipped object.
        if (!includeInactive && !go.activeInHierarchy()) return true;
        for (auto& c : go.GetComponents<T>()) out.push_back(c);
        return true;
    });
    return out;
}

// Without a parent the object stays a root of the scene that is active at the time of the call.
Ref<GameObject> Make(const char* name, const Ref<GameObject>& parent = {}) {
    auto go = GameObject::Create(name);
    if (parent) go->transform()->SetParent(parent->transform());
    return go;
}

struct SceneCase {
    const char* name;
    // Runs inside the test body, after the fixture's set-up. Building objects while the table is
    // initialised would be too early.
    std::function<void()> build;
};

class IndexedFindTest : public test::PlatformTest, public ::testing::WithParamInterface<SceneCase> {
protected:
    template <class T>
    void ExpectSameAsScan() {
        for (bool inactive : {false, true}) {
            SCOPED_TRACE(inactive ? "including inactive" : "active only");
            auto expected = Scan<T>(inactive);
            auto found = Object::FindObjectsOfType<T>(inactive);
            // The loop below indexes both lists, so a difference in size must stop here. It leaves
            // only this helper, and the test goes on with the next type.
            ASSERT_EQ(found.size(), expected.size());
            for (size_t i = 0; i < found.size(); ++i) EXPECT_EQ(found[i], expected[i]) << "at " << i;
            // The single find must agree with the front of the full list, or be null when nothing
            // matches.
            Ref<T> first = Object::FindObjectOfType<T>(inactive);
            if (expected.empty()) EXPECT_FALSE(first);
            else EXPECT_EQ(first, expected.front());
        }
    }
};

TEST_P(IndexedFindTest, FindsByTypeMatchAFullScan) {
    GetParam().build();
    ExpectSameAsScan<Beacon>();
    ExpectSameAsScan<Flare>();
    ExpectSameAsScan<ISignal>();
    ExpectSameAsScan<Other>();
    // Objects have a transform without adding one, so this compares the whole hierarchy, including
    // objects without any of the test components.
    ExpectSameAsScan<Transform>();
    PlayerLoop::RunFrame(1.0 / 30);  // pending destructions take effect
    ExpectSameAsScan<Beacon>();
    ExpectSameAsScan<ISignal>();
}

const SceneCase kScenes[] = {
    {"empty", [] {}},
    {"components added out of hierarchy order",
     [] {
         // The walk goes a, c, d, b, while components are added starting with d. A find for Beacon
         // must give a's Flare, a's Beacon, then those of c, d and b.
         auto a = Make("a");
         auto b = Make("b");
         auto c = Make("c", a);
         auto d = Make("d", c);
         d->AddComponent<Beacon>();
         b->AddComponent<Flare>();
         c->AddComponent<Beacon>();
         a->AddComponent<Other>();
         a->AddComponent<Flare>();
         a->AddComponent<Beacon>();
     }},
    {"inactive objects and disabled behaviours",
     [] {
         // With active objects only, a find for Beacon gives just the disabled one on "shown".
         // With inactive ones it gives four: shown, off, hidden, under hidden.
         auto shown = Make("shown");
         auto hidden = Make("hidden");
         auto under = Make("under hidden", hidden);
         under->AddComponent<Beacon>();
         hidden->AddComponent<Flare>();
         shown->AddComponent<Beacon>()->SetEnabled(false);
         hidden->SetActive(false);
         auto off = Make("off", shown);
         off->SetActive(false);
         off->AddComponent<Flare>();
     }},
    {"objects destroyed this frame",
     [] {
         // Before the frame runs, "later" and the child's Flare are still found along with keep's
         // Beacon. Afterwards only keep's Beacon is left. The two immediate destructions must be
         // missing from both rounds.
         auto keep = Make("keep");
         keep->AddComponent<Beacon>();
         auto later = Make("later");
         later->AddComponent<Beacon>();
         auto child = Make("child", keep);
         child->AddComponent<Flare>();
         Object::Destroy(later);
         Object::Destroy(child->GetComponent<Flare>());
         auto gone = Make("gone");
         gone->AddComponent<Beacon>();
         Object::DestroyImmediate(gone);
         auto lone = Make("lone");
         Object::DestroyImmediate(lone->AddComponent<Flare>());
     }},
    {"prefab assets are never found",
     [] {
         // New objects go to the active scene, so the asset store is made active while the prefab
         // is built. The previous handle is put back before the copy and "plain" are made, because
         // those two should be found.
         const int previous = SceneRegistry::ActiveHandle();
         SceneRegistry::SetActiveHandle(SceneRegistry::AssetStore().handle);
         auto prefab = Make("prefab");
         prefab->AddComponent<Beacon>();
         Make("part", prefab)->AddComponent<Flare>();
         SceneRegistry::SetActiveHandle(previous);
         Object::Instantiate(prefab);
         Make("plain")->AddComponent<Beacon>();
     }},
    {"roots reordered, reparented and destroyed",
     [] {
         // Indexes divisible by 12 carry both a Beacon and a Flare.
         std::vector<Ref<GameObject>> roots;
         for (int i = 0; i < 60; ++i) {
             roots.push_back(Make(("r" + std::to_string(i)).c_str()));
             if (i % 3 == 0) roots.back()->AddComponent<Beacon>();
             if (i % 4 == 0) roots.back()->AddComponent<Flare>();
         }
         for (int i = 1; i < 60; i += 2) Object::DestroyImmediate(roots[static_cast<size_t>(i)]);  // compacts
         // Each move changes the order of the roots without adding or removing a component. Root
         // 12 becomes a child and then a root again, so its place among the roots has to be worked
         // out anew.
         roots[30]->transform()->SetAsFirstSibling();
         roots[12]->transform()->SetParent(roots[48]->transform());
         roots[12]->transform()->SetParent({});
         roots[0]->transform()->SetSiblingIndex(5);
     }},
    {"several scenes and the persistent scene",
     [] {
         // Spreads matches over three places: the persistent scene, the first scene and "Extra".
         // "moved" is created in "Extra" and then leaves it, so it must be found in the order of
         // its new scene.
         auto kept = Make("kept");
         kept->AddComponent<Beacon>();
         Object::DontDestroyOnLoad(kept);
         Scene extra = SceneManager::CreateScene("Extra");
         Make("first")->AddComponent<Flare>();
         SceneRegistry::SetActiveHandle(extra.handle());
         Make("in extra")->AddComponent<Beacon>();
         auto moved = Make("moved");
         moved->AddComponent<Beacon>();
         SceneManager::MoveGameObjectToScene(moved, SceneManager::GetSceneAt(0));
     }},
};

INSTANTIATE_TEST_SUITE_P(Scenes, IndexedFindTest, ::testing::ValuesIn(kScenes),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so "roots reordered, reparented and destroyed" gets
                             // underscores for its spaces and comma.
                             std::string name;
                             // The cast is needed because isalnum is undefined for negative char
                             // values.
                             for (const char* c = info.param.name; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

}  // namespace
}  // namespace engine
