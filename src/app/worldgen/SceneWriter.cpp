/*
 * Turns live game objects into the JSON of a scene file by reflection. SceneWriter::Write makes
 * one Writer and goes over the roots twice: AssignIds gives every component an id, then Object
 * writes names, poses, components and children, with Value converting the listed fields. The
 * passes cannot be merged, because a field may refer to a component that comes later in the tree
 * or under another root. Two tables decide which fields are written, and a type or field that does
 * not fit them raises an error that Write reports.
 */
#include "app/worldgen/SceneWriter.h"

#include <charconv>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <unordered_map>

#include "game/traffic/TrafficWaypoint.h"
#include "platform/reflect/Reflect.h"
#include "platform/reflect/TypeRegistry.h"

namespace longhaul::worldgen {

// Goes through text on purpose: 0.1f widened straight to double would print as
// 0.10000000149011612, while the double parsed from its shortest digits prints as 0.1.
nlohmann::json ShortFloat(float x) {
    // to_chars adds no terminator but strtod needs one. The shortest form of a float is well under
    // 32 characters, so there is room for it.
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, x);
    *result.ptr = '\0';
    return std::strtod(text, nullptr);
}


namespace {

using json = nlohmann::json;

// Carries a message from deep in the recursion up to SceneWriter::Write, so the methods in between
// need no error result.
struct WriteError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The authored fields of each generated component type.
const std::map<std::string, std::vector<std::string>>& FieldTable() {
    // Keys are type names as the registry gives them. An empty list, as for Animator, still writes
    // the component, with an empty fields object; a type without an entry makes Writer::Object
    // fail. A new generated component type therefore needs a line here, and its field names must
    // exist in the registry.
    static const std::map<std::string, std::vector<std::string>> table = {
        {"RoadArea", {"linkedComponent", "groups", "waypointIds", "borderWaypoints", "laneCount", "reverseLaneCount",
                      "laneWidth"}},
        {"JunctionArea", {"groups", "waypointIds", "borderWaypoints", "trafficLights", "graphNodeId"}},
        {"RoadProfile", {"lanesPerDirection"}},
        {"TrafficJunction", {"movements"}},
        {"TrafficLightController", {"lightsA", "lightsB"}},
        {"TrafficLight", {"phase"}},
        {"TrafficLaneGroup", {"lanes", "kind", "junction"}},
        {"NavLane", {"groupKey", "densePoints", "record", "points"}},
        {"TrafficLane", {"laneIndex", "waypoints", "group"}},
        {"WaypointBarrier", {"waitTime", "waypoint", "animator"}},
        {"Animator", {}},
        {"TrafficWaypoint", {"index", "maxSpeed", "speedLimit", "junctionEntry", "junctionExit", "junction", "distance",
                             "next", "lane", "id", "nextIds", "signalValue"}},
        {"TrafficCarLaneGroup", {"laneCount", "laneWidth", "noOvertaking", "lanes"}},
        {"TrafficCarLane", {"speedZones", "nextLanes", "defaultSpeed", "groupIndex", "open", "path", "group",
                            "conflictingLanes", "zoneStart", "zoneEnd", "stopLineFraction"}},
        {"SinglePointGraphNode", {"id"}},
        {"MeshFilter", {}},
        {"RoadSurface", {"points", "width"}},
        {"MeshRenderer", {"sharedMaterials"}},
        {"TrafficLightGroup", {"signalsEnabled", "phases", "junctionSize"}},
        {"TrafficCarSignalHead", {"controlledLanes"}},
    };
    return table;
}

// Flags written only when cleared (their default is set), so that files without such values keep
// their form.
const std::map<std::string, std::vector<std::string>>& ClearedFlagTable() {
    // Names listed here must be bool members, as Object reads them with Get<bool>. A waypoint with
    // both flags set gets neither key; one with 'enabled' cleared gets 'enabled': false.
    static const std::map<std::string, std::vector<std::string>> table = {
        {"TrafficWaypoint", {"enabled", "active"}},
    };
    return table;
}

// Serves one file: AssignIds fills ids_, and Object and Value then just read it. The asset map is
// held as a pointer and must outlive the Writer; null means that no reference is written as an
// asset.
class Writer {
public:
    Writer(std::string prefix, const std::map<const engine::Object*, std::string>* assets)
        : prefix_(std::move(prefix)), assets_(assets) {}

    // Depth first, a parent's components before its children's, so the same tree gets the same ids
    // on every run.
    void AssignIds(const GameObject& object) {
        for (const Ref<Component>& component : object.GetAllComponents()) {
            if (const auto* waypoint = dynamic_cast<const TrafficWaypoint*>(component.get())) {
                ids_[component.get()] = "w:" + waypoint->id;
            } else {
                // The number is the count of ids given so far, waypoints included, so numbers can
                // skip: after 'c0' and one waypoint comes 'c2'. This relies on the right-hand side
                // being evaluated before the new entry is added, which C++17 guarantees.
                ids_[component.get()] = prefix_ + std::to_string(ids_.size());
            }
        }
        for (int i = 0; i < object.transform()->childCount(); ++i) {
            AssignIds(*object.transform()->GetChild(i)->gameObject());
        }
    }

    json Object(const GameObject& object) {
        json out;
        out["name"] = object.name();
        const Vector3 p = object.transform()->localPosition();
        out["position"] = json::array({ShortFloat(p.x), ShortFloat(p.y), ShortFloat(p.z)});
        const Quaternion q = object.transform()->localRotation();
        // A missing rotation stands for identity, just as a missing layer below stands for 0.
        if (!(q == Quaternion::identity)) {
            const Vector3 e = q.eulerAngles();
            out["rotation"] = json::array({ShortFloat(e.x), ShortFloat(e.y), ShortFloat(e.z)});
        }
        if (object.layer() != 0) out["layer"] = object.layer();
        json components = json::array();
        for (const Ref<Component>& component : object.GetAllComponents()) {
            // The transform is already written as position and rotation and must not appear as a
            // component too.
            if (component.get() == object.transform().get()) continue;
            // typeid on the dereferenced component gives its dynamic type, so a subclass is looked
            // up as itself.
            const Type* type = TypeRegistry::FindByCppType(typeid(*component));
            if (!type) throw WriteError(object.name() + ": a component of an unregistered type");
            const auto fields = FieldTable().find(type->name());
            if (fields == FieldTable().end()) throw WriteError(object.name() + ": no field table for " + type->name());
            json entry;
            entry["type"] = type->name();
            entry["id"] = ids_.at(component.get());
            json values = json::object();
            // The cast to void gives the address of the complete object, which belongs to the type
            // found through typeid. With multiple inheritance the Component pointer can be a
            // different address.
            const void* target = dynamic_cast<const void*>(component.get());
            for (const std::string& name : fields->second) {
                const Member* member = type->FindMember(name);
                if (!member) throw WriteError(type->name() + " has no field " + name);
                values[name] = Value(member->GetFrom(target), object.name() + "." + name);
            }
            if (const auto flags = ClearedFlagTable().find(type->name()); flags != ClearedFlagTable().end()) {
                for (const std::string& name : flags->second) {
                    const Member* member = type->FindMember(name);
                    if (!member) throw WriteError(type->name() + " has no field " + name);
                    if (!member->GetFrom(target).Get<bool>()) values[name] = false;
                }
            }
            entry["fields"] = std::move(values);
            components.push_back(std::move(entry));
        }
        if (!components.empty()) out["components"] = std::move(components);
        json children = json::array();
        for (int i = 0; i < object.transform()->childCount(); ++i) {
            children.push_back(Object(*object.transform()->GetChild(i)->gameObject()));
        }
        if (!children.empty()) out["children"] = std::move(children);
        return out;
    }

private:
    // The order of the tests matters: null goes first because the rest uses the type, and Vector3
    // goes before the switch, which would treat it by its kind and lose the array form. `where` is
    // just for messages and grows with nested members, as in 'Lane.path.points'.
    json Value(const engine::Value& value, const std::string& where) {
        const Type* type = value.type();
        if (!type || value.IsNull()) return nullptr;
        // Points in the scene files' own form, [x, y, z].
        if (value.Is<Vector3>()) {
            const Vector3 v = value.Get<Vector3>();
            return json::array({ShortFloat(v.x), ShortFloat(v.y), ShortFloat(v.z)});
        }
        switch (type->kind()) {
            case TypeKind::Primitive:
            case TypeKind::Enum: return Primitive(value, where);
            case TypeKind::EngineObject: {
                const Ref<engine::Object> object = value.As<Ref<engine::Object>>();
                // The asset map is asked first, so an object listed there is written as an asset
                // even if it also has an id.
                if (assets_) {
                    if (const auto asset = assets_->find(object.get()); asset != assets_->end()) {
                        return json{{"asset", asset->second}};
                    }
                }
                // Something that is not a component casts to null, which has no id, and so ends in
                // the same error as a component of another file.
                const auto found = ids_.find(dynamic_cast<const Component*>(object.get()));
                if (found == ids_.end()) throw WriteError(where + ": a reference outside the file");
                return json{{"id", found->second}};
            }
            case TypeKind::Struct:
            case TypeKind::Class: {
                json out = json::object();
                const void* pointer = value.ObjectPointer();
                for (const Member* member : type->AllMembers()) {
                    // Members that cannot be set are left out, since a reader could not put the
                    // value back.
                    if (!member->CanRead() || !member->CanWrite()) continue;
                    out[member->name()] = Value(member->GetFrom(pointer), where + "." + member->name());
                }
                return out;
            }
            case TypeKind::List:
            case TypeKind::Array: {
                json out = json::array();
                // Elements share the list's `where`, so a message names the list but not the
                // index.
                for (size_t i = 0; i < type->Count(value); ++i) out.push_back(Value(type->ElementAt(value, i), where));
                return out;
            }
            default: throw WriteError(where + ": a value of kind " + TypeKindName(type->kind()));
        }
    }

    // Enums are written as their numbers, and doubles without shortening. An integer type other
    // than int and int64_t is an error, not a silent conversion.
    static json Primitive(const engine::Value& value, const std::string& where) {
        if (value.Is<bool>()) return value.Get<bool>();
        if (value.Is<float>()) return ShortFloat(value.Get<float>());
        if (value.Is<double>()) return value.Get<double>();
        if (value.Is<std::string>()) return value.Get<std::string>();
        if (value.type()->IsEnum() || value.Is<int>() || value.Is<int64_t>()) return value.ToInteger();
        throw WriteError(where + ": a primitive of type " + value.TypeName());
    }

    std::string prefix_;
    const std::map<const engine::Object*, std::string>* assets_;
    std::unordered_map<const Component*, std::string> ids_;
};

}  // namespace

bool SceneWriter::Write(const std::vector<Ref<GameObject>>& roots, nlohmann::json& scene, std::string& error,
                        const std::string& idPrefix, const std::map<const engine::Object*, std::string>* assets) {
    try {
        Writer writer(idPrefix, assets);
        for (const Ref<GameObject>& root : roots) writer.AssignIds(*root);
        json objects = json::array();
        for (const Ref<GameObject>& root : roots) objects.push_back(writer.Object(*root));
        // Assigned after the whole tree has gone through, so a failed write leaves the caller's
        // value as it was.
        scene = json{{"objects", std::move(objects)}};
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

std::string SceneWriter::Dump(const nlohmann::json& document) { return document.dump(2) + "\n"; }

}  // namespace longhaul::worldgen
