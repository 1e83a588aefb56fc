#pragma once
// What events change on the map itself: the mountains of a square are levelled to neutral plain,
// and a landmark is erased.
#include "Server/IEventEffect.h"

#include "GlobalData/CNorvastID.h"
#include "KyBase/KyGeometry.h"

class CEffectMountain : public CEventEffectBase {
public:
    // The far corner of the rectangle is excluded.
    explicit CEffectMountain(const CKyRect& rect) : m_rect(rect) {}
    // A square without mountain ground changes nothing and sends nothing.
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;
    const CKyRect& GetRect() const { return m_rect; }

private:
    CKyRect m_rect;
};

class CEffectRmvLMark : public CEventEffectBase {
public:
    explicit CEffectRmvLMark(const CNorvastID& landmark) : m_landmark(landmark) {}
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;
    const CNorvastID& GetLandmark() const { return m_landmark; }

private:
    CNorvastID m_landmark;
};
