/*
 * Fills in the calculator's two results through the static level rules of PlayerProfile, and
 * reports misplaced objects by walking the transforms that the scene search returns.
 */
#include "game/environment/DeveloperTools.h"

#include "game/career/PlayerProfile.h"

namespace longhaul {

void LevelCalculator::Recompute() {
    // The two conversions are independent: the level found here is not fed into the one below,
    // which reads the separately entered level field.
    levelForExperience = PlayerProfile::LevelForExperience(experience);
    experienceForLevel = PlayerProfile::ExperienceForLevel(level);
}

void InvalidLayerCheck::CheckLayers() {
    for (const Ref<Transform>& t : Object::FindObjectsOfType<Transform>()) {
        const Ref<GameObject> object = t->gameObject();
        const int layer = object->layer();
        if (layer < 0 || layer >= 32) {
            Debug::LogError(std::string(kPrefix) + object->name() + std::string(kSuffix), object.get());
        }
    }
}

ENGINE_REFLECT_DEFINE(LevelCalculator, "LevelCalculator", Base<MonoBehaviour>(),
                      Field("experience", &LevelCalculator::experience), Field("level", &LevelCalculator::level));
ENGINE_REFLECT_DEFINE(InvalidLayerCheck, "InvalidLayerCheck", Base<MonoBehaviour>());
ENGINE_REFLECT_DEFINE(SceneMarker, "SceneMarker", Base<MonoBehaviour>());

}  // namespace longhaul
