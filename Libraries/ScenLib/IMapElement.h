#pragma once
// What every object placed on the map carries: its top-left cell and its size in cells. The object
// covers the cells x .. x + w - 1 and y .. y + h - 1. Objects of a fixed size set it when they are
// made; the position stays (-1, -1) until the object is placed.
#include "KyBase/KyGeometry.h"

#include <cstdint>

class IMapElement {
public:
    IMapElement() = default;
    IMapElement(int32_t width, int32_t height) : m_size(width, height) {}
    virtual ~IMapElement();

    const CKyPoint& GetPosition() const { return m_position; }
    // x the width, y the height.
    const CKyPoint& GetSize() const { return m_size; }
    void SetPosition(const CKyPoint& position) { m_position = position; }
    void SetSize(const CKyPoint& size) { m_size = size; }

private:
    CKyPoint m_position{-1, -1};
    CKyPoint m_size{-1, -1};
};

// The element's bottom-right cell (x + w - 1, y + h - 1): the entrance of a fortification, a ruin or
// a site.
CKyPoint MapElementLastCell(const IMapElement& element);
// x <= cell.x < x + w and y <= cell.y < y + h.
bool IsPointInElement(const CKyPoint& cell, const IMapElement& element);
