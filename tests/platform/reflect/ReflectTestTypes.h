#pragma once
// Types registered for the reflection tests. Shared by several test files, so the header form of
// the registration is used across translation units.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/reflect/Reflect.h"

namespace reflecttest {

using engine::Dictionary;
using engine::Ref;
using engine::Value;
using engine::Vector3;

enum class Gear : uint8_t { Low = 1, High = 2 };
ENGINE_REFLECT(Gear, "Tests.Truck+Gear", Enumerator("Low", Gear::Low), Enumerator("High", Gear::High));

struct SpeedLimit {
    float value = 0.0f;
    int32_t kind = 0;
    friend bool operator==(const SpeedLimit&, const SpeedLimit&) = default;
};
ENGINE_REFLECT(SpeedLimit, "Tests.SpeedLimit",
    Field("value", &SpeedLimit::value),
    Field("kind", &SpeedLimit::kind));

// A type without a namespace and without an equality.
struct Bare {
    int32_t x = 0;
};
ENGINE_REFLECT(Bare, "Bare", Field("x", &Bare::x));

struct Outer {
    struct Inner {
        int32_t depth = 0;
    };
};
ENGINE_REFLECT(Outer::Inner, "Tests.Outer+Inner", Field("depth", &Outer::Inner::depth));

class Record {
public:
    virtual ~Record() = default;
    std::string id;
    int32_t version = 1;
};
ENGINE_REFLECT_CLASS(Record, "Tests.Record",
    Field("id", &Record::id),
    Field("version", &Record::version));

class CargoRecord : public Record {
public:
    float mass = 0.0f;
    // Setting does work: the load is a fraction.
    float load() const { return load_; }
    void SetLoad(float value) { load_ = std::clamp(value, 0.0f, 1.0f); }
    float density() const { return mass * load_; }

private:
    float load_ = 0.0f;
};
ENGINE_REFLECT_CLASS(CargoRecord, "Tests.CargoRecord",
    Base<Record>(),
    Field("mass", &CargoRecord::mass),
    Property("load", &CargoRecord::load, &CargoRecord::SetLoad),
    Property("density", &CargoRecord::density));

// A class record that cannot be made without arguments: no factory.
class Abstract {
public:
    virtual ~Abstract() = default;
    virtual int32_t Size() const = 0;
};
ENGINE_REFLECT_CLASS(Abstract, "Tests.Abstract");

// An engine object and a subclass.
class Probe : public engine::Object {
public:
    float speed = 0.0f;
};
ENGINE_REFLECT(Probe, "Tests.Probe", Field("speed", &Probe::speed));

class FastProbe : public Probe {
public:
    int32_t boost = 0;
};
ENGINE_REFLECT(FastProbe, "Tests.FastProbe",
    Base<Probe>(),
    Field("boost", &FastProbe::boost),
    Factory([] { return engine::Object::Create<FastProbe>(); }));

struct Holder {
    std::shared_ptr<Record> record;
    Value anything;
    std::vector<SpeedLimit> limits;
    Dictionary<std::string, int32_t> counts;
    Gear gear = Gear::Low;
    Vector3 position;
    Ref<Probe> probe;
};
ENGINE_REFLECT(Holder, "Tests.Holder",
    Field("record", &Holder::record),
    Field("anything", &Holder::anything),
    Field("limits", &Holder::limits),
    Field("counts", &Holder::counts),
    Field("gear", &Holder::gear),
    Field("position", &Holder::position),
    Field("probe", &Holder::probe));

// The test types, registered as a module registers its own, so that lookups by name find them.
inline void RegisterReflectTestTypes() {
    engine::RegisterTypes<Gear, SpeedLimit, Bare, Outer::Inner, Record, CargoRecord, Abstract, Probe, FastProbe, Holder>();
}

}  // namespace reflecttest
