/*
 * Answers questions about the machine, preferring an override over what the system reports.
 * Memory, model, host name and processor count are looked up on each call when no override is set,
 * with a fixed fallback if the lookup yields nothing usable. The graphics values have no lookup
 * and start from fixed defaults. One mutex guards all overrides, and a reset replaces them
 * together.
 */
#include "platform/io/SystemInfo.h"

#include <unistd.h>

#include <charconv>
#include <climits>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "platform/core/Reset.h"
#include "platform/io/FileUtil.h"

namespace engine {
namespace {

constexpr int kFallbackMemoryMegabytes = 4096;
constexpr int kDefaultGraphicsMemoryMegabytes = 1024;

struct Overrides {
    std::optional<int> systemMemorySize;
    std::optional<std::string> deviceModel;
    std::optional<std::string> deviceName;
    GraphicsDeviceType graphicsDeviceType = GraphicsDeviceType::Null;
    int graphicsMemorySize = kDefaultGraphicsMemoryMegabytes;
    // Holds the exceptions, so an empty set means that every format is supported.
    std::set<RenderTextureFormat> unsupportedFormats;
    std::optional<int> processorCount;
};

// Not recursive: code that holds it must not call another SystemInfo accessor, which would lock it
// again.
std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
}

Overrides& State() {
    static Overrides state;
    return state;
}

std::string TrimLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

static ResetHook resetHook([] {
    std::lock_guard lock(Mutex());
    State() = Overrides{};
});

}  // namespace

int SystemInfo::ParseMemTotalMegabytes(const std::string& meminfo) {
    constexpr std::string_view key = "MemTotal:";
    size_t at = 0;
    // Tests the key only at the start of a line, then jumps past the next newline. A text that
    // runs out of lines gives 0.
    while (at < meminfo.size() && meminfo.compare(at, key.size(), key) != 0) {
        at = meminfo.find('\n', at);
        if (at == std::string::npos) return 0;
        ++at;
    }
    if (at >= meminfo.size()) return 0;
    const char* p = meminfo.data() + at + key.size();
    const char* end = meminfo.data() + meminfo.size();
    while (p < end && *p == ' ') ++p;
    long long kilobytes = 0;
    // from_chars skips no leading blanks, hence the loop above, and it stops by itself at the unit
    // after the digits. A number too large for long long sets the error and gives 0.
    auto [next, error] = std::from_chars(p, end, kilobytes);
    if (error != std::errc{} || next == p || kilobytes <= 0) return 0;
    // The figure is in kilobytes: "MemTotal: 16384000 kB" gives 16000. Less than 1024 kB rounds
    // down to 0, which systemMemorySize treats as unknown.
    const long long megabytes = kilobytes / 1024;
    return megabytes > INT_MAX ? INT_MAX : static_cast<int>(megabytes);
}

int SystemInfo::systemMemorySize() {
    {
        // The inner scope releases the lock before the file is read, so slow input does not hold
        // up other callers.
        std::lock_guard lock(Mutex());
        if (State().systemMemorySize) return *State().systemMemorySize;
    }
    auto meminfo = FileUtil::ReadAllText("/proc/meminfo");
    const int megabytes = meminfo ? ParseMemTotalMegabytes(*meminfo) : 0;
    return megabytes > 0 ? megabytes : kFallbackMemoryMegabytes;
}

void SystemInfo::SetSystemMemorySize(int megabytes) {
    std::lock_guard lock(Mutex());
    State().systemMemorySize = megabytes;
}

std::string SystemInfo::deviceModel() {
    {
        std::lock_guard lock(Mutex());
        if (State().deviceModel) return *State().deviceModel;
    }
    auto product = FileUtil::ReadAllText("/sys/devices/virtual/dmi/id/product_name");
    // Trailing line ends and spaces are cut first, so a file holding only blanks counts as empty
    // and gives "PC". An override is returned untrimmed, even when empty.
    std::string model = product ? TrimLine(*product) : std::string();
    return model.empty() ? "PC" : model;
}

void SystemInfo::SetDeviceModel(std::string model) {
    std::lock_guard lock(Mutex());
    State().deviceModel = std::move(model);
}

std::string SystemInfo::deviceName() {
    {
        std::lock_guard lock(Mutex());
        if (State().deviceName) return *State().deviceName;
    }
    char host[256] = {};
    // The buffer starts zeroed and its last byte is kept out of the call, so the name is
    // terminated even if it was cut short.
    if (gethostname(host, sizeof host - 1) != 0 || !host[0]) return "localhost";
    return host;
}

void SystemInfo::SetDeviceName(std::string name) {
    std::lock_guard lock(Mutex());
    State().deviceName = std::move(name);
}

GraphicsDeviceType SystemInfo::graphicsDeviceType() {
    std::lock_guard lock(Mutex());
    return State().graphicsDeviceType;
}

void SystemInfo::SetGraphicsDeviceType(GraphicsDeviceType type) {
    std::lock_guard lock(Mutex());
    State().graphicsDeviceType = type;
}

int SystemInfo::graphicsMemorySize() {
    std::lock_guard lock(Mutex());
    return State().graphicsMemorySize;
}

void SystemInfo::SetGraphicsMemorySize(int megabytes) {
    std::lock_guard lock(Mutex());
    State().graphicsMemorySize = megabytes;
}

bool SystemInfo::SupportsRenderTextureFormat(RenderTextureFormat format) {
    std::lock_guard lock(Mutex());
    return State().unsupportedFormats.count(format) == 0;
}

void SystemInfo::SetRenderTextureFormatSupported(RenderTextureFormat format, bool supported) {
    // Repeating a call changes nothing: erasing an absent format and inserting a present one are
    // both harmless.
    std::lock_guard lock(Mutex());
    if (supported) State().unsupportedFormats.erase(format);
    else State().unsupportedFormats.insert(format);
}

int SystemInfo::processorCount() {
    {
        std::lock_guard lock(Mutex());
        if (State().processorCount) return *State().processorCount;
    }
    // The standard lets this return 0 when the count is unknown; callers then get 1.
    const unsigned count = std::thread::hardware_concurrency();
    return count == 0 ? 1 : static_cast<int>(count);
}

void SystemInfo::SetProcessorCount(int count) {
    std::lock_guard lock(Mutex());
    State().processorCount = count;
}

}  // namespace engine
