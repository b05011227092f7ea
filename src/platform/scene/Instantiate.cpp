// Object::Instantiate: deep copies of game object hierarchies through the type registry.
#include <unordered_map>

#include "platform/core/GameObject.h"
#include "platform/io/Debug.h"
#include "platform/reflect/ObjectValues.h"
#include "platform/reflect/Reflect.h"

namespace engine {
namespace {

using ObjectMap = std::unordered_map<const Object*, Object*>;

// Limits both the walk over types and the copying of values. Past it a type counts as plain and a
// value is returned as it is, which ends a chain of records that leads back to itself.
constexpr int kMaxCopyDepth = 32;

// Whether values of a type can hold engine references or records, which copying must visit.
bool NeedsDeepCopy(const Type* type, int depth = 0) {
    // Answers are kept per type, so later values of a type do not walk its members again.
    static std::unordered_map<const Type*, bool> cache;
    if (!type || depth > kMaxCopyDepth) return false;
    if (auto it = cache.find(type); it != cache.end()) return it->second;
    bool deep = false;
    switch (type->kind()) {
        case TypeKind::Primitive:
        case TypeKind::Enum: deep = false; break;
        // References may need remapping and records need their own instance, whatever their
        // members hold.
        case TypeKind::EngineObject:
        case TypeKind::Class: deep = true; break;
        case TypeKind::Struct:
            cache[type] = false;  // guards against a struct that names itself through a collection
            for (const Member* m : type->AllMembers()) deep = deep || NeedsDeepCopy(m->type(), depth + 1);
            break;
        case TypeKind::Dictionary: deep = NeedsDeepCopy(type->keyType(), depth + 1) || NeedsDeepCopy(type->valueType(), depth + 1); break;
        default: deep = NeedsDeepCopy(type->elementType(), depth + 1); break;
    }
    cache[type] = deep;
    return deep;
}

// A copy of a field value: references into the original hierarchy are remapped, records are
// copied member by member (a copied object owns its own records, as a loaded one does).
Value Clone(const Value& v, const ObjectMap& map, int depth) {
    const Type* t = v.type();
    // Plain values, such as numbers or a struct of numbers, take the short way out without a visit
    // to each member.
    if (!t || v.IsNull() || depth > kMaxCopyDepth || !NeedsDeepCopy(t)) return v;
    switch (t->kind()) {
        case TypeKind::EngineObject: {
            Ref<Object> object = ObjectOf(v);
            auto it = map.find(object.get());
            // Only objects inside the copied hierarchy are in the map; a reference to anything
            // else, such as a shared material, keeps pointing at the original.
            return it == map.end() ? v : ObjectValue(t, MakeRef(it->second));
        }
        case TypeKind::Class:
        case TypeKind::Struct: {
            // A record starts as a new instance, so a member that cannot be both read and written
            // keeps its initial value; a struct starts from the source value and keeps that member
            // as it was.
            Value copy = t->kind() == TypeKind::Class ? t->CreateInstance() : v;
            for (const Member* m : t->AllMembers()) {
                if (m->CanRead() && m->CanWrite()) m->Set(copy, Clone(m->Get(v), map, depth + 1));
            }
            return copy;
        }
        case TypeKind::Dictionary: {
            Value copy = t->CreateInstance();
            t->ForEachPair(v, [&](const Value& key, const Value& value) {
                t->AddPair(copy, Clone(key, map, depth + 1), Clone(value, map, depth + 1));
            });
            return copy;
        }
        case TypeKind::Array: {
            Value copy = v;
            for (std::size_t i = 0, n = t->Count(v); i < n; ++i) t->SetElement(copy, i, Clone(t->ElementAt(v, i), map, depth + 1));
            return copy;
        }
        default: {
            Value copy = t->CreateInstance();
            for (std::size_t i = 0, n = t->Count(v); i < n; ++i) t->Append(copy, Clone(t->ElementAt(v, i), map, depth + 1));
            return copy;
        }
    }
}

// A component and its copy, kept for the second pass that fills the fields; type is the registered
// type the copy was created from.
struct ComponentPair {
    Component* source;
    Component* copy;
    const Type* type;
};

// Copies one object with its components, then its children, adding each original and its copy to
// map. Field values wait, because a field may point at an object further on in the hierarchy.
GameObject* CopyHierarchy(GameObject& source, Transform* parent, ObjectMap& map, std::vector<ComponentPair>& pairs) {
    GameObject* copy = GameObject::Create(source.name()).get();
    map[&source] = copy;
    map[source.transform().get()] = copy->transform().get();
    copy->SetTag(source.tag());
    copy->SetLayer(source.layer());
    copy->SetActive(source.activeSelf());
    if (parent) copy->transform()->SetParent(MakeRef(parent), false);
    const Transform& from = *source.transform();
    Transform& to = *copy->transform();
    to.SetLocalPosition(from.localPosition());
    to.SetLocalRotation(from.localRotation());
    to.SetLocalScale(from.localScale());

    for (const Ref<Component>& ref : source.GetAllComponents()) {
        Component* c = ref.get();
        // The copy already has a transform from its creation, and that one was mapped above.
        if (!c || c == source.transform().get()) continue;
        const Type* type = TypeOfObject(*c);
        Component* made = type && CanCreateComponent(type) ? CreateComponent(type, *copy) : nullptr;
        if (!made) {
            Debug::LogError("Instantiate: the component type of " + source.name() +
                                " is not registered with the type registry; the copy leaves it out",
                            &source);
            continue;
        }
        // made was created from c's own type, so it is a Behaviour whenever c is.
        if (auto* b = dynamic_cast<Behaviour*>(c)) dynamic_cast<Behaviour*>(made)->SetEnabled(b->enabled());
        map[c] = made;
        pairs.push_back({c, made, type});
    }
    for (Transform* child : source.transform()->children()) {
        CopyHierarchy(*child->gameObject(), copy->transform().get(), map, pairs);
    }
    return copy;
}

}  // namespace

Ref<Object> InstantiateObject(const Ref<Object>& originalRef, const InstantiateOptions& options) {
    Object* original = originalRef.get();
    if (!original) {
        Debug::LogError("The object you want to instantiate is null.");
        return {};
    }
    GameObject* source = dynamic_cast<GameObject*>(original);
    if (!source) {
        // A component stands for its whole game object: that is what gets copied, and the matching
        // component of the copy is returned at the end.
        if (auto* c = dynamic_cast<Component*>(original)) source = c->gameObject().get();
    }
    if (!source) {
        Debug::LogError("Instantiate copies game objects and components; use the asset's copy constructor for " +
                            original->name(),
                        original);
        return {};
    }

    ObjectMap map;
    Ref<GameObject> root;
    {
        ActivationBatch batch;
        std::vector<ComponentPair> pairs;
        // The copy starts without a parent and takes over only the source's local values, so the
        // world pose is read here and set on it afterwards.
        const Vector3 worldPosition = source->transform()->position();
        const Quaternion worldRotation = source->transform()->rotation();
        root = MakeRef(CopyHierarchy(*source, nullptr, map, pairs));
        Transform& t = *root->transform();
        t.SetPosition(worldPosition);
        t.SetRotation(worldRotation);
        if (options.parent) t.SetParent(MakeRef(const_cast<Transform*>(options.parent)), options.worldPositionStays);
        // Without worldPositionStays the parenting above keeps the root's local numbers, which are
        // the world pose just set. They are replaced by the source's local pose: a source at local
        // (1, 0, 0) also sits at (1, 0, 0) under the new parent.
        if (options.parent && !options.worldPositionStays && !options.hasPose) {
            t.SetLocalPosition(source->transform()->localPosition());
            t.SetLocalRotation(source->transform()->localRotation());
        }
        // Comes after the parenting, so an explicit pose has the last word over both inherited
        // ones.
        if (options.hasPose) t.SetPositionAndRotation(options.position, options.rotation);
        root->SetName(source->name() + " (Clone)");

        for (const ComponentPair& p : pairs) {
            Value from = ObjectValue(p.type, MakeRef(static_cast<Object*>(p.source)));
            Value to = ObjectValue(p.type, MakeRef(static_cast<Object*>(p.copy)));
            for (const Member* m : p.type->AllMembers()) {
                if (!m->CanRead() || !m->CanWrite()) continue;
                // A member that fails is logged and skipped, and the other members are still
                // copied.
                try {
                    m->Set(to, Clone(m->Get(from), map, 0));
                } catch (const std::exception& e) {
                    Debug::LogError("Instantiate: copying " + m->QualifiedName() + " failed: " + e.what(), p.copy);
                }
            }
        }
    }
    auto it = map.find(original);
    return it == map.end() ? Ref<Object>() : MakeRef(it->second);
}

}  // namespace engine
