#pragma once
// An object that follows the mouse for the interface manager (the cursor and the tooltip). screenPos
// is the mouse position clamped into the display area, pos the position as the receiving interface
// saw it.
#include "KyBase/KyGeometry.h"

class IInterfAddOn {
public:
    virtual ~IInterfAddOn() = default;
    virtual void OnMouseMove(const CKyPoint& screenPos, const CKyPoint& pos) = 0;
    virtual void OnMouseButton(const CKyPoint& screenPos, const CKyPoint& pos) = 0;
    virtual void Reset() = 0;
};
