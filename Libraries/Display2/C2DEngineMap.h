#pragma once
// The layered set of images of a 2D engine; it owns every image placed in it.
#include "KyBase/KyGeometry.h"

#include <cstdint>

class IKyImage2;

class C2DEngineMap {
public:
    // Deletes every image still placed.
    virtual ~C2DEngineMap() = default;
    // The image of the element, or null for an unknown id.
    virtual IKyImage2* GetElement(int32_t id) = 0;
    // Takes the image and answers the new element's id (ids are never reused); 0, keeping nothing,
    // for a null image or a layer not above 0; -1 when the element could not be stored (the image is
    // deleted then).
    virtual int32_t AddElement(const CKyPoint& position, int32_t layer, IKyImage2* image) = 0;
    // Deletes the element's image. False for an unknown id.
    virtual bool RemoveElement(int32_t id) = 0;
    // The same image and id on another layer and position. False for an unknown id or a layer not
    // above 0.
    virtual bool MoveElement(int32_t id, int32_t layer, const CKyPoint& position) = 0;
    virtual void RemoveLayer(int32_t layer) = 0;
    virtual void Clear() = 0;
};
