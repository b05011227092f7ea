/*
 * Gives property names lasting ids and stores shader values by id, with a separate map for each
 * kind of value. Getters share one lookup that returns a default for an unset id and adds no
 * entry. Texture scale and offset share a four-part slot, made when either is first set.
 */
#include "platform/assets/ShaderPropertySheet.h"

#include <map>

#include "platform/assets/Texture.h"

namespace engine {

int ShaderProperty::IdOf(std::string_view name) {
    // Deliberately not reset with the engine: ids must not change under a cached copy.
    static std::map<std::string, int, std::less<>> ids;
    auto it = ids.find(name);
    // Ids count up from 1 in order of first use, so 0 is never given to a name.
    if (it == ids.end()) it = ids.emplace(std::string(name), int(ids.size()) + 1).first;
    return it->second;
}

namespace {
template <class Map>
typename Map::mapped_type Lookup(const Map& map, int id, typename Map::mapped_type fallback) {
    auto it = map.find(id);
    return it == map.end() ? fallback : it->second;
}
}  // namespace

float ShaderPropertySheet::GetFloat(ShaderProperty property) const { return Lookup(floats_, property.id, 0.0f); }

Vector4 ShaderPropertySheet::GetVector(ShaderProperty property) const {
    return Lookup(vectors_, property.id, Vector4::zero);
}

Color ShaderPropertySheet::GetColor(ShaderProperty property) const {
    Vector4 v = GetVector(property);
    return {v.x, v.y, v.z, v.w};
}

Matrix4x4 ShaderPropertySheet::GetMatrix(ShaderProperty property) const {
    return Lookup(matrices_, property.id, Matrix4x4::identity);
}

Ref<Texture> ShaderPropertySheet::GetTexture(ShaderProperty property) const {
    return Lookup(textures_, property.id, Ref<Texture>());
}

namespace {
constexpr Vector4 kNoTiling(1.0f, 1.0f, 0.0f, 0.0f);
}  // namespace

// An existing slot is left as it is. Setting only the offset (0.5, 0) on a new property stores (1,
// 1, 0.5, 0), so its scale still reads (1, 1).
Vector4& ShaderPropertySheet::TilingSlot(int id) { return tilings_.try_emplace(id, kNoTiling).first->second; }

void ShaderPropertySheet::SetTextureOffset(ShaderProperty property, Vector2 offset) {
    Vector4& tiling = TilingSlot(property.id);
    tiling.z = offset.x;
    tiling.w = offset.y;
}

Vector2 ShaderPropertySheet::GetTextureOffset(ShaderProperty property) const {
    const Vector4 tiling = Lookup(tilings_, property.id, kNoTiling);
    return {tiling.z, tiling.w};
}

void ShaderPropertySheet::SetTextureScale(ShaderProperty property, Vector2 scale) {
    Vector4& tiling = TilingSlot(property.id);
    tiling.x = scale.x;
    tiling.y = scale.y;
}

Vector2 ShaderPropertySheet::GetTextureScale(ShaderProperty property) const {
    const Vector4 tiling = Lookup(tilings_, property.id, kNoTiling);
    return {tiling.x, tiling.y};
}

// A property with only a texture scale or offset set counts as present too.
bool ShaderPropertySheet::HasProperty(ShaderProperty property) const {
    const int id = property.id;
    return floats_.contains(id) || vectors_.contains(id) || matrices_.contains(id) || textures_.contains(id) ||
           tilings_.contains(id);
}

bool ShaderPropertySheet::isEmpty() const {
    return floats_.empty() && vectors_.empty() && matrices_.empty() && textures_.empty() && tilings_.empty();
}

void ShaderPropertySheet::Clear() { *this = ShaderPropertySheet(); }

void KeywordSet::Disable(std::string_view keyword) {
    // Erasing through the iterator avoids building a std::string for the key; an absent keyword is
    // ignored.
    auto it = keywords_.find(keyword);
    if (it != keywords_.end()) keywords_.erase(it);
}

}  // namespace engine
