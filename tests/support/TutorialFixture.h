#pragma once
// A tutorial manager that knows the given pages, and a loaded tutorial window for it to show
// them in.
#include <initializer_list>
#include <string_view>

#include "game/screens/TutorialWindow.h"
#include "game/ui/TutorialManager.h"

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

}  // namespace longhaul::test
