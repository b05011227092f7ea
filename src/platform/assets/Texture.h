#pragma once
#include "platform/core/Object.h"

namespace engine {

enum class FilterMode { Point, Bilinear, Trilinear };
enum class TextureWrapMode { Repeat, Clamp, Mirror };

// What every texture has: a size in pixels and how it is sampled.
class Texture : public Object {
public:
    int width() const { return width_; }
    int height() const { return height_; }

    FilterMode filterMode = FilterMode::Bilinear;
    TextureWrapMode wrapMode = TextureWrapMode::Repeat;
    int anisoLevel = 1;
    float mipMapBias = 0.0f;

protected:
    Texture(int width, int height) : width_(width), height_(height) {}

    int width_;
    int height_;
};

}  // namespace engine
