#pragma once
// The software cursor of the interface manager: draws the cursor picture of the interface under the
// mouse every frame.
#include "KyBase/KyGeometry.h"
#include "KyBase/refcount_ptr.h"

class CImageLayer;

class IInterfCursor {
public:
    // The override cursor when one is set; else the cursor at that point of the capturing interface
    // or, without capture, of the top interface; empty when there is neither.
    virtual refcount_ptr<CImageLayer> GetCursorAt(const CKyPoint& position) = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual bool IsVisible() = 0;
    // Wins over every interface's cursor; an empty pointer ends the override.
    virtual void SetOverrideCursor(const refcount_ptr<CImageLayer>& cursor) = 0;

protected:
    ~IInterfCursor() = default;
};
