#pragma once
// Interfaces showing a marked-up text inside an area.
//
// CTextBoxInterf is the static text of dialogs and the text part of edit boxes and spin controls: it
// lays its text out once per change into a text image of the area's width (taller when the text
// needs it) and shows it through a widget child, whose clipping cuts off what lies below the area.
//
// CScrollTextBoxInterf rolls a text upwards through its area by itself, one pixel a tick, after an
// optional delay, until the text's bottom reaches a given line; the owner can also move it by hand.
// It serves the credits, the recap page and the scrolling-text page.
#include "Display2/IKyAnimation.h"
#include "Interface/CInterface.h"
#include "KyBase/CBFunctorDispatch.h"

#include <cstdint>

class CImage2Text;
class CWidgetInterf;

class CTextBoxInterf : public CInterface {
public:
    // (message 516, text box): no setter exists, so a right press on a text box does nothing.
    using RightClickFunctor = CBFunctorDispatch2<unsigned int, CTextBoxInterf*>;

    CTextBoxInterf(CInterface* parent, const CKyRect* area);
    ~CTextBoxInterf() override;

    // Null is "". Both lay the text out again.
    void SetString(const char* text);
    // The text without the format.
    const char* GetString() const;
    // Mark-up codes put in front of the text.
    void SetFormat(const char* format);
    // The widget takes the same area and the text is laid out again; true when all succeeded.
    bool SetArea(const CKyRect* r) override;

private:
    void Layout();
    CWidgetInterf* Widget();
    void OnWidgetRightDown(CWidgetInterf* widget, const CKyPoint& pos);

    struct Private;
    Private* m_d;
};

class CScrollTextBoxInterf : public CInterface, public IKyAnimation {
public:
    // speedMode: 0 one pixel every 132 ms, 1 every 66 ms, 2 every 33 ms. The text starts `startGap`
    // pixels above the area's bottom and stops when its bottom reaches `endLine` (from the area's
    // top); it starts moving `delayMs` after construction.
    CScrollTextBoxInterf(const char* text, CInterface* parent, const CKyRect* area, int32_t speedMode,
                         int32_t startGap, int32_t endLine, uint32_t delayMs);
    ~CScrollTextBoxInterf() override;

    // Manual moves end the waiting at once; neither goes past the end or the start.
    void ScrollUp(int32_t pixels);
    void ScrollDown(int32_t pixels);
    void ScrollToEnd();
    // Back to the start, waiting for the delay again.
    void Restart();
    bool IsAtEnd() const;
    // The text's top from the area's top.
    int32_t GetTextTop() const;

    // The text image whole at its place, clipped to the area.
    void Draw(IKyRenderer2* target) override;
    // Centres the text in the new width.
    bool SetArea(const CKyRect* r) override;
    // One tick of the animator.
    void Update() override;

private:
    struct Private;
    Private* m_d;
};
