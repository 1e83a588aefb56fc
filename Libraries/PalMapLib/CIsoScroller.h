#pragma once
// Keeps a flat map's view on the centre of the iso view: registered with the iso engine while it
// lives, it turns each new centre cell and the pixel offset inside its 64 x 32 box into the flat
// map's view, whose diamonds are 4 x 2.
#include "IsoEngine/IsoEngine.h"

class CFlatMap;

class CIsoScroller : public IIsoCBScroll {
public:
    // The flat map is not owned and outlives the scroller.
    explicit CIsoScroller(CFlatMap* flatMap);
    ~CIsoScroller() override;
    CIsoScroller(const CIsoScroller&) = delete;
    CIsoScroller& operator=(const CIsoScroller&) = delete;

    void OnScroll(const CKyPoint& centreCell, CIsoEngine* engine) override;

private:
    CFlatMap* m_flatMap;
};
