#pragma once
// A horizontal scroll bar: a track image with a thumb placed by a position among a count of
// positions, two step buttons of the same dialog (not owned) and page steps by clicks on the track.
#include "Interface/CInterface.h"
#include "KyBase/CBFunctorDispatch.h"

class CButtonInterf;
class CWidgetInterf;
class IKyImage2;

class CScrollBarInterf : public CInterface {
public:
    // (position, scroll bar) after every step, also one that did not move.
    using PositionFunctor = CBFunctorDispatch2<int, CScrollBarInterf*>;

    CScrollBarInterf(CInterface* parent, const CKyRect* area);
    ~CScrollBarInterf() override;

    // The widget takes the same area and the button step is computed again; the thumb keeps its
    // offset until it is placed again.
    bool SetArea(const CKyRect* r) override;

    // Both images are taken.
    void SetThumbImage(IKyImage2* image);
    void SetTrackImage(IKyImage2* image);
    // A button that is not in its parent's child list is refused; null empties the slot.
    void SetButton(CButtonInterf* button, bool decrease);
    // Ignored outside 0 to count - 1; calls no functor.
    void SetPosition(int position);
    int GetPosition() const;
    // A negative count is 0. The position is clamped into the new range, the button step computed
    // again and the thumb placed.
    void SetCount(int count);
    int GetCount() const;
    void SetOnPosition(const refcount_ptr<PositionFunctor>& functor);
    // A button step back or on, then the position functor.
    void StepDown();
    void StepUp();
    int GetButtonStep() const;
    // The thumb's offset from the area's corner.
    CKyPoint GetThumbOffset() const;

private:
    CWidgetInterf* Widget();
    CKyPoint ThumbSize() const;
    int ThumbCentre();
    void PlaceThumb();
    void ComputeButtonStep();
    void SetAndNotify(int position);
    void OnTrackRelease(CWidgetInterf* widget, const CKyPoint& pos, bool inside, bool wasPressed);

    struct Private;
    Private* m_d;
};
