#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/KeyCode.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position;
    Vector2 deltaPosition;
    float deltaTime = 0.0f;
    int tapCount = 1;
    TouchPhase phase = TouchPhase::Began;
};

enum class DeviceOrientation { Unknown, Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, FaceUp, FaceDown };

struct Gyroscope {
    Quaternion attitude = Quaternion::identity;
    Vector3 gravity;
    Vector3 userAcceleration;
    Vector3 rotationRate;
    Vector3 rotationRateUnbiased;
    bool enabled = false;
    float updateInterval = 1.0f / 60.0f;
};

enum class AxisType {
    KeyOrMouseButton,  // driven by its keys, smoothed by gravity and sensitivity
    MouseMovement,     // the mouse's movement this frame times sensitivity; `axis` 0 = X, 1 = Y, 2 = wheel
    Analog,            // a value in -1..1 fed by Input::SetAxisValue (a controller stick or pedal); it holds
                       // until fed again
};

// A named axis (and button) of the input settings.
struct InputAxis {
    std::string name;
    KeyCode negativeButton = KeyCode::None;
    KeyCode positiveButton = KeyCode::None;
    KeyCode altNegativeButton = KeyCode::None;
    KeyCode altPositiveButton = KeyCode::None;
    KeyCode controllerButton = KeyCode::None;  // a game controller's button (JoystickButtonN), as positive
    float gravity = 3.0f;      // units per second back toward 0 when no key is held
    float dead = 0.001f;       // smaller magnitudes read as 0
    float sensitivity = 3.0f;  // units per second toward the held direction; scale for mouse axes
    bool snap = false;         // jump to 0 when the opposite direction is pressed
    bool invert = false;
    AxisType type = AxisType::KeyOrMouseButton;
    int axis = 0;
};

// The input state the game reads. The app (later the window back end) and tests feed it; the
// player loop calls BeginFrame once at the start of every frame, and changes fed after that
// belong to that frame: GetKeyDown/GetKeyUp are true from the moment the change is fed until
// the next BeginFrame.
class Input {
public:
    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    // Any key or mouse button held / pressed this frame.
    static bool anyKey();
    static bool anyKeyDown();

    // Buttons 0..6 (left, right, middle, ...), the same state as KeyCode::Mouse0..Mouse6.
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    // Pixels from the bottom-left corner; z is 0.
    static Vector3 mousePosition();
    static Vector2 mouseScrollDelta();

    static int touchCount();
    // Throws std::out_of_range for an index outside 0..touchCount()-1.
    static Touch GetTouch(int index);
    static inline bool touchSupported = false;
    // When false, only the first touch is reported.
    static inline bool multiTouchEnabled = true;

    // Axes and buttons by name; an unknown name throws std::invalid_argument.
    static float GetAxis(std::string_view axisName);
    static float GetAxisRaw(std::string_view axisName);
    // A button is held while any of its axis' keys is held.
    static bool GetButton(std::string_view buttonName);
    static bool GetButtonDown(std::string_view buttonName);
    static bool GetButtonUp(std::string_view buttonName);
    // The type of the axis of that name; none when no axis has it.
    static std::optional<AxisType> AxisTypeOf(std::string_view axisName);
    // Adds an axis, or replaces the one with the same name. Throws std::invalid_argument for an
    // empty name or a mouse axis other than 0..2.
    static void ConfigureAxis(InputAxis axis);
    // Sets every smoothed and analog axis back to 0.
    static void ResetInputAxes();

    // The gyroscope; the game may switch it on through `enabled`.
    static Gyroscope& gyro();
    static Vector3 acceleration();
    static DeviceOrientation deviceOrientation();
    // Text typed this frame.
    static const std::string& inputString();

    // Feeding.
    static void SetKey(KeyCode key, bool down);
    static void SetMouseButton(int button, bool down);
    // The movement from the previous position counts toward this frame's "Mouse X"/"Mouse Y".
    static void SetMousePosition(Vector3 position);
    static void SetMouseScrollDelta(Vector2 delta);
    static void SetTouches(std::vector<Touch> touches);
    static void SetGyroAttitude(Quaternion attitude);
    static void SetAcceleration(Vector3 acceleration);
    // Feeds an analog axis; the value is clamped to -1..1. A non-finite value, an unknown name or
    // an axis of another type is refused with one logged line, and the axis keeps its value.
    static void SetAxisValue(std::string_view axisName, float value);
    // Feeds a game controller's stick or trigger (-1..1, clamped) into an axis: an analog axis
    // takes it as its value; a key axis reads it while none of its keys is held, smoothed as its
    // keys are. False (and nothing changes) for an unknown name, a mouse axis or a non-finite value.
    static bool SetControllerValue(std::string_view axisName, float value);
    static void SetDeviceOrientation(DeviceOrientation orientation);
    static void AddInputString(std::string_view text);

    // Starts a frame: ends the previous frame's down/up flags, mouse movement, wheel and typed
    // text, drops touches that ended and makes the rest stationary, and moves each smoothed
    // axis toward its keys' value over `deltaTime` seconds.
    static void BeginFrame(float deltaTime);
};

}  // namespace engine
