/*
 * Describes the world text component and its alignment enum to reflection, giving each enumerator
 * the name content files may use. TextMesh has Component as its base, not Renderer or Behaviour.
 */
#include "platform/render/TextMesh.h"

namespace engine {

ENGINE_REFLECT_DEFINE(TextAlignment, "TextAlignment", Enumerator("Left", TextAlignment::Left),
                      Enumerator("Center", TextAlignment::Center), Enumerator("Right", TextAlignment::Right));

ENGINE_REFLECT_DEFINE(TextMesh, "TextMesh", Base<Component>(), Field("text", &TextMesh::text),
                      Field("anchor", &TextMesh::anchor), Field("alignment", &TextMesh::alignment),
                      Field("fontSize", &TextMesh::fontSize), Field("characterSize", &TextMesh::characterSize),
                      Field("color", &TextMesh::color));

}  // namespace engine
