/*
 * Static one-line getters that pass on the engine's screen and system values. Nothing is cached
 * here, so a caller that needs a steady value must keep its own copy.
 */
#pragma once
// Device properties, read from the engine each time.
#include <string>

#include "platform/io/Screen.h"
#include "platform/io/SystemInfo.h"

namespace longhaul {

struct DeviceInfo {
    static float GetScreenDpi() { return engine::Screen::dpi(); }
    static engine::Resolution GetResolution() { return engine::Screen::currentResolution(); }
    static std::string GetDeviceModel() { return engine::SystemInfo::deviceModel(); }
    static engine::GraphicsDeviceType GetGraphicsDeviceType() { return engine::SystemInfo::graphicsDeviceType(); }
};

}  // namespace longhaul
