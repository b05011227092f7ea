#pragma once
// A tutorial manager that knows the given pages, and a loaded tutorial window for it to show
// them in.
#include <initializer_list>
#include <string_view>

#include "game/screens/TutorialWindow.h"
#include "game/ui/TutorialManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/ui/RectTransform.h"

namespace longhaul::test {

inline Ref<TutorialData> MakeTutorialPage(std::string_view id, std::string_view next = {}) {
    Ref<TutorialData> page = ScriptableObject::CreateInstance<TutorialData>();
    page->id = std::string(id);
    page->nextPageId = std::string(next);
    return page;
}

inline Ref<TutorialManager> CreateTutorials(std::initializer_list<std::string_view> pageIds, bool withWindow = true) {
    Ref<TutorialManager> manager = GameObject::Create("Tutorials")->AddComponent<TutorialManager>();
    for (std::string_view id : pageIds) manager->pages.push_back(MakeTutorialPage(id));
    if (withWindow) GameObject::Create("TutorialWindow")->AddComponent<TutorialWindow>();
    return manager;
}

// A child of `parent` whose rect fills it, as the tutorial window and its popup do.
inline Ref<GameObject> Stretched(const char* name, const Ref<GameObject>& parent) {
    Ref<GameObject> object = GameObject::Create(name);
    object->transform()->SetParent(parent->transform(), false);
    Ref<RectTransform> rect = object->AddComponent<RectTransform>();
    rect->SetAnchorMin({0, 0});
    rect->SetAnchorMax({1, 1});
    rect->SetSizeDelta({0, 0});
    return object;
}

}  // namespace longhaul::test
