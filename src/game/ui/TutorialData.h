#pragma once
// A tutorial page: its text popup, image, pause and speed cut, and the screen areas the tutorial
// window outlines. Positions are fractions of the usable screen (popup) or of the safe area
// (marked areas); offsets are reference pixels scaled by the window.
#include <memory>
#include <string>
#include <vector>

#include "game/Platform.h"
#include "platform/assets/ScriptableObject.h"
#include "platform/assets/Sprite.h"
#include "platform/math/Color.h"
#include "platform/math/Vector2.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

struct TutorialMarkedArea {
    float fromX = 0, fromY = 0;
    float fromOffsetX = 0, fromOffsetY = 0;
    float toX = 0, toY = 0;
    float toOffsetX = 0, toOffsetY = 0;
    Color color{1, 1, 1, 1};
    // 1: the window's textured line; any other value a plain line.
    int style = 0;

    // Corners in device pixels inside the safe area (TutorialManager::GetSafeAreaRect).
    Vector2 GetStartPoint() const;
    Vector2 GetEndPoint() const;

    Vector2 min() const { return {fromX, fromY}; }
    Vector2 minOffset() const { return {fromOffsetX, fromOffsetY}; }
    Vector2 max() const { return {toX, toY}; }
    Vector2 maxOffset() const { return {toOffsetX, toOffsetY}; }
    const Color& colour() const { return color; }
};

class TutorialData : public ScriptableObject {
public:
    std::string id;
    std::string nextPageId;
    std::string text;
    int textAlignment = 4;  // middle centre
    float popupX = 0, popupY = 0;
    float popupOffsetX = 0, popupOffsetY = 0;
    float popupWidth = 0, popupHeight = 0;
    std::string imageName;
    Ref<Sprite> image;
    float imageX = 0, imageY = 0;
    Vector2 imageScale{1, 1};
    bool pauseGame = false;
    float pauseDelay = 0;
    float maxTruckSpeed = 50000;
    std::vector<std::shared_ptr<TutorialMarkedArea>> markedAreas;

    // (popupX × usable width, popupY × usable height).
    Vector2 GetPopupPosition() const;

    Vector2 popupPosition() const { return {popupX, popupY}; }
    Vector2 popupOffset() const { return {popupOffsetX, popupOffsetY}; }
    Vector2 popupSize() const { return {popupWidth, popupHeight}; }
    const std::string& imagePath() const { return imageName; }
    Vector2 imagePosition() const { return {imageX, imageY}; }
    float maxBodySpeed() const { return maxTruckSpeed; }
    static Vector2 GetMarkedAreaFirstCorner(const TutorialMarkedArea& area) { return area.GetStartPoint(); }
    static Vector2 GetMarkedAreaSecondCorner(const TutorialMarkedArea& area) { return area.GetEndPoint(); }
};

ENGINE_REFLECT_DECLARE_CLASS(TutorialMarkedArea);
ENGINE_REFLECT_DECLARE(TutorialData);

}  // namespace longhaul
