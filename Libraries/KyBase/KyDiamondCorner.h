#pragma once
// Iso cells are diamonds drawn in rectangular blocks: a corner of a cell's block belongs to a
// neighbour's diamond. Corner tables name that neighbour by a code.
#include "KyBase/KyGeometry.h"

// The cell whose diamond holds the corner: code '1' is (x - 1, y), '2' is (x, y - 1), '3' is
// (x, y + 1), '4' is (x + 1, y); any other code is the cell itself.
inline CKyPoint DiamondCornerCell(CKyPoint cell, char code) {
    switch (code) {
    case '1':
        --cell.x;
        break;
    case '2':
        --cell.y;
        break;
    case '3':
        ++cell.y;
        break;
    case '4':
        ++cell.x;
        break;
    default:
        break;
    }
    return cell;
}
