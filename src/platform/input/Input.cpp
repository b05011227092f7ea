/*
 * Holds the input state in one process-wide object, which feeding calls write and query calls
 * read. Keys are not flagged as pressed or released; each change is stamped with the current frame
 * number, and a query compares that stamp with the frame counter. Named axes sit on top of the
 * keys: raw values are computed on demand, while key axes also keep a smoothed value that moves
 * only in BeginFrame. BeginFrame therefore has to run once per frame, before that frame's input is
 * fed, or stamps, movement and typed text would run on into later frames.
 */
#include "platform/input/Input.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <stdexcept>

#include "platform/core/Reset.h"
#include "platform/io/Debug.h"

namespace engine {
namespace {

constexpr int kMouseButtonCount = 7;
// Frames count up from 0, so -1 matches no frame and an untouched key reads as neither pressed nor
// released, even in frame 0.
constexpr long long kNever = -1;

// The stamps are kept apart from held so that a press and a release within one frame both stay
// visible: GetKeyDown and GetKeyUp are then true while GetKey is false.
struct KeyState {
    bool held = false;
    long long downFrame = kNever;
    long long upFrame = kNever;
};

struct AxisState {
    InputAxis config;
    float value = 0.0f;  // smoothed, or the fed value of an analog axis
    float controller = 0.0f;  // a controller's reading for a key axis, used while no key is held
};

// One speed serves as both gravity and sensitivity, so the axis rises and falls at the same rate.
// At 3, going from 0 to 1 takes a third of a second; at 1000, a 0.016 s frame allows a step of 16,
// so the value reaches its target at once and behaves like a button.
InputAxis KeyAxis(std::string name, KeyCode negative, KeyCode positive, KeyCode altNegative, KeyCode altPositive,
                  float speed, bool snap) {
    InputAxis axis;
    axis.name = std::move(name);
    axis.negativeButton = negative;
    axis.positiveButton = positive;
    axis.altNegativeButton = altNegative;
    axis.altPositiveButton = altPositive;
    axis.gravity = speed;
    axis.sensitivity = speed;
    axis.snap = snap;
    return axis;
}

InputAxis MouseAxis(std::string name, int index) {
    InputAxis axis;
    axis.name = std::move(name);
    axis.type = AxisType::MouseMovement;
    axis.axis = index;
    axis.gravity = 0.0f;
    axis.dead = 0.0f;
    // Scales movement to axis units: a move of 20 in one frame reads as 2. Mouse values are not
    // limited to -1..1.
    axis.sensitivity = 0.1f;
    return axis;
}

struct InputState {
    std::array<KeyState, kKeyCodeCount> keys{};
    long long frame = 0;
    Vector3 mousePosition;
    bool mousePositionKnown = false;
    Vector2 mouseDelta;
    Vector2 scrollDelta;
    std::vector<Touch> touches;
    Gyroscope gyro;
    Vector3 acceleration;
    DeviceOrientation orientation = DeviceOrientation::Unknown;
    std::string inputString;
    // The transparent comparator std::less<> lets find take a string_view without building a
    // std::string for every lookup.
    std::map<std::string, AxisState, std::less<>> axes;

    InputState() {
        using K = KeyCode;
        constexpr K none = K::None;
        for (InputAxis axis : {
                 KeyAxis("Horizontal", K::LeftArrow, K::RightArrow, K::A, K::D, 3.0f, true),
                 KeyAxis("Vertical", K::DownArrow, K::UpArrow, K::S, K::W, 3.0f, true),
                 KeyAxis("Fire1", none, K::LeftControl, none, K::Mouse0, 1000.0f, false),
                 KeyAxis("Fire2", none, K::LeftAlt, none, K::Mouse1, 1000.0f, false),
                 KeyAxis("Fire3", none, K::LeftShift, none, K::Mouse2, 1000.0f, false),
                 KeyAxis("Jump", none, K::Space, none, none, 1000.0f, false),
                 KeyAxis("Submit", none, K::Return, none, K::KeypadEnter, 1000.0f, false),
                 KeyAxis("Cancel", none, K::Escape, none, none, 1000.0f, false),
                 MouseAxis("Mouse X", 0),
                 MouseAxis("Mouse Y", 1),
                 MouseAxis("Mouse ScrollWheel", 2),
             }) {
            // The name is copied first because the next line moves the axis; reading axis.name
            // within that same call could find it already moved from.
            std::string name = axis.name;
            axes.insert_or_assign(std::move(name), AxisState{std::move(axis)});
        }
    }
};

// Built on first use, so it is ready even when static initialisation elsewhere reaches it early.
// The object is never replaced, only assigned to, so references to it stay valid.
InputState& State() {
    static InputState state;
    return state;
}

// Assigning a new InputState restores the built-in axes and drops configured ones. The two touch
// switches are static members of Input, outside that object, and need resetting by hand.
static ResetHook resetHook([] {
    State() = InputState{};
    Input::touchSupported = false;
    Input::multiTouchEnabled = true;
});

// Gives null for None and for codes outside the array. Unbound axis slots hold None, so the tests
// below simply read them as not pressed.
const KeyState* Key(KeyCode key) {
    const int index = static_cast<int>(key);
    if (key == KeyCode::None || index < 0 || index >= kKeyCodeCount) return nullptr;
    return &State().keys[static_cast<size_t>(index)];
}

bool Held(KeyCode key) {
    const KeyState* state = Key(key);
    return state && state->held;
}

bool WentDown(KeyCode key) {
    const KeyState* state = Key(key);
    return state && state->downFrame == State().frame;
}

bool WentUp(KeyCode key) {
    const KeyState* state = Key(key);
    return state && state->upFrame == State().frame;
}

// Relies on the mouse codes being consecutive from Mouse0. Callers check IsMouseButton first,
// since a larger number would land on some other key's code.
KeyCode MouseKey(int button) { return static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + button); }

bool IsMouseButton(int button) { return button >= 0 && button < kMouseButtonCount; }

AxisState& Axis(std::string_view name) {
    auto& axes = State().axes;
    const auto it = axes.find(name);
    if (it == axes.end()) throw std::invalid_argument("Input axis '" + std::string(name) + "' is not set up");
    return it->second;
}

// Runs one of Held, WentDown or WentUp over all five key slots. Negative keys count too, and a
// second key going down while the first is held makes the button read as pressed again.
template <class Test>
bool AnyKeyOf(const InputAxis& axis, Test test) {
    return test(axis.positiveButton) || test(axis.negativeButton) || test(axis.altPositiveButton) ||
           test(axis.altNegativeButton) || test(axis.controllerButton);
}

float RawValue(const AxisState& state) {
    const InputAxis& axis = state.config;
    float value = 0.0f;
    if (axis.type == AxisType::Analog) {
        value = state.value;
    } else if (axis.type == AxisType::MouseMovement) {
        // From here to the end of this branch, state means the whole input state and hides the
        // axis parameter of the same name.
        const InputState& state = State();
        const float movement = axis.axis == 0 ? state.mouseDelta.x
                               : axis.axis == 1 ? state.mouseDelta.y
                                                : state.scrollDelta.y;
        value = movement * axis.sensitivity;
    } else {
        const bool positive = Held(axis.positiveButton) || Held(axis.altPositiveButton) || Held(axis.controllerButton);
        const bool negative = Held(axis.negativeButton) || Held(axis.altNegativeButton);
        value = (positive ? 1.0f : 0.0f) - (negative ? 1.0f : 0.0f);
        // The controller counts only when no key is held. Opposite keys held together give 1 - 1 =
        // 0, and that 0 stands whatever the stick reads.
        if (!positive && !negative) value = state.controller;
    }
    // Inversion happens here alone. Advance smooths toward this result, so the stored value of a
    // key axis is already inverted and GetAxis must not negate it again.
    return axis.invert ? -value : value;
}

float MoveTowards(float current, float target, float maxDelta) {
    // Landing exactly on the target when it is within one step keeps the value from swinging back
    // and forth around it.
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

void Advance(AxisState& axis, float deltaTime) {
    const InputAxis& config = axis.config;
    if (config.type != AxisType::KeyOrMouseButton) return;
    const float raw = RawValue(axis);
    // With snap, a value of -0.4 and a newly held positive key restart from 0: at sensitivity 3
    // and 0.02 s the result is 0.06. Without snap it would creep from -0.4 to -0.34.
    if (config.snap && raw != 0.0f && axis.value != 0.0f && (raw > 0.0f) != (axis.value > 0.0f)) axis.value = 0.0f;
    // Sensitivity applies whenever there is a nonzero target, even if the value has to shrink to
    // reach it; gravity applies only on the way back to 0.
    const float speed = raw != 0.0f ? config.sensitivity : config.gravity;
    axis.value = std::clamp(MoveTowards(axis.value, raw, speed * deltaTime), -1.0f, 1.0f);
}

}  // namespace

bool Input::GetKey(KeyCode key) { return Held(key); }
bool Input::GetKeyDown(KeyCode key) { return WentDown(key); }
bool Input::GetKeyUp(KeyCode key) { return WentUp(key); }

bool Input::anyKey() {
    return std::any_of(State().keys.begin(), State().keys.end(), [](const KeyState& key) { return key.held; });
}

bool Input::anyKeyDown() {
    const long long frame = State().frame;
    return std::any_of(State().keys.begin(), State().keys.end(),
                       [frame](const KeyState& key) { return key.downFrame == frame; });
}

bool Input::GetMouseButton(int button) { return IsMouseButton(button) && Held(MouseKey(button)); }
bool Input::GetMouseButtonDown(int button) { return IsMouseButton(button) && WentDown(MouseKey(button)); }
bool Input::GetMouseButtonUp(int button) { return IsMouseButton(button) && WentUp(MouseKey(button)); }

Vector3 Input::mousePosition() { return State().mousePosition; }
Vector2 Input::mouseScrollDelta() { return State().scrollDelta; }

// Hidden touches stay stored, so turning multiTouchEnabled back on shows them again. GetTouch
// checks its index against this count, not the size of the list.
int Input::touchCount() {
    const int count = static_cast<int>(State().touches.size());
    return multiTouchEnabled ? count : std::min(count, 1);
}

Touch Input::GetTouch(int index) {
    if (index < 0 || index >= touchCount()) {
        throw std::out_of_range("Input.GetTouch: no touch " + std::to_string(index) + " (touchCount is " +
                                std::to_string(touchCount()) + ")");
    }
    return State().touches[static_cast<size_t>(index)];
}

float Input::GetAxis(std::string_view axisName) {
    const AxisState& axis = Axis(axisName);
    if (axis.config.type == AxisType::MouseMovement) return RawValue(axis);
    const float value = axis.config.type == AxisType::Analog ? RawValue(axis) : axis.value;
    return std::fabs(value) < axis.config.dead ? 0.0f : value;
}

// Applies neither smoothing nor the dead zone, so a key fed after BeginFrame shows here at once,
// while GetAxis follows from the next BeginFrame.
float Input::GetAxisRaw(std::string_view axisName) { return RawValue(Axis(axisName)); }

bool Input::GetButton(std::string_view buttonName) { return AnyKeyOf(Axis(buttonName).config, Held); }
bool Input::GetButtonDown(std::string_view buttonName) { return AnyKeyOf(Axis(buttonName).config, WentDown); }
bool Input::GetButtonUp(std::string_view buttonName) { return AnyKeyOf(Axis(buttonName).config, WentUp); }

std::optional<AxisType> Input::AxisTypeOf(std::string_view axisName) {
    const auto& axes = State().axes;
    const auto it = axes.find(axisName);
    if (it == axes.end()) return std::nullopt;
    return it->second.config.type;
}

// Checks come before any change, so a refused axis leaves the existing one in place. A replacement
// starts with a fresh AxisState, which puts its smoothed and controller values at 0.
void Input::ConfigureAxis(InputAxis axis) {
    if (axis.name.empty()) throw std::invalid_argument("Input.ConfigureAxis: the axis needs a name");
    if (axis.type == AxisType::MouseMovement && (axis.axis < 0 || axis.axis > 2)) {
        throw std::invalid_argument("Input.ConfigureAxis: mouse axis of '" + axis.name + "' must be 0, 1 or 2");
    }
    std::string name = axis.name;
    State().axes.insert_or_assign(std::move(name), AxisState{std::move(axis)});
}

// Keys stay held, so a key axis whose key is still down starts climbing again at the next
// BeginFrame.
void Input::ResetInputAxes() {
    for (auto& [name, axis] : State().axes) axis.value = axis.controller = 0.0f;
}

Gyroscope& Input::gyro() { return State().gyro; }
Vector3 Input::acceleration() { return State().acceleration; }
DeviceOrientation Input::deviceOrientation() { return State().orientation; }
// This refers to the live string, which BeginFrame clears; copy it to keep the text longer than
// the frame.
const std::string& Input::inputString() { return State().inputString; }

void Input::SetKey(KeyCode key, bool down) {
    const int index = static_cast<int>(key);
    if (key == KeyCode::None || index < 0 || index >= kKeyCodeCount) {
        Debug::LogError("Input.SetKey: no key with code " + std::to_string(index));
        return;
    }
    InputState& state = State();
    KeyState& keyState = state.keys[static_cast<size_t>(index)];
    // Repeated reports of a held key are dropped here; stamping them would make GetKeyDown true
    // again on every repeat.
    if (keyState.held == down) return;
    keyState.held = down;
    (down ? keyState.downFrame : keyState.upFrame) = state.frame;
}

void Input::SetMouseButton(int button, bool down) {
    if (!IsMouseButton(button)) {
        Debug::LogError("Input.SetMouseButton: no mouse button " + std::to_string(button));
        return;
    }
    SetKey(MouseKey(button), down);
}

// The first position only sets the starting point, as a jump from the default position would read
// as movement. Later calls add up: 100, 110, 125 within one frame give a delta of 25.
void Input::SetMousePosition(Vector3 position) {
    InputState& state = State();
    if (state.mousePositionKnown) {
        state.mouseDelta.x += position.x - state.mousePosition.x;
        state.mouseDelta.y += position.y - state.mousePosition.y;
    }
    state.mousePosition = position;
    state.mousePositionKnown = true;
}

// Replaces the frame's wheel value, unlike mouse movement, which accumulates; a feeder with
// several wheel events per frame has to sum them first.
void Input::SetMouseScrollDelta(Vector2 delta) { State().scrollDelta = delta; }
void Input::SetTouches(std::vector<Touch> touches) { State().touches = std::move(touches); }
void Input::SetGyroAttitude(Quaternion attitude) { State().gyro.attitude = attitude; }
void Input::SetAcceleration(Vector3 acceleration) { State().acceleration = acceleration; }

void Input::SetAxisValue(std::string_view axisName, float value) {
    auto& axes = State().axes;
    const auto it = axes.find(axisName);
    if (it == axes.end() || it->second.config.type != AxisType::Analog) {
        Debug::LogError("Input.SetAxisValue: '" + std::string(axisName) + "' is no analog axis");
        return;
    }
    // Tested before the clamp because std::clamp passes NaN through unchanged.
    if (!std::isfinite(value)) {
        Debug::LogError("Input.SetAxisValue: the value for '" + std::string(axisName) + "' is not a finite number");
        return;
    }
    it->second.value = std::clamp(value, -1.0f, 1.0f);
}
// Reports refusal only through the result and logs nothing, unlike SetAxisValue.
bool Input::SetControllerValue(std::string_view axisName, float value) {
    auto& axes = State().axes;
    const auto it = axes.find(axisName);
    if (it == axes.end() || it->second.config.type == AxisType::MouseMovement || !std::isfinite(value)) return false;
    (it->second.config.type == AxisType::Analog ? it->second.value : it->second.controller) = std::clamp(value, -1.0f, 1.0f);
    return true;
}
void Input::SetDeviceOrientation(DeviceOrientation orientation) { State().orientation = orientation; }
void Input::AddInputString(std::string_view text) { State().inputString += text; }

void Input::BeginFrame(float deltaTime) {
    InputState& state = State();
    // A negative, NaN or infinite time counts as 0, so the frame still starts but smoothing takes
    // no step.
    const float dt = std::isfinite(deltaTime) && deltaTime > 0.0f ? deltaTime : 0.0f;
    for (auto& [name, axis] : state.axes) Advance(axis, dt);
    // Moving the counter on outdates every down and up stamp at once, with no pass over the keys.
    ++state.frame;
    state.mouseDelta = {};
    state.scrollDelta = {};
    state.inputString.clear();
    // Ended touches are dropped only now, so the game can see their last phase during the frame in
    // which they were fed.
    std::erase_if(state.touches, [](const Touch& touch) {
        return touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled;
    });
    for (Touch& touch : state.touches) {
        touch.phase = TouchPhase::Stationary;
        touch.deltaPosition = {};
    }
}

}  // namespace engine
