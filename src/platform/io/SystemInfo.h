#pragma once
#include <string>

namespace engine {

enum class GraphicsDeviceType { Null, OpenGLCore, OpenGLES2, OpenGLES3, Vulkan, Metal, Direct3D11 };

enum class RenderTextureFormat { ARGB32, Depth, ARGBHalf, RGB565, ARGB4444, R8, RHalf };

// Facts about the machine. Each can be overridden (tests, the window back end); a platform reset
// clears the overrides.
class SystemInfo {
public:
    // Megabytes of memory, from /proc/meminfo (4096 when it cannot be read).
    static int systemMemorySize();
    static void SetSystemMemorySize(int megabytes);

    static std::string deviceModel();
    static void SetDeviceModel(std::string model);
    // The host name.
    static std::string deviceName();
    static void SetDeviceName(std::string name);

    // Null when headless; the window back end sets the device it opened.
    static GraphicsDeviceType graphicsDeviceType();
    static void SetGraphicsDeviceType(GraphicsDeviceType type);
    // Megabytes of video memory.
    static int graphicsMemorySize();
    static void SetGraphicsMemorySize(int megabytes);

    // Every format is supported unless switched off.
    static bool SupportsRenderTextureFormat(RenderTextureFormat format);
    static void SetRenderTextureFormatSupported(RenderTextureFormat format, bool supported);

    static int processorCount();
    static void SetProcessorCount(int count);

    // The megabytes of memory a /proc/meminfo text gives, or 0 when it has no MemTotal line.
    static int ParseMemTotalMegabytes(const std::string& meminfo);
};

}  // namespace engine
