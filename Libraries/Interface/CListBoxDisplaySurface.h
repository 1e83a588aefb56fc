#pragma once
// The list display that composes each line from images a composer lists with their offsets (the
// game's inventory and unit lists), and the image that draws such a composition.
#include "Display2/IKyImage2.h"
#include "Interface/CListBoxInterf.h"

#include <list>
#include <utility>

// The images of one line, each at its offset from the line's corner, drawn in list order.
using LBoxImageList = std::list<std::pair<refcount_ptr<IKyImage2>, CKyPoint>>;

class CListBoxDisplaySurface : public CListBoxInterf::LBDisplay {
public:
    // Called as (out list, rectangle, line, selected).
    using Composer = CBFunctorDispatch4<LBoxImageList&, const CKyRect&, int, bool>;

    explicit CListBoxDisplaySurface(const refcount_ptr<Composer>& composer);

    // Null without a composer; else an LBoxImage of the rectangle's size that the composer filled.
    IKyImage2* CreateLineImage(const CKyRect& rect, int line, bool selected) override;

private:
    refcount_ptr<Composer> m_composer;
};

// A fixed-size image made of other images at offsets; one frame, no animation of its own.
class LBoxImage : public IKyImage2 {
public:
    explicit LBoxImage(const CKyPoint& size);

    LBoxImageList& GetList() { return m_list; }

    CKyPoint* GetSize(CKyPoint* size) override;
    void SetFrame(uint32_t frame) override;
    uint32_t GetFrame() override;
    uint32_t GetFrameCount() override;
    // Every listed image at its offset from `position`, clipped to the drawing rectangle (position
    // and size, the image's own size by default, cut to `clip`); the source offset is not used.
    void Draw(IKyRenderer2* target, const CKyPoint* position, const CKyPoint* srcOffset, const CKyPoint* size,
              const CKyRect* clip) override;
    void StopAnimation() override;
    void StartAnimation() override;
    void Refresh() override;

private:
    LBoxImageList m_list;
    CKyPoint m_size;
};
