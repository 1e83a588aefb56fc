#pragma once
// The ambient sound manager: on every view change it picks the M regions nearest to the view's
// sound point (within 768), gives each a volume falling with its distance and a pan following its
// screen column, and starts, re-targets or fades out their looping sounds; the animator's
// 66-millisecond list then steps the fades until nothing is left to do. Suspensions nest: sounds
// play only while the count is 0 and the manager is enabled. UI thread only.
#include "Display2/IKyAnimation.h"
#include "KyBase/KyGeometry.h"
#include "KyBase/refcount_ptr.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class CKyPresentationManager;
class IAudioRegion;
class IAudioRegionSamples;

// The volume step per tick that covers `difference` in `period` milliseconds of 66-millisecond
// ticks: 0 for 0, at least 1 in size, else the quotient truncated toward zero.
int32_t FadeStep(int32_t difference, int32_t period);
// The target volume at a distance: 100 - (d * 100) / 769 (100 down to 1 over 0 to 768).
int32_t AudioRegionVolume(int32_t distance);
// The screen column of a cell on a map of side n: x - y + n - 1.
int32_t MapColumn(const CKyPoint& cell, int32_t n);
// 64 + ((column of the region - column of the view) * 63) / 12; beyond 0..127 for far regions.
int32_t AudioRegionPan(const CKyPoint& regionCell, const CKyPoint& viewCell, int32_t n);

struct AudioRegionEntry {
    int32_t id = 0;
    IAudioRegion* region = nullptr;
    uint32_t handle = 0; // 0 while waiting
    int32_t volume = 0;  // the target, 1 to 100
    int32_t step = 0;    // volume units per tick
    int32_t pan = 64;
};

class CAudioRegionMgr : public IKyAnimation {
public:
    static constexpr int32_t kMaxDistance = 768;
    static constexpr int32_t kFadePeriod = 1000;

    // The samples layer is not owned. Without a sound system the manager stays disabled whatever it
    // is told. Registers with the animator's 66-millisecond list.
    CAudioRegionMgr(IAudioRegionSamples* samples, int32_t maxSounds, int32_t mapSize, bool enabled);
    // Clears the regions and leaves the animator.
    ~CAudioRegionMgr() override;
    CAudioRegionMgr(const CAudioRegionMgr&) = delete;
    CAudioRegionMgr& operator=(const CAudioRegionMgr&) = delete;

    // Takes the region; answers its id.
    int32_t AddRegion(IAudioRegion* region);
    // Stops the sounds of the lists, empties them, and deletes every region. The next id stays.
    void ClearRegions();
    void SetMaxSounds(int32_t n) { m_maxSounds = n; }
    void SetEnabled(bool flag);
    void Suspend();
    void Resume();
    void OnViewChanged(const CKyPoint& cell, const CKyPoint& soundPoint);
    void UpdateSounds();
    void Update() override;

    bool IsEnabled() const { return m_enabled; }
    int32_t GetMaxSounds() const { return m_maxSounds; }
    int32_t GetSuspendCount() const { return m_suspended; }
    bool IsPending() const { return m_pending; }
    size_t GetRegionCount() const { return m_registry.size(); }
    const std::vector<AudioRegionEntry>& GetPlaying() const { return m_playing; }
    const std::vector<AudioRegionEntry>& GetFading() const { return m_fading; }
    const std::vector<AudioRegionEntry>& GetWaiting() const { return m_waiting; }

private:
    struct Candidate {
        int32_t id;
        IAudioRegion* region;
    };

    // Nearest first relative to the point, ties in their order.
    static void SortByOrder(std::vector<Candidate>& candidates, const CKyPoint& point);
    static void SortByOrder(std::vector<AudioRegionEntry>& entries, const CKyPoint& point);
    // Removes the region from the candidates; false when it was not one.
    static bool TakeCandidate(std::vector<Candidate>& candidates, int32_t id);
    // New target volume and pan for the last view.
    void Retarget(AudioRegionEntry& entry) const;
    // Target and pan as Retarget, and the step from the sample's current volume.
    void RetargetWithStep(AudioRegionEntry& entry);
    uint32_t StartSound(const AudioRegionEntry& entry);
    void StopEntries(std::vector<AudioRegionEntry>& entries);

    IAudioRegionSamples* m_samples;
    refcount_ptr<CKyPresentationManager> m_presentation;
    bool m_hasSamples = false;
    bool m_enabled = false;
    int32_t m_maxSounds = 0;
    int32_t m_mapSize = 0;
    int32_t m_nextId = 0;
    std::vector<std::pair<int32_t, std::unique_ptr<IAudioRegion>>> m_registry;
    std::vector<AudioRegionEntry> m_playing, m_fading, m_waiting;
    int32_t m_suspended = 0;
    CKyPoint m_lastCell{-1, -1};
    CKyPoint m_lastPoint{-1, -1};
    bool m_viewSeen = false;
    bool m_pending = false;
};
