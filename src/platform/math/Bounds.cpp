/*
 * Makes Bounds visible to reflection, with centre and extents reached through accessors because
 * the fields are private.
 */
#include "platform/math/Bounds.h"

#include "platform/reflect/Reflect.h"

namespace engine {

ENGINE_REFLECT_DEFINE(Bounds, EngineType("Bounds"), Property("center", &Bounds::center, &Bounds::SetCenter),
               Property("extents", &Bounds::extents, &Bounds::SetExtents));

}  // namespace engine
