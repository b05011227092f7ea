#pragma once
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/Color.h"
#include "platform/math/Vector3.h"

namespace engine {

class Object;

enum class LogType { Log, Warning, Error, Exception, Assert };

// One logged line. `context` names the object the line is about (empty when none was given).
struct LogEntry {
    LogType type = LogType::Log;
    std::string message;
    std::string context;
};

using LogSink = std::function<void(const LogEntry&)>;

// A line drawn with Debug::DrawLine or Debug::DrawRay, kept for the renderer (and tests).
struct DebugLine {
    Vector3 start;
    Vector3 end;
    Color color;
    float duration = 0.0f;
    bool depthTest = true;
};

// The log and the debug-draw record.
class Debug {
public:
    static void Log(std::string_view message, const Object* context = nullptr);
    static void LogWarning(std::string_view message, const Object* context = nullptr);
    static void LogError(std::string_view message, const Object* context = nullptr);
    static void LogException(const std::exception& exception, const Object* context = nullptr);
    // Logs an Assert line when `condition` is false.
    static void Assert(bool condition, std::string_view message = "Assertion failed",
                       const Object* context = nullptr);

    // True in builds without NDEBUG, unless overridden.
    static bool isDebugBuild();
    static void SetDebugBuild(bool debugBuild);

    // Replaces where log lines go and returns the previous sink. An empty sink restores the
    // default one, which writes each entry to stderr as one line.
    static LogSink SetSink(LogSink sink);
    // The default sink's line for an entry: "[error] message (Context)", newlines escaped.
    static std::string FormatLine(const LogEntry& entry);

    static void DrawLine(const Vector3& start, const Vector3& end, const Color& color = Color::white,
                         float duration = 0.0f, bool depthTest = true);
    // A line from `start` to `start + direction`.
    static void DrawRay(const Vector3& start, const Vector3& direction, const Color& color = Color::white,
                        float duration = 0.0f, bool depthTest = true);
    // Every line drawn since the last clear (or reset).
    static std::vector<DebugLine> drawnLines();
    static void ClearDrawnLines();

private:
    friend class LogCapture;
    static void Write(LogType type, std::string message, const Object* context);
};

// Collects every log entry while alive, instead of writing them out, and restores the previous
// sink when destroyed. Captures nest; destroy them in reverse order of creation. A platform
// reset while a capture is alive keeps the capture in place.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogEntry>& entries() const { return entries_; }
    int Count(LogType type) const;
    // True when some entry of `type` has `text` in its message.
    bool Contains(LogType type, std::string_view text) const;
    void Clear() { entries_.clear(); }

private:
    std::vector<LogEntry> entries_;
    LogSink previous_;
};

}  // namespace engine
