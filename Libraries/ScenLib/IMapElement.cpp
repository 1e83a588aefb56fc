#include "ScenLib/IMapElement.h"

IMapElement::~IMapElement() = default;

CKyPoint MapElementLastCell(const IMapElement& element) {
    const CKyPoint& p = element.GetPosition();
    const CKyPoint& s = element.GetSize();
    return CKyPoint(p.x + s.x - 1, p.y + s.y - 1);
}

bool IsPointInElement(const CKyPoint& cell, const IMapElement& element) {
    const CKyPoint& p = element.GetPosition();
    const CKyPoint& s = element.GetSize();
    // In 64 bits: a position near the integer limits must not wrap round into a match.
    return cell.x >= p.x && int64_t{cell.x} < int64_t{p.x} + s.x && cell.y >= p.y &&
           int64_t{cell.y} < int64_t{p.y} + s.y;
}
