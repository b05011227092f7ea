/*
 * Puts difference labels on game objects that carry a Text component. ShowDifference gets the
 * content from DescribeDifference, then sets visibility, text and colour.
 */
#include "game/career/ParameterText.h"

namespace longhaul {

namespace {

// Gives null both for a null object and for one without a Text, so callers need a single test.
Ref<engine::Text> TextOf(const Ref<GameObject>& label) { return label ? label->GetComponent<engine::Text>() : Ref<engine::Text>(); }

}  // namespace

void ParameterText::ShowDifference(const Ref<GameObject>& label, const TruckRecord& truck, TruckParameter parameter,
                                   const PartDefinition* candidate) const {
    // Checked before SetActive, so an object without a Text is neither shown nor hidden.
    if (!TextOf(label)) return;
    const DifferenceLabel difference = DescribeDifference(truck, parameter, candidate);
    label->SetActive(difference.visible);
    // A hidden label keeps its former text and colour; both are set again when it is next shown.
    if (!difference.visible) return;
    SetText(label, difference.text);
    SetPositive(label, difference.positive);
}

void ParameterText::SetText(const Ref<GameObject>& label, std::string_view text) {
    if (Ref<engine::Text> component = TextOf(label)) component->text = std::string(text);
}

void ParameterText::SetPositive(const Ref<GameObject>& label, bool positive) {
    if (Ref<engine::Text> component = TextOf(label)) {
        component->color = positive ? Color(kPositiveColour) : kNegativeColour;
    }
}

}  // namespace longhaul
