#pragma once
// A control showing one image at a chosen place inside its area and reporting a right click and a
// double click on it. A widget child covering the same area draws the image and handles the mouse.
#include "Interface/CInterface.h"
#include "KyBase/CBFunctorDispatch.h"

#include <cstdint>

class CWidgetInterf;
class IKyImage2;

class CPictureInterf : public CInterface {
public:
    // (message 516, picture).
    using RightClickFunctor = CBFunctorDispatch2<unsigned int, CPictureInterf*>;
    using DoubleClickFunctor = CBFunctorDispatch1<CPictureInterf*>;

    // Alignment flags of SetImageAligned.
    enum LAlign : uint32_t {
        kAlignVCenter = 1,
        kAlignBottom = 4,
        kAlignHCenter = 8,
        kAlignRight = 0x20,
    };

    CPictureInterf(CInterface* parent, const CKyRect* area);
    ~CPictureInterf() override;

    // Shows the image at `position` from the area's corner; null removes the image. The picture
    // always takes the image: one placed beyond the area's width or height is refused and deleted.
    void SetImage(IKyImage2* image, const CKyPoint& position);
    // Places the image by the alignment flags (centring wins over right and bottom); an image larger
    // than the area is shifted up or left and clipped.
    void SetImageAligned(IKyImage2* image, uint32_t flags);
    void SetOnRightClick(const refcount_ptr<RightClickFunctor>& functor);
    void SetOnDoubleClick(const refcount_ptr<DoubleClickFunctor>& functor);
    // The widget takes the same area; the result is the widget's.
    bool SetArea(const CKyRect* r) override;

private:
    CWidgetInterf* Widget();
    void OnWidgetRightDown(CWidgetInterf* widget, const CKyPoint& pos);
    void OnWidgetDoubleClick(CWidgetInterf* widget);

    struct Private;
    Private* m_d;
};
