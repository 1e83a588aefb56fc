#pragma once
// The tooltip of an interface element: its text and where the tooltip shows it (0 to 8). Shared by
// counted pointer between the element that holds it and the tooltip while it is shown.
#include "KyBase/b_s.h"

#include <cstdint>

class CTooltipInfo {
public:
    // Copies the text; null is an empty text.
    CTooltipInfo(const char* text, int32_t placement);

    const b_s& GetText() const { return m_text; }
    // Null is ignored.
    void SetText(const char* text);
    int32_t GetPlacement() const { return m_placement; }

private:
    b_s m_text;
    int32_t m_placement;
};
