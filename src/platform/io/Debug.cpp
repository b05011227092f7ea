/*
 * Passes log entries to one replaceable sink, by default a line on stderr, and keeps a list of
 * debug-drawn lines. The logging calls all end in Write, which fills in the context name and calls
 * the sink while holding the state's mutex. LogCapture puts its own sink in place while it lives,
 * and the count of live captures tells a platform reset to leave that sink alone.
 */
#include "platform/io/Debug.h"

#include <cstdio>
#include <mutex>
#include <optional>

#include "platform/core/Object.h"
#include "platform/core/Reset.h"

namespace engine {
namespace {

#ifdef NDEBUG
constexpr bool kDebugBuild = false;
#else
constexpr bool kDebugBuild = true;
#endif

void WriteToStderr(const LogEntry& entry) {
    // The newline is added first and the line goes out in one call, so other stdio output of the
    // process cannot land in the middle of it.
    const std::string line = Debug::FormatLine(entry) + '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

struct DebugState {
    // Recursive because LogCapture holds it while calling SetSink, which locks it again; a plain
    // mutex would deadlock there.
    std::recursive_mutex mutex;
    LogSink sink = WriteToStderr;
    int liveCaptures = 0;
    std::optional<bool> debugBuild;
    std::vector<DebugLine> lines;
};

DebugState& State() {
    static DebugState state;
    return state;
}

// An object without a name is shown by its instance ID, for example "#42".
std::string ContextName(const Object* context) {
    if (!context) return {};
    const std::string& name = context->name();
    return name.empty() ? "#" + std::to_string(context->GetInstanceID()) : name;
}

const char* TypeTag(LogType type) {
    switch (type) {
        case LogType::Log: return "log";
        case LogType::Warning: return "warning";
        case LogType::Error: return "error";
        case LogType::Exception: return "exception";
        case LogType::Assert: return "assert";
    }
    // Reached only by a value that is no LogType enumerator.
    return "log";
}

void AppendEscaped(std::string& out, std::string_view text) {
    for (char c : text) {
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
}

static ResetHook resetHook([] {
    DebugState& state = State();
    std::lock_guard lock(state.mutex);
    // While a capture is alive its sink stays, or it would silently miss every entry logged after
    // the reset.
    if (state.liveCaptures == 0) state.sink = WriteToStderr;
    state.debugBuild.reset();
    state.lines.clear();
});

}  // namespace

void Debug::Write(LogType type, std::string message, const Object* context) {
    // The object is reduced to its name here, so an entry can outlive the object it is about.
    LogEntry entry{type, std::move(message), ContextName(context)};
    DebugState& state = State();
    std::lock_guard lock(state.mutex);
    // Called with the lock held, so entries reach the sink one at a time; a slow sink holds up
    // every other thread that logs.
    state.sink(entry);
}

void Debug::Log(std::string_view message, const Object* context) {
    Write(LogType::Log, std::string(message), context);
}

void Debug::LogWarning(std::string_view message, const Object* context) {
    Write(LogType::Warning, std::string(message), context);
}

void Debug::LogError(std::string_view message, const Object* context) {
    Write(LogType::Error, std::string(message), context);
}

void Debug::LogException(const std::exception& exception, const Object* context) {
    Write(LogType::Exception, exception.what(), context);
}

void Debug::Assert(bool condition, std::string_view message, const Object* context) {
    if (!condition) Write(LogType::Assert, std::string(message), context);
}

bool Debug::isDebugBuild() {
    DebugState& state = State();
    std::lock_guard lock(state.mutex);
    return state.debugBuild.value_or(kDebugBuild);
}

void Debug::SetDebugBuild(bool debugBuild) {
    DebugState& state = State();
    std::lock_guard lock(state.mutex);
    state.debugBuild = debugBuild;
}

LogSink Debug::SetSink(LogSink sink) {
    DebugState& state = State();
    std::lock_guard lock(state.mutex);
    LogSink previous = std::move(state.sink);
    // Calling an empty std::function throws, so the default takes its place and Write can call the
    // sink unchecked.
    state.sink = sink ? std::move(sink) : LogSink(WriteToStderr);
    return previous;
}

std::string Debug::FormatLine(const LogEntry& entry) {
    std::string line = "[";
    line += TypeTag(entry.type);
    line += "] ";
    AppendEscaped(line, entry.message);
    if (!entry.context.empty()) {
        line += " (";
        AppendEscaped(line, entry.context);
        line += ')';
    }
    return line;
}

void Debug::DrawLine(const Vector3& start, const Vector3& end, const Color& color, float duration,
                     bool depthTest) {
    DebugState& state = State();
    std::lock_guard lock(state.mutex);
    state.lines.push_back(DebugLine{start, end, color, duration, depthTest});
}

void Debug::DrawRay(const Vector3& start, const Vector3& direction, const Color& color, float duration,
                    bool depthTest) {
    DrawLine(start, start + direction, color, duration, depthTest);
}

std::vector<DebugLine> Debug::drawnLines() {
    DebugState& state = State();
    std::lock_guard lock(state.mutex);
    return state.lines;
}

void Debug::ClearDrawnLines() {
    DebugState& state = State();
    std::lock_guard lock(state.mutex);
    state.lines.clear();
}

LogCapture::LogCapture() {
    DebugState& state = State();
    std::lock_guard lock(state.mutex);
    ++state.liveCaptures;
    // The sink points at this object, which is why a capture can be neither copied nor moved.
    previous_ = Debug::SetSink([this](const LogEntry& entry) { entries_.push_back(entry); });
}

LogCapture::~LogCapture() {
    DebugState& state = State();
    std::lock_guard lock(state.mutex);
    --state.liveCaptures;
    // This is why order matters: if A is captured before B but destroyed first, B later puts back
    // A's sink, which points at a dead object.
    Debug::SetSink(std::move(previous_));
}

int LogCapture::Count(LogType type) const {
    int count = 0;
    for (const LogEntry& entry : entries_) count += entry.type == type ? 1 : 0;
    return count;
}

bool LogCapture::Contains(LogType type, std::string_view text) const {
    for (const LogEntry& entry : entries_) {
        if (entry.type == type && entry.message.find(text) != std::string::npos) return true;
    }
    return false;
}

}  // namespace engine
