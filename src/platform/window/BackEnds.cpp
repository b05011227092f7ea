/*
 * Owns the program's render, audio and input back ends in one static set of slots. A slot is not
 * left empty: a null argument to a setter installs the headless base class, so the accessors can
 * dereference without a test.
 */
#include "platform/window/BackEnds.h"

namespace engine {

namespace {

struct Slots {
    std::unique_ptr<RenderBackEnd> render = std::make_unique<RenderBackEnd>();
    std::unique_ptr<AudioBackEnd> audio = std::make_unique<AudioBackEnd>();
    std::unique_ptr<InputBackEnd> input = std::make_unique<InputBackEnd>();
};

// Built on first use, so it does not depend on the initialization order of other statics.
Slots& TheSlots() {
    static Slots slots;
    return slots;
}

}  // namespace

RenderBackEnd& BackEnds::render() { return *TheSlots().render; }
AudioBackEnd& BackEnds::audio() { return *TheSlots().audio; }
InputBackEnd& BackEnds::input() { return *TheSlots().input; }

void BackEnds::SetRender(std::unique_ptr<RenderBackEnd> backEnd) {
    TheSlots().render = backEnd ? std::move(backEnd) : std::make_unique<RenderBackEnd>();
}
void BackEnds::SetAudio(std::unique_ptr<AudioBackEnd> backEnd) {
    TheSlots().audio = backEnd ? std::move(backEnd) : std::make_unique<AudioBackEnd>();
}
void BackEnds::SetInput(std::unique_ptr<InputBackEnd> backEnd) {
    TheSlots().input = backEnd ? std::move(backEnd) : std::make_unique<InputBackEnd>();
}

void BackEnds::Reset() {
    SetInput(nullptr);
    SetAudio(nullptr);
    SetRender(nullptr);
}

}  // namespace engine
