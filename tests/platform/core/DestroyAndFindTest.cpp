/*
 * Checks how objects and components are destroyed, and how the find and lookup calls see the
 * objects that remain. The destruction tests build small hierarchies, destroy parts of them at
 * once or at the end of a frame, then compare null handles, registry counts and the teardown
 * messages collected in a shared journal. Deferred destruction needs a frame to run before its
 * effects can be checked. The find tests need no journal: they place components on active,
 * inactive and nested objects and check which ones come back and in what order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/MonoBehaviour.h"
#include "platform/core/ObjectRegistry.h"
#include "platform/scene/SceneRegistry.h"
#include "platform/time/PlayerLoop.h"
#include "support/PlatformFixture.h"

namespace engine {
namespace {

// Outlives each test, so the fixture empties it during set-up. Tests that care only about later
// messages clear it again themselves.
std::vector<std::string> journal;

class Noter : public MonoBehaviour {
public:
    void OnDisable() override { journal.push_back(name() + ".OnDisable"); }
    void OnDestroy() override { journal.push_back(name() + ".OnDestroy"); }
};

class Marker : public MonoBehaviour {};

// Journals under its own label and runs a hook from its teardown messages.
class Hooked : public MonoBehaviour {
public:
    // The label is written before the hook runs, so messages caused by the hook follow this
    // component's own line. The exchange empties the member first and calls a temporary: the hook
    // runs at most once, and the callable lasts until the call returns even if it destroys this
    // component.
    void OnDisable() override {
        journal.push_back(label + ".OnDisable");
        if (onDisable) std::exchange(onDisable, nullptr)();
    }
    void OnDestroy() override {
        journal.push_back(label + ".OnDestroy");
        if (onDestroy) std::exchange(onDestroy, nullptr)();
    }
    std::string label;
    std::function<void()> onDisable;
    std::function<void()> onDestroy;
};

// Does not derive from MonoBehaviour, so a lookup by this type has to match through the interface
// a component also implements.
struct IDamageable {
    virtual ~IDamageable() = default;
    virtual int Health() const = 0;
};

class Crate : public MonoBehaviour, public IDamageable {
public:
    int Health() const override { return 7; }
};

class DestroyTest : public test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        journal.clear();
    }
};

TEST_F(DestroyTest, DestroyTakesEffectAtTheEndOfTheFrameWithChildrenAndComponents) {
    auto parent = GameObject::Create("parent");
    auto child = GameObject::Create("child");
    child->transform()->SetParent(parent->transform());
    auto parentNoter = parent->AddComponent<Noter>();
    auto childNoter = child->AddComponent<Noter>();
    // Taken while the child is alive, because reaching through a destroyed handle throws.
    Ref<Transform> childTransform = child->transform();

    Object::Destroy(parent);
    EXPECT_TRUE(parent) << "still alive until the end of the frame";
    EXPECT_TRUE(journal.empty());

    PlayerLoop::RunFrame(1.0 / 30);
    EXPECT_FALSE(parent);
    EXPECT_TRUE(parent == nullptr);
    EXPECT_TRUE(parent.IsDestroyed());
    EXPECT_FALSE(child);
    EXPECT_FALSE(childNoter);
    EXPECT_FALSE(childTransform);
    // Teardown makes two passes over the whole hierarchy, parent before child in each: every
    // OnDisable comes before the first OnDestroy.
    EXPECT_EQ(journal, (std::vector<std::string>{"parent.OnDisable", "child.OnDisable", "parent.OnDestroy",
                                                 "child.OnDestroy"}));
    EXPECT_EQ(Scene(SceneRegistry::ActiveHandle()).rootCount(), 0);
}

// The registry drops exactly the destroyed objects, whatever the order of creation and
// destruction, across many objects and a growing table.
TEST_F(DestroyTest, TheRegistryKeepsExactlyTheLiveObjectsThroughManyDestructions) {
    // Counts are compared with this baseline, so the test does not depend on the registry being
    // empty at the start.
    const size_t before = ObjectRegistry::LiveCount();
    std::vector<Ref<GameObject>> objects;
    for (int i = 0; i < 3000; ++i) {
        objects.push_back(GameObject::Create("o" + std::to_string(i)));
        // Every third object has a marker, so 3000 objects add 3000 * 2 + 1000 = 7000 registry
        // entries.
        if (i % 3 == 0) objects.back()->AddComponent<Marker>();
    }
    // Works out the count from the handles themselves, so it stays valid after each round of
    // destruction. Index 0 adds 3 while alive, index 1 adds 2, and a null handle adds nothing.
    auto expectedLive = [&] {
        size_t n = 0;
        for (size_t i = 0; i < objects.size(); ++i) {
            if (objects[i]) n += i % 3 == 0 ? 3 : 2;  // object, transform and perhaps a marker
        }
        return before + n;
    };
    EXPECT_EQ(ObjectRegistry::LiveCount(), expectedLive());
    // The rounds overlap: index 21 goes with stride 7 and is skipped with stride 3. Indexes
    // divisible by none of the three remain, which leaves 857 objects without markers, or 1714
    // entries above the baseline.
    for (int stride : {7, 3, 2}) {
        for (size_t i = 0; i < objects.size(); i += static_cast<size_t>(stride)) {
            if (objects[i]) Object::DestroyImmediate(objects[i]);
        }
        Frames(1);
        EXPECT_EQ(ObjectRegistry::LiveCount(), expectedLive()) << "stride " << stride;
    }
    // The index is unsigned, so it is compared before it is decremented: the body sees 2999 down
    // to 0 and the loop stops there. The name check shows that each surviving handle still leads
    // to its own object.
    for (size_t i = objects.size(); i-- > 0;) {
        if (!objects[i]) continue;
        EXPECT_EQ(objects[i]->name(), "o" + std::to_string(i));
        Object::Destroy(objects[i]);
    }
    Frames(1);
    EXPECT_EQ(ObjectRegistry::LiveCount(), before);
}

TEST_F(DestroyTest, DestroyImmediateActsAtOnce) {
    auto go = GameObject::Create("now");
    auto noter = go->AddComponent<Noter>();
    Object::DestroyImmediate(go);
    EXPECT_FALSE(go);
    EXPECT_FALSE(noter);
    EXPECT_EQ(journal, (std::vector<std::string>{"now.OnDisable", "now.OnDestroy"}));
    // A destroyed object's handle throws when it is used, in addition to testing as null.
    EXPECT_THROW(go->name(), MissingReferenceException);
}

TEST_F(DestroyTest, DestroyingOneComponentKeepsTheObject) {
    auto go = GameObject::Create("host");
    auto noter = go->AddComponent<Noter>();
    auto marker = go->AddComponent<Marker>();
    Object::Destroy(noter);
    PlayerLoop::RunFrame(1.0 / 30);
    EXPECT_FALSE(noter);
    EXPECT_TRUE(go);
    EXPECT_TRUE(marker);
    // The lookup on the object must forget the component too, not just the handle held by the
    // test.
    EXPECT_FALSE(go->GetComponent<Noter>());
    EXPECT_EQ(go->componentCount(), 2u);  // Transform and Marker
}

// A few components are kept in the object itself, more move to a list of their own: the order
// holds across both, through removals and the object's teardown.
TEST_F(DestroyTest, ManyComponentsKeepTheirOrderThroughRemovalsAndTeardown) {
    auto go = GameObject::Create("host");
    std::vector<Ref<Hooked>> parts;
    for (int i = 0; i < 9; ++i) {
        parts.push_back(go->AddComponent<Hooked>());
        parts.back()->label = std::to_string(i);
    }
    // Leaves gaps at two separate places in the component order. Both are removed at the end of
    // the next frame.
    Object::Destroy(parts[1]);
    Object::Destroy(parts[6]);
    PlayerLoop::RunFrame(1.0 / 30);
    // Added after the removals, so it must join at the end and not fill the place of 1 or 6.
    auto h = go->AddComponent<Hooked>();
    h->label = "9";
    const std::vector<std::string> left{"0", "2", "3", "4", "5", "7", "8", "9"};
    std::vector<std::string> seen;
    for (const auto& c : go->GetAllComponents()) {
        // The list also holds the Transform, for which the cast gives null, so only the labelled
        // components are compared.
        if (auto hooked = RefCast<Hooked>(c)) seen.push_back(hooked->label);
    }
    EXPECT_EQ(seen, left);
    // Eight labelled components and the Transform make nine.
    EXPECT_EQ(go->componentCount(), left.size() + 1);
    EXPECT_EQ(go->GetComponent<Transform>(), go->transform());

    // Drops the messages of components 1 and 6, so that only the object's own teardown is
    // compared.
    journal.clear();
    Object::DestroyImmediate(go);
    std::vector<std::string> expected;
    for (const auto& label : left) expected.push_back(label + ".OnDisable");
    for (const auto& label : left) expected.push_back(label + ".OnDestroy");
    EXPECT_EQ(journal, expected);
}

// Fourteen frames stay just under the delay and the fifteenth reaches it. The object goes in that
// same frame, not in the one after.
TEST_F(DestroyTest, DelayedDestroyFollowsScaledTime) {
    auto go = GameObject::Create("later");
    Object::Destroy(go, 0.5f);
    PlayerLoop::RunFrames(14, 1.0 / 30);  // 0.467 s
    EXPECT_TRUE(go);
    PlayerLoop::RunFrame(1.0 / 30);  // 0.5 s
    EXPECT_FALSE(go);
}

// The request is refused with one logged error, and the object keeps its transform.
TEST_F(DestroyTest, TheTransformCannotBeDestroyedAlone) {
    auto go = GameObject::Create("solid");
    Object::DestroyImmediate(go->transform());
    EXPECT_TRUE(go->transform());
    EXPECT_EQ(CountLog(LogType::Error, "transform"), 1);
}

TEST_F(DestroyTest, OnDestroyRunsOnlyForAwakenedBehaviours) {
    auto go = GameObject::Create("sleeper");
    // Must come before AddComponent: on an active object the component would be awakened at once
    // and would then get its teardown messages. Here neither OnDisable nor OnDestroy arrives.
    go->SetActive(false);
    go->AddComponent<Noter>();
    Object::DestroyImmediate(go);
    EXPECT_TRUE(journal.empty());
}

// A teardown message that destroys a later component, a sibling or a child at once, or adds a
// component, changes the lists that the teardown walks: each component still gets its messages
// once, in order, and everything is gone at the end of the frame.
TEST_F(DestroyTest, TeardownMessagesThatDestroyOrAddObjectsGiveEachItsMessagesOnce) {
    struct Case {
        // Shown on failure, and also read by the loop below: a text containing "child" puts b on a
        // child object.
        const char* what;
        std::function<void(Ref<Hooked>, Ref<Hooked>, Ref<GameObject>)> arrange;  // a, b (after a), a's object
        std::vector<std::string> expected;
    };
    // In the first case b is torn down completely inside a's OnDisable, so both of its lines come
    // before a.OnDestroy. In the second, both have already been disabled when a's OnDestroy
    // destroys b, so b gets only its OnDestroy and no second OnDisable.
    const Case cases[] = {
        {"a's OnDisable destroys b",
         [](Ref<Hooked> a, Ref<Hooked> b, Ref<GameObject>) { a->onDisable = [b] { Object::DestroyImmediate(b); }; },
         {"a.OnDisable", "b.OnDisable", "b.OnDestroy", "a.OnDestroy"}},
        {"a's OnDestroy destroys b",
         [](Ref<Hooked> a, Ref<Hooked> b, Ref<GameObject>) { a->onDestroy = [b] { Object::DestroyImmediate(b); }; },
         {"a.OnDisable", "b.OnDisable", "a.OnDestroy", "b.OnDestroy"}},
        {"a's OnDestroy adds a component",
         [](Ref<Hooked> a, Ref<Hooked>, Ref<GameObject> go) {
             // The added component leaves no line in the journal, yet it must still be gone
             // afterwards, which the registry count checks.
             a->onDestroy = [go] { go->AddComponent<Hooked>()->label = "late"; };
         },
         {"a.OnDisable", "b.OnDisable", "a.OnDestroy", "b.OnDestroy"}},
        {"a's OnDisable destroys b's object, a child",
         [](Ref<Hooked> a, Ref<Hooked> b, Ref<GameObject>) {
             // Destroys the object that holds b and not just b. The expected messages match the
             // first case, although b is now reached through the hierarchy.
             a->onDisable = [b] { Object::DestroyImmediate(b->gameObject()); };
         },
         {"a.OnDisable", "b.OnDisable", "b.OnDestroy", "a.OnDestroy"}},
    };
    for (const Case& c : cases) {
        journal.clear();
        // Taken before the case creates anything, so objects left over from this case would show
        // as a difference.
        const size_t before = ObjectRegistry::LiveCount();
        auto go = GameObject::Create("host");
        auto a = go->AddComponent<Hooked>();
        a->label = "a";
        const bool inChild = std::string(c.what).find("child") != std::string::npos;
        // Unless the case asks for a child, b sits on the same object as a and directly after it.
        Ref<GameObject> bHost = go;
        if (inChild) {
            bHost = GameObject::Create("child");
            bHost->transform()->SetParent(go->transform());
        }
        auto b = bHost->AddComponent<Hooked>();
        b->label = "b";
        // The hooks are set only now because they capture handles to components that must already
        // exist.
        c.arrange(a, b, go);
        Object::Destroy(go);
        Frames(1);
        EXPECT_EQ(journal, c.expected) << c.what;
        EXPECT_FALSE(go) << c.what;
        EXPECT_FALSE(a) << c.what;
        EXPECT_FALSE(b) << c.what;
        EXPECT_EQ(ObjectRegistry::LiveCount(), before) << c.what;
    }
}

// Objects made after others were destroyed take the freed places in the registry; handles to the
// old ones stay null, and each new object is found, named and destroyed as its own.
TEST_F(DestroyTest, ObjectsMadeAfterDestructionsAreTheirOwn) {
    const size_t before = ObjectRegistry::LiveCount();
    std::vector<Ref<GameObject>> first;
    for (int i = 0; i < 200; ++i) first.push_back(GameObject::Create("first"));
    // Frees the even positions, so free places lie between live objects when the second group is
    // created.
    for (size_t i = 0; i < first.size(); i += 2) Object::DestroyImmediate(first[i]);
    std::vector<Ref<GameObject>> second;
    for (int i = 0; i < 150; ++i) {
        second.push_back(GameObject::Create("second " + std::to_string(i)));
        if (i % 2 == 0) second.back()->AddComponent<Marker>();
    }
    Frames(1);
    // A reused place must not bring an old handle back to life: even handles stay null and odd
    // ones stay valid.
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(static_cast<bool>(first[i]), i % 2 == 1) << i;
    for (size_t i = 0; i < second.size(); ++i) {
        ASSERT_TRUE(second[i]);
        EXPECT_EQ(second[i]->name(), "second " + std::to_string(i));
        EXPECT_EQ(static_cast<bool>(second[i]->GetComponent<Marker>()), i % 2 == 0);
    }
    // 100 survivors and 150 new objects count 2 each, and 75 of the new ones have a marker, which
    // makes 575 above the baseline.
    EXPECT_EQ(ObjectRegistry::LiveCount(), before + 100 * 2 + 150 * 2 + 75);
    for (size_t i = 0; i < second.size(); i += 3) Object::Destroy(second[i]);
    Frames(1);
    for (size_t i = 0; i < second.size(); ++i) EXPECT_EQ(static_cast<bool>(second[i]), i % 3 != 0) << i;
    // Index 1 was kept and index 3 was destroyed, so the find by name must agree with the handles.
    EXPECT_TRUE(GameObject::Find("second 1"));
    EXPECT_FALSE(GameObject::Find("second 3"));
}

// One end of frame destroying most roots: each OnDestroy sees the roots without the objects
// destroyed before it (itself still a root, but inactive, so not found by type), and afterwards
// the survivors keep their order among the roots, in the finds and as sibling indexes, also for
// roots made later.
TEST_F(DestroyTest, ABatchDestroyingMostRootsKeepsEveryViewOfTheSurvivors) {
    const Scene scene(SceneRegistry::ActiveHandle());
    std::vector<Ref<GameObject>> roots;
    std::vector<std::pair<int, size_t>> seen;  // (root count, markers found) in each OnDestroy
    for (int i = 0; i < 40; ++i) {
        auto go = GameObject::Create("r" + std::to_string(i));
        go->AddComponent<Marker>();
        auto hooked = go->AddComponent<Hooked>();
        hooked->label = go->name();
        // Records the view from inside the teardown, while the rest of the batch is still waiting
        // for its OnDestroy.
        hooked->onDestroy = [&] { seen.emplace_back(scene.rootCount(), Object::FindObjectsOfType<Marker>().size()); };
        roots.push_back(go);
    }
    for (size_t i = 0; i < roots.size(); ++i) {
        // Keeps 1, 5, 9 and so on up to 37: 10 roots survive and 30 are destroyed in one frame.
        if (i % 4 != 1) Object::Destroy(roots[i]);
    }
    Frames(1);
    ASSERT_EQ(seen.size(), 30u);
    for (size_t k = 0; k < seen.size(); ++k) {
        // The first OnDestroy sees 40 roots and 39 markers, the last (k = 29) sees 11 roots and 10
        // markers. The marker count is one lower because the object being destroyed is already
        // inactive.
        EXPECT_EQ(seen[k].first, static_cast<int>(40 - k)) << k;
        EXPECT_EQ(seen[k].second, 39 - k) << k;
    }
    // Added after the batch, so it must come right after the survivors, at sibling index 10.
    roots.push_back(GameObject::Create("late"));
    std::vector<std::string> expected;
    for (size_t i = 1; i < 40; i += 4) expected.push_back("r" + std::to_string(i));
    expected.push_back("late");
    std::vector<std::string> rootNames;
    for (auto& go : scene.GetRootGameObjects()) rootNames.push_back(go->name());
    EXPECT_EQ(rootNames, expected);
    std::vector<std::string> markerNames;
    for (auto& m : Object::FindObjectsOfType<Marker>()) markerNames.push_back(m->name());
    // "late" has no marker, so it is among the roots but not in the find by type.
    expected.pop_back();
    EXPECT_EQ(markerNames, expected);
    // Advances only for live handles, so the survivors must have consecutive sibling indexes
    // without gaps. Ten survivors and "late" bring it to 11.
    int index = 0;
    for (auto& go : roots) {
        if (!go) continue;
        EXPECT_EQ(go->transform()->GetSiblingIndex(), index++) << go->name();
    }
    EXPECT_EQ(index, 11);
}

using FindTest = test::PlatformTest;

TEST_F(FindTest, FindersSkipInactiveObjectsUnlessAsked) {
    auto hidden = GameObject::Create("truck");
    hidden->AddComponent<Marker>();
    hidden->SetTag("Player");
    hidden->SetActive(false);
    EXPECT_FALSE(Object::FindObjectOfType<Marker>());
    EXPECT_FALSE(GameObject::Find("truck"));
    EXPECT_FALSE(GameObject::FindWithTag("Player"));
    // Passing true includes inactive objects. The same object was missed by the three finds above.
    EXPECT_TRUE(Object::FindObjectOfType<Marker>(true));

    auto shown = GameObject::Create("truck");
    auto marker = shown->AddComponent<Marker>();
    shown->SetTag("Player");
    EXPECT_EQ(Object::FindObjectOfType<Marker>(), marker);
    EXPECT_EQ(GameObject::Find("truck"), shown);
    EXPECT_EQ(GameObject::FindGameObjectsWithTag("Player").size(), 1u);
    EXPECT_EQ(Object::FindObjectsOfType<Marker>().size(), 1u);
    EXPECT_EQ(Object::FindObjectsOfType<Marker>(true).size(), 2u);
}

// The child was created last but sits under the first root, so a depth-first walk meets its marker
// before the one on the second root.
TEST_F(FindTest, FindObjectOfTypeReturnsTheFirstInLoadAndHierarchyOrder) {
    auto first = GameObject::Create("first");
    auto second = GameObject::Create("second");
    auto child = GameObject::Create("child");
    child->transform()->SetParent(first->transform());
    auto inChild = child->AddComponent<Marker>();
    second->AddComponent<Marker>();
    EXPECT_EQ(Object::FindObjectOfType<Marker>(), inChild);
}

TEST_F(FindTest, FindByPathAndComponentLookupByInterface) {
    auto root = GameObject::Create("World");
    auto depot = GameObject::Create("Depot");
    depot->transform()->SetParent(root->transform());
    depot->AddComponent<Crate>();
    EXPECT_EQ(GameObject::Find("World/Depot"), depot);
    EXPECT_FALSE(GameObject::Find("World/Missing"));

    // Asks for the interface type, which Crate matches through its second base class.
    auto damageable = root->GetComponentInChildren<IDamageable>();
    ASSERT_TRUE(damageable);
    EXPECT_EQ(damageable->Health(), 7);
    // The upward search includes the object it starts from, while plain GetComponent does not look
    // into children.
    EXPECT_TRUE(depot->GetComponentInParent<IDamageable>());
    EXPECT_FALSE(root->GetComponent<IDamageable>());
}

TEST_F(FindTest, GetComponentsInChildrenVisitsSelfFirstThenChildrenInOrder) {
    auto a = GameObject::Create("a");
    auto b = GameObject::Create("b");
    auto c = GameObject::Create("c");
    b->transform()->SetParent(a->transform());
    c->transform()->SetParent(a->transform());
    // Added in the reverse of the expected order, so the result must follow the hierarchy and not
    // the order of adding.
    auto mc = c->AddComponent<Marker>();
    auto mb = b->AddComponent<Marker>();
    auto ma = a->AddComponent<Marker>();
    auto all = a->GetComponentsInChildren<Marker>();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], ma);
    EXPECT_EQ(all[1], mb);
    EXPECT_EQ(all[2], mc);
    // An inactive child drops out of the default search, which leaves a and c, and returns when
    // inactive objects are asked for.
    b->SetActive(false);
    EXPECT_EQ(a->GetComponentsInChildren<Marker>().size(), 2u);
    EXPECT_EQ(a->GetComponentsInChildren<Marker>(true).size(), 3u);
}

}  // namespace
}  // namespace engine
