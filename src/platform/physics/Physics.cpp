/*
 * A static front for the single PhysicsWorld: ray casts, overlap tests, layer pairs and gravity
 * become calls on it, and no state is kept here. Queries turn their trigger option into a plain
 * yes or no through HitTriggers before they reach the world. Settings take two steps: LoadSettings
 * reads and checks a file into a PhysicsSettings value, and ApplySettings writes such a value to
 * the layer names and the world. ApplyContentSettings runs both on the content pack's file.
 */
#include "platform/physics/Physics.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

#include "platform/io/Application.h"
#include "platform/io/Debug.h"
#include "platform/math/LayerMask.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"

namespace engine {

namespace {
// UseGlobal reads the world's flag at the time of the call, so changing the flag affects the next
// query. An explicit Collide ignores it.
bool HitTriggers(QueryTriggerInteraction q) {
    return q == QueryTriggerInteraction::Collide ||
           (q == QueryTriggerInteraction::UseGlobal && PhysicsWorld::Get().queriesHitTriggers);
}
}  // namespace

Vector3 Physics::gravity() { return PhysicsWorld::Get().gravity(); }
void Physics::SetGravity(const Vector3& value) { PhysicsWorld::Get().SetGravity(value); }
bool Physics::queriesHitTriggers() { return PhysicsWorld::Get().queriesHitTriggers; }
void Physics::SetQueriesHitTriggers(bool value) { PhysicsWorld::Get().queriesHitTriggers = value; }

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                      QueryTriggerInteraction query) {
    return PhysicsWorld::Get().Raycast(origin, direction, maxDistance, layerMask, HitTriggers(query), nullptr);
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      int layerMask, QueryTriggerInteraction query) {
    // Cleared first, so a miss does not leave the hit of an earlier call in the caller's variable.
    hit = RaycastHit{};
    return PhysicsWorld::Get().Raycast(origin, direction, maxDistance, layerMask, HitTriggers(query), &hit);
}

bool Physics::Raycast(const Ray& ray, float maxDistance, int layerMask, QueryTriggerInteraction query) {
    return Raycast(ray.origin, ray.direction, maxDistance, layerMask, query);
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask, QueryTriggerInteraction query) {
    return Raycast(ray.origin, ray.direction, hit, maxDistance, layerMask, query);
}

std::vector<RaycastHit> Physics::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                            int layerMask, QueryTriggerInteraction query) {
    std::vector<RaycastHit> hits;
    // The world's RaycastAll takes either a growing vector or a fixed span. This overload passes
    // the vector and an empty span; RaycastNonAlloc passes a null vector and the caller's span.
    PhysicsWorld::Get().RaycastAll(origin, direction, maxDistance, layerMask, HitTriggers(query), &hits, {});
    return hits;
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, int layerMask,
                                            QueryTriggerInteraction query) {
    return RaycastAll(ray.origin, ray.direction, maxDistance, layerMask, query);
}

int Physics::RaycastNonAlloc(const Vector3& origin, const Vector3& direction, std::span<RaycastHit> results,
                             float maxDistance, int layerMask, QueryTriggerInteraction query) {
    return PhysicsWorld::Get().RaycastAll(origin, direction, maxDistance, layerMask, HitTriggers(query), nullptr,
                                          results);
}

std::vector<Ref<Collider>> Physics::OverlapSphere(const Vector3& position, float radius, int layerMask,
                                                  QueryTriggerInteraction query) {
    std::vector<Ref<Collider>> out;
    // A negative radius becomes 0. So does NaN, because std::max returns its first argument when
    // the comparison is false.
    btSphereShape shape(std::max(0.0f, radius));
    PhysicsWorld::Get().Overlap(shape, btTransform(btQuaternion::getIdentity(), {position.x, position.y, position.z}),
                                layerMask, HitTriggers(query), &out, {}, false);
    return out;
}

int Physics::OverlapSphereNonAlloc(const Vector3& position, float radius, std::span<Ref<Collider>> results,
                                   int layerMask, QueryTriggerInteraction query) {
    btSphereShape shape(std::max(0.0f, radius));
    return PhysicsWorld::Get().Overlap(shape,
                                       btTransform(btQuaternion::getIdentity(), {position.x, position.y, position.z}),
                                       layerMask, HitTriggers(query), nullptr, results, false);
}

bool Physics::CheckSphere(const Vector3& position, float radius, int layerMask, QueryTriggerInteraction query) {
    btSphereShape shape(std::max(0.0f, radius));
    // One entry is enough, as only whether the count is above zero matters.
    Ref<Collider> one[1];
    return PhysicsWorld::Get().Overlap(shape,
                                       btTransform(btQuaternion::getIdentity(), {position.x, position.y, position.z}),
                                       layerMask, HitTriggers(query), nullptr, one, true) > 0;
}

bool Physics::CheckBox(const Vector3& center, const Vector3& halfExtents, const Quaternion& orientation, int layerMask,
                       QueryTriggerInteraction query) {
    // The sign of a half extent carries no meaning here: (-1, 2, 3) tests the same box as (1, 2,
    // 3).
    btBoxShape shape(btVector3(std::fabs(halfExtents.x), std::fabs(halfExtents.y), std::fabs(halfExtents.z)));
    Ref<Collider> one[1];
    // Brought to unit length before it is used as a rotation; btQuaternion takes its parts in the
    // order x, y, z, w.
    Quaternion q = orientation.normalized();
    return PhysicsWorld::Get().Overlap(shape,
                                       btTransform(btQuaternion(q.x, q.y, q.z, q.w), {center.x, center.y, center.z}),
                                       layerMask, HitTriggers(query), nullptr, one, true) > 0;
}

void Physics::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
    // The world stores which layers collide, the opposite of ignore, hence the negation here and
    // in GetIgnoreLayerCollision.
    PhysicsWorld::Get().SetLayersCollide(layer1, layer2, !ignore);
}

bool Physics::GetIgnoreLayerCollision(int layer1, int layer2) {
    // A layer outside 0..31 counts as not ignored and never reaches the world's lookup.
    if (layer1 < 0 || layer1 > 31 || layer2 < 0 || layer2 > 31) return false;
    return !PhysicsWorld::Get().LayersCollide(layer1, layer2);
}

void Physics::Simulate(float step) { PhysicsWorld::Get().Step(step); }
void Physics::SyncTransforms() { PhysicsWorld::Get().Sync(); }

// ---- settings -------------------------------------------------------------------------------

void Physics::ApplySettings(const PhysicsSettings& settings) {
    // Layers that the settings do not list keep their present names.
    for (const auto& [layer, name] : settings.layerNames) LayerMask::SetLayerName(layer, name);
    PhysicsWorld& world = PhysicsWorld::Get();
    // Every pair is first set back to colliding, so pairs ignored by earlier settings do not
    // linger. Starting b at a visits each unordered pair once, a layer with itself included: 32 *
    // 33 / 2 = 528 pairs.
    for (int a = 0; a < 32; ++a) {
        for (int b = a; b < 32; ++b) {
            if (!world.LayersCollide(a, b)) world.SetLayersCollide(a, b, true);
        }
    }
    // Must follow the reset above, which would otherwise undo these pairs.
    for (const auto& [a, b] : settings.ignoredPairs) world.SetLayersCollide(a, b, false);
    world.SetGravity(settings.gravity);
    world.queriesHitTriggers = settings.queriesHitTriggers;
}

// The file:
//   { "layers": [ { "layer": 8, "name": "Vehicle" }, ... ],
//     "ignoredPairs": [ [ "Vehicle", "Effects" ], ... ],
//     "gravity": [ 0, -9.81, 0 ],
//     "queriesHitTriggers": true }
// Pairs name layers of this file or built-in ones.
bool Physics::LoadSettings(const std::filesystem::path& file, PhysicsSettings& out) {
    // Logs the problem and returns false, so that each check can report and leave in one
    // statement.
    auto fail = [&](const std::string& field, const std::string& problem) {
        Debug::LogError("The physics settings " + file.string() + " are not used: " + field + ": " + problem);
        return false;
    };
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail("(file)", "cannot be read");
    std::stringstream text;
    text << in.rdbuf();
    // The last argument turns exceptions off: malformed text yields a discarded value, which the
    // next line tests.
    nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) return fail("(file)", "not a JSON object");
    // A data asset file of the content pack: { "type": "PhysicsSettings", "fields": { ... } }.
    if (!j.contains("type") || j["type"] != "PhysicsSettings" || !j.contains("fields") || !j["fields"].is_object() ||
        j.size() != 2) {
        // Requiring both keys and a size of exactly 2 rules out any further top-level key.
        return fail("(file)", "a physics settings file holds { \"type\": \"PhysicsSettings\", \"fields\": { ... } }");
    }
    // The fields object lives inside j, so it is copied out before j is replaced.
    j = nlohmann::json(j["fields"]);
    PhysicsSettings s;
    std::array<std::string, 32> names;
    // Starts from the current names, so that a pair may use a layer this file does not list.
    for (int i = 0; i < 32; ++i) names[size_t(i)] = LayerMask::LayerToName(i);
    // Unknown keys are refused before any value is read, so a misspelt "gravty" is an error
    // instead of a silently unused setting.
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        if (key != "layers" && key != "ignoredPairs" && key != "gravity" && key != "queriesHitTriggers") {
            return fail(key, "unknown field");
        }
    }
    // Layers first: the pairs name them.
    for (const char* name : {"layers", "ignoredPairs", "gravity", "queriesHitTriggers"}) {
        // An absent field keeps the default of PhysicsSettings, and ApplySettings writes that
        // default to the world too.
        if (!j.contains(name)) continue;
        const std::string key = name;
        const nlohmann::json& v = j[key];
        if (key == "layers") {
            if (!v.is_array()) return fail("layers", "not a list");
            for (size_t i = 0; i < v.size(); ++i) {
                const auto& e = v[i];
                std::string field = "layers[" + std::to_string(i) + "]";
                if (!e.is_object()) return fail(field, "not an object");
                for (auto f = e.begin(); f != e.end(); ++f) {
                    if (f.key() != "layer" && f.key() != "name") return fail(field + "." + f.key(), "unknown field");
                }
                // Both 8.0 and "8" are refused: the parser reads the first as a floating-point
                // number and the second as a string.
                if (!e.contains("layer") || !e["layer"].is_number_integer()) return fail(field + ".layer", "not a whole number");
                if (!e.contains("name") || !e["name"].is_string()) return fail(field + ".name", "not a text");
                int layer = e["layer"].get<int>();
                if (layer < 0 || layer > 31) return fail(field + ".layer", "outside 0..31");
                std::string name = e["name"].get<std::string>();
                // Changes only the local table, so a load that fails later renames nothing. If a
                // layer is renamed here, pairs can no longer use its former name unless another
                // layer has it.
                names[size_t(layer)] = name;
                s.layerNames.emplace_back(layer, name);
            }
        } else if (key == "ignoredPairs") {
            if (!v.is_array()) return fail("ignoredPairs", "not a list");
            for (size_t i = 0; i < v.size(); ++i) {
                std::string field = "ignoredPairs[" + std::to_string(i) + "]";
                const auto& e = v[i];
                if (!e.is_array() || e.size() != 2 || !e[0].is_string() || !e[1].is_string()) {
                    return fail(field, "not a pair of layer names");
                }
                int ab[2];
                for (int k = 0; k < 2; ++k) {
                    std::string name = e[size_t(k)].get<std::string>();
                    // The position in the table is the layer number, so a name held at index 8
                    // gives 8. If two layers share a name, the lower one is taken.
                    auto found = std::find(names.begin(), names.end(), name);
                    // The empty name is refused separately, since it could otherwise match a layer
                    // that has no name.
                    if (name.empty() || found == names.end()) return fail(field, "unknown layer name \"" + name + "\"");
                    ab[k] = int(found - names.begin());
                }
                s.ignoredPairs.emplace_back(ab[0], ab[1]);
            }
        } else if (key == "gravity") {
            if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number()) {
                return fail("gravity", "not three numbers");
            }
            s.gravity = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
            // Tested after the conversion to float: 1e39 is a finite JSON number but lies beyond
            // the range of float.
            if (!std::isfinite(s.gravity.x) || !std::isfinite(s.gravity.y) || !std::isfinite(s.gravity.z)) {
                return fail("gravity", "not finite");
            }
        } else if (key == "queriesHitTriggers") {
            if (!v.is_boolean()) return fail("queriesHitTriggers", "not true or false");
            s.queriesHitTriggers = v.get<bool>();
        }
    }
    // The only write to out, so after a failure the caller's value is as it was.
    out = std::move(s);
    return true;
}

bool Physics::ApplyContentSettings() {
    std::filesystem::path file = std::filesystem::path(Application::streamingAssetsPath()) / "config" / "Physics.asset.json";
    PhysicsSettings settings;
    // On failure nothing is applied, and the world keeps the settings it has.
    if (!LoadSettings(file, settings)) return false;
    ApplySettings(settings);
    return true;
}

}  // namespace engine
