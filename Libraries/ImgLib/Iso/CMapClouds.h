#pragma once
// The clouds drifting over the whole map view on two layers of their own, CLOUD_IMAGE and
// CLOUD_SHADOW, present while the clouds option is on. Each cloud keeps its anchor cell, so the
// clouds keep their drawing order, and moves by its offset every 66 milliseconds. UI thread only.
#include "Display2/IKyAnimation.h"
#include "ImgLib/Iso/MapCloudLayout.h"

#include <vector>

class IKyAnimator2;

class CMapClouds : public IKyAnimation {
public:
    // The clouds of the iso engine's map, registered with `animator` (the presentation manager's
    // when null; none without one, then only Update moves them).
    explicit CMapClouds(IKyAnimator2* animator = nullptr);
    ~CMapClouds() override;
    CMapClouds(const CMapClouds&) = delete;
    CMapClouds& operator=(const CMapClouds&) = delete;

    // Places every cloud with a picture drawn from the common pack's cloud pictures, and its shadow
    // when the pack has one of the same suffix; a cloud without a picture stays hidden.
    void Show();
    // Removes the pictures of both cloud layers.
    void Hide();
    // One drift step of every shown cloud.
    void Update() override;

    const std::vector<CloudRecord>& GetClouds() const { return m_clouds; }
    const CloudBand& GetBand() const { return m_band; }

private:
    IKyAnimator2* m_animator = nullptr;
    CloudBand m_band;
    std::vector<CloudRecord> m_clouds;
};
