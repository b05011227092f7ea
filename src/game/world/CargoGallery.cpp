/*
 * Lays the cargo out as a grid: loads the definitions, writes a name label at the left of each row
 * and has the job trailer service spawn the trailers. The service takes jobs, so SpawnEntry wraps
 * each entry in a job made for it. No call remembers what it made: Clear finds its targets by
 * type, and a second Build without Clear puts another set over the first.
 */
#include "game/world/CargoGallery.h"

#include <memory>
#include <string>

#include "game/career/CareerSaveHandlers.h"
#include "game/career/CargoDefinition.h"
#include "game/career/DeliveryJob.h"
#include "game/career/GameServices.h"
#include "game/vehicle/JobTrailer.h"
#include "platform/assets/Resources.h"
#include "platform/render/TextMesh.h"

namespace longhaul {

void CargoGallery::Build() {
    const std::vector<Ref<CargoDefinition>> definitions = Resources::LoadAll<CargoDefinition>(CareerAssetFolders::kCargo);
    for (size_t i = 0; i < definitions.size(); ++i) {
        const Ref<CargoDefinition>& definition = definitions[i];
        // Places come from the list index, so a missing definition or entry leaves a gap instead
        // of moving the rest: definition 2 stays at z 40 and its entry 3 at x 22.5.
        if (!definition) continue;
        const float z = kRowSpacing * static_cast<float>(i);
        Ref<GameObject> label = GameObject::Create(definition->name() + std::string(kLabelSuffix));
        Ref<TextMesh> text = label->AddComponent<TextMesh>();
        text->text = definition->name();
        text->anchor = TextAnchor::MiddleRight;
        text->alignment = TextAlignment::Right;
        text->fontSize = kLabelFontSize;
        label->transform()->SetPositionAndRotation(Vector3(kLabelX, 0.0f, z), Quaternion::Euler(90.0f, 22.5f, 0.0f));
        label->transform()->SetLocalScale(Vector3::one);
        for (size_t j = 0; j < definition->entries.size(); ++j) {
            if (!definition->entries[j]) continue;
            SpawnEntry(definition, static_cast<int>(j), Vector3(kEntrySpacing * static_cast<float>(j), 0.0f, z));
        }
    }
}

void CargoGallery::Clear() {
    for (const Ref<TextMesh>& label : Object::FindObjectsOfType<TextMesh>(true)) {
        // Destroying an earlier object can take a later one in the list with it, so each is tested
        // just before use.
        if (label) Object::DestroyImmediate(label->gameObject());
    }
    for (const Ref<TrailerRoot>& trailer : Object::FindObjectsOfType<TrailerRoot>(true)) {
        if (trailer) Object::DestroyImmediate(trailer->gameObject());
    }
}

void CargoGallery::SpawnEntry(const Ref<CargoDefinition>& definition, int entryIndex, const Vector3& position) {
    auto job = std::make_shared<DeliveryJob>();
    job->cargo = definition;
    job->entryIndex = entryIndex;
    job->spawnPosition = position;
    job->spawnRotation = Quaternion::identity;
    GameServices::GetJobTrailer().SpawnForJob(job, false);
}

ENGINE_REFLECT_DEFINE(CargoGallery, "CargoGallery", Base<MonoBehaviour>());

}  // namespace longhaul
