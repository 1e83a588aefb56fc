#pragma once
// The face of a button drawn without image files: a caption or an arrow inside a bevel that shows
// the button's state. A button makes one per state.
#include "Display2/CKyImage2Surface16.h"
#include "KyBase/b_s.h"

#include <cstdint>

class CImage2ButtonSelfDrawn : public CKyImage2Surface16 {
public:
    enum LState : int32_t { kNormal = 0, kOver = 1, kPressed = 2, kDisabled = 3 };
    // Arrows: up, up to the end (with a bar), down, down to the end, left, right.
    enum LDirection : int32_t { kUp = 0, kUpToEnd = 1, kDown = 2, kDownToEnd = 3, kLeft = 4, kRight = 5 };

    // A caption: black, centred both ways on the face colour.
    CImage2ButtonSelfDrawn(const char* text, const int32_t* state, int32_t width, int32_t height);
    CImage2ButtonSelfDrawn(int32_t direction, const int32_t* state, int32_t width, int32_t height);

    // A face under 12 pixels either way is plain green, and keeps its change mark.
    void WritePixels(CLockedSurface& surface) override;

    const char* GetMarkup() const { return m_markup.c_str(); }

private:
    void DrawArrow(CLockedSurface& surface, const CKyRect& r);
    void DrawBevel(CLockedSurface& surface);

    bool m_arrow;
    int32_t m_state;
    int32_t m_direction = 0;
    b_s m_markup;
};
