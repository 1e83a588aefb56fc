#pragma once
// What a fortification asks of the stack it names as its visitor. The stack reads the fortification
// it stands in (its cell, its visitor and its sub-race), so the fortification, below it, knows the
// stack only through this.
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyGeometry.h"

class IVisitingStack {
public:
    virtual const CNorvastID& GetOwner() const = 0;
    // The stack stands inside the fortification, on the cell.
    virtual bool StandsInside(const CNorvastID& fortification, const CKyPoint& cell) const = 0;

protected:
    ~IVisitingStack() = default;
};
