#pragma once
// The tooltip of the interface manager: shows the tooltip text of the element under a resting mouse
// after a delay.
#include "KyBase/KyGeometry.h"
#include "KyBase/refcount_ptr.h"

class CTooltipInfo;

class IInterfTooltip {
public:
    // The tooltip of the top interface at that point; empty without a top interface, without a
    // tooltip or for an empty text.
    virtual refcount_ptr<CTooltipInfo> GetTooltipAt(const CKyPoint& position) = 0;
    // False hides a tooltip at once.
    virtual void SetEnabled(bool enabled) = 0;
    virtual bool IsEnabled() = 0;
    // The mark-up put in front of every tooltip text.
    virtual void SetFormat(const char* format) = 0;
    virtual const char* GetFormat() = 0;
    virtual void SetDelay(unsigned milliseconds) = 0;
    virtual unsigned GetDelay() = 0;

protected:
    ~IInterfTooltip() = default;
};
