#pragma once
// The platform headers most game code needs, and the platform's names in the game's namespace.
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/MonoBehaviour.h"
#include "platform/core/Reset.h"
#include "platform/core/Transform.h"
#include "platform/io/Application.h"
#include "platform/io/Debug.h"
#include "platform/io/PlayerPrefs.h"
#include "platform/math/Mathf.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "platform/time/Time.h"

namespace longhaul {
using namespace engine;
}  // namespace longhaul
