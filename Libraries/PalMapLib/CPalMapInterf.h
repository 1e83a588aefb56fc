#pragma once
// The minimap widget: the minimap's flat map over the whole area with a white frame in its middle
// for the part of the map the iso view shows. While the minimap is active a click centres the iso
// view on the cell under it and a drag moves the view by whole cells (the other way round when
// inversed); a press in one of up to three dead zones (the panel's buttons) and all input while
// inactive pass on as in CInterface. The widget keeps the minimap alive while it exists; without a
// minimap it shows nothing and steers nothing.
#include "Interface/CFlatMapInterf.h"
#include "Interface/CInterface.h"
#include "IsoEngine/IsoEngine.h"
#include "KyBase/refcount_ptr.h"

#include <memory>

class CImage2Outline;
class CPalMapData;

class CPalMapInterf : public CInterface, public IIsoCBScroll {
public:
    // The dead zones are optional (null: absent).
    CPalMapInterf(CInterface* parent, const CKyRect* area, const CKyRect* deadZone1 = nullptr,
                  const CKyRect* deadZone2 = nullptr, const CKyRect* deadZone3 = nullptr);
    ~CPalMapInterf() override;

    // The flat map, then the frame clipped to the area.
    void Draw(IKyRenderer2* target) override;
    // While the widget drags with the hand (not inversed) the cursor is the top interface's.
    refcount_ptr<CImageLayer> GetCursorAt(const CKyPoint& pos) override;
    // Places the frame on the flat map's view point.
    void OnScroll(const CKyPoint& centreCell, CIsoEngine* engine) override;

    // The flat map element (null without a minimap) and the frame's top-left corner.
    CFlatMapInterf* GetFlatMapInterf() const { return m_flatMapInterf; }
    CKyPoint GetFramePosition() const { return m_framePosition; }

private:
    // Steers the iso view for the flat map element by the minimap's switches.
    class CNavigator : public IFlatMapNavigator {
    public:
        void CenterOn(const CKyPoint& cell) override;
        bool IsActive() override;
        bool IsInversed() override;
    };

    refcount_ptr<CPalMapData> m_palMap;
    CFlatMapInterf* m_flatMapInterf = nullptr;
    CNavigator m_navigator;
    std::unique_ptr<CImage2Outline> m_frame;
    CKyPoint m_frameSize;
    CKyPoint m_framePosition;
    bool m_inCursorQuery = false;
};
