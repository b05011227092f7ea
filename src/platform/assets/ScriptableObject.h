#pragma once
#include "platform/core/Object.h"

namespace engine {

// Base of data assets: definitions authored as content files (`*.asset.json`) and loaded once
// through Resources, shared by everyone who loads them. OnEnable runs when the asset is loaded or
// created, OnDisable and OnDestroy when it is destroyed.
class ScriptableObject : public Object {
public:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // A new instance, with Awake and OnEnable run.
    template <class T>
    static Ref<T> CreateInstance() {
        Ref<T> asset = Object::Create<T>();
        asset->Awake();
        asset->OnEnable();
        return asset;
    }

protected:
    void OnObjectDestroyed() override;
};

}  // namespace engine
