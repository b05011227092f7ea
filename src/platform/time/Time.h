#pragma once

namespace engine {

// Tolerance for comparing due times against accumulated frame time, so that a wait of 0.5 s
// over frames of 1/30 s is due on the frame whose time is 0.5 up to rounding.
inline constexpr double kTimeEpsilon = 1e-6;

namespace detail {
struct TimeState {
    double time = 0;
    double unscaledTime = 0;
    double fixedTime = 0;
    double fixedUnscaledTime = 0;
    double levelLoadTime = 0;
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    float smoothDeltaTime = 0;
    float fixedDeltaTime = 0.02f;
    float timeScale = 1;
    float maximumDeltaTime = 1.0f / 3.0f;
    int frameCount = 0;
    bool inFixedStep = false;
};
}  // namespace detail

// The frame clock. The player loop advances it; game code reads it.
// Scaled time stops at timeScale 0; unscaled time and the real-time clock go on.
class Time {
public:
    // During FixedUpdate the clock reads the fixed-step time and the step length, so physics code
    // sees the same times whatever the frame rate.
    static float time() { return static_cast<float>(timeAsDouble()); }
    static double timeAsDouble() { return s_.inFixedStep ? s_.fixedTime : s_.time; }
    static float deltaTime() { return s_.inFixedStep ? fixedDeltaTime() : s_.deltaTime; }
    static float unscaledTime() { return static_cast<float>(s_.unscaledTime); }
    static double unscaledTimeAsDouble() { return s_.unscaledTime; }
    static float unscaledDeltaTime() { return s_.unscaledDeltaTime; }
    static float smoothDeltaTime() { return s_.smoothDeltaTime; }
    static float fixedDeltaTime() { return s_.fixedDeltaTime; }
    static void SetFixedDeltaTime(float seconds);
    static float fixedTime() { return static_cast<float>(s_.fixedTime); }
    static double fixedTimeAsDouble() { return s_.fixedTime; }
    static float fixedUnscaledTime() { return static_cast<float>(s_.fixedUnscaledTime); }
    static float timeScale() { return s_.timeScale; }
    // Negative or non-finite values are refused with an error line; the range is 0..100.
    static void SetTimeScale(float scale);
    // The loop's own clock: unscaled seconds since start-up.
    static float realtimeSinceStartup() { return static_cast<float>(s_.unscaledTime); }
    static float timeSinceLevelLoad() { return static_cast<float>(timeSinceLevelLoadAsDouble()); }
    static double timeSinceLevelLoadAsDouble() { return s_.time - s_.levelLoadTime; }
    static int frameCount() { return s_.frameCount; }
    static float maximumDeltaTime() { return s_.maximumDeltaTime; }
    static void SetMaximumDeltaTime(float seconds);
    static bool inFixedTimeStep() { return s_.inFixedStep; }

    // Called by the scene loader when a level finishes loading.
    static void MarkLevelLoaded() { s_.levelLoadTime = s_.time; }

private:
    friend class PlayerLoop;
    friend struct PlayerLoopAccess;
    using State = detail::TimeState;
    static inline State s_{};
    static void Reset() { s_ = State{}; }
};

}  // namespace engine
