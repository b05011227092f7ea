/*
 * Holds one flag for the whole process, which a platform reset turns back to false.
 */
#include "platform/render/GL.h"

#include "platform/core/Reset.h"

namespace engine {

namespace {
bool g_invertCulling = false;
ResetHook g_reset([] { g_invertCulling = false; });
}  // namespace

bool GL::invertCulling() { return g_invertCulling; }

void GL::SetInvertCulling(bool value) { g_invertCulling = value; }

}  // namespace engine
