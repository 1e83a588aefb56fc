/*
 * Plans which regions sound and moves their volumes in steps. Each planned region stands in one of
 * three lists: playing, fading out, or waiting for a free sample slot. OnViewChanged matches the
 * nearest regions against these lists, starts what is new and calls UpdateSounds for the first
 * step. UpdateSounds sets m_pending while work remains, and Update, called by the animator,
 * repeats it until the flag falls. Entries hold raw pointers into the registry, so the lists must
 * be emptied before regions are deleted.
 */
#include "ImgLib/AudioRgn/CAudioRegionMgr.h"

#include "Display2/CKyPresentationManager.h"
#include "ImgLib/AudioRgn/AudioRegionSamples.h"
#include "ImgLib/AudioRgn/AudioRgn.h"

#include <algorithm>

namespace {

// The sample layer refuses pans outside 0..127; a far region keeps the pan of its side instead of
// a stale or centred one.
int32_t AudioRegionPassedPan(int32_t pan) {
    // The lower bound is 1 because AudioRegionPan is symmetric about 64: 12 columns left give 1
    // and 12 columns right give 127.
    return std::clamp(pan, 1, 127);
}

} // namespace

int32_t FadeStep(int32_t difference, int32_t period) {
    if (difference == 0) return 0;
    const int32_t ticks = std::max(period / 66, 1);
    const double q = double(difference) / double(ticks);
    // Truncation would turn a small difference into a step of 0 and the fade would never move.
    // With 1000 ms there are 15 ticks: a difference of 100 gives 6, and 5 gives 1.
    if (q > -1.0 && q < 1.0) return difference > 0 ? 1 : -1;
    return static_cast<int32_t>(q);
}

int32_t AudioRegionVolume(int32_t distance) {
    // Distance 384 gives 100 - 49 = 51. At the limit of 768 the result is still 1, so a region in
    // range never has a silent target.
    return 100 - (distance * 100) / 769;
}

int32_t MapColumn(const CKyPoint& cell, int32_t n) {
    return cell.x - cell.y + n - 1;
}

int32_t AudioRegionPan(const CKyPoint& regionCell, const CKyPoint& viewCell, int32_t n) {
    // The map side cancels out in the subtraction. Thirteen columns to the right give 64 + 68 =
    // 132, which is clamped only when passed to the sample.
    return 64 + ((MapColumn(regionCell, n) - MapColumn(viewCell, n)) * 63) / 12;
}

CAudioRegionMgr::CAudioRegionMgr(IAudioRegionSamples* samples, int32_t maxSounds, int32_t mapSize,
                                 bool enabled)
    : m_samples(samples), m_presentation(GetPresentationManager()), m_maxSounds(maxSounds),
      m_mapSize(mapSize) {
    m_hasSamples = m_samples && m_samples->IsAvailable();
    m_enabled = enabled && m_hasSamples;
    // A manager created disabled starts with one suspension, which the first SetEnabled(true)
    // takes back through Resume.
    m_suspended = enabled ? 0 : 1;
    if (m_presentation)
        if (IKyAnimator2* animator = m_presentation->GetAnimator()) animator->AddAnimation(this);
}

CAudioRegionMgr::~CAudioRegionMgr() {
    ClearRegions();
    if (m_presentation)
        if (IKyAnimator2* animator = m_presentation->GetAnimator()) animator->RemoveAnimation(this);
}

int32_t CAudioRegionMgr::AddRegion(IAudioRegion* region) {
    const int32_t id = m_nextId++;
    m_registry.emplace_back(id, std::unique_ptr<IAudioRegion>(region));
    return id;
}

void CAudioRegionMgr::StopEntries(std::vector<AudioRegionEntry>& entries) {
    for (const AudioRegionEntry& e : entries)
        m_samples->Stop(e.handle);
    entries.clear();
}

void CAudioRegionMgr::ClearRegions() {
    // The lists point at the regions: their sounds end with them.
    StopEntries(m_playing);
    StopEntries(m_fading);
    m_waiting.clear();
    m_pending = false;
    m_registry.clear();
}

void CAudioRegionMgr::SetEnabled(bool flag) {
    // The flag and the suspension count move together, so disabling twice needs two enabling calls
    // before sounds return.
    m_enabled = flag && m_hasSamples;
    if (flag)
        Resume();
    else
        Suspend();
}

void CAudioRegionMgr::Suspend() {
    m_pending = false;
    ++m_suspended;
    StopEntries(m_playing);
    StopEntries(m_fading);
    m_waiting.clear();
}

void CAudioRegionMgr::Resume() {
    // A resumption without its suspension (enabling what is enabled) leaves the count at 0.
    if (m_suspended > 0) --m_suspended;
    m_pending = false;
    // The view is planned again from the stored position, since Suspend emptied the lists. While
    // other suspensions remain, OnViewChanged returns early.
    if (m_viewSeen) OnViewChanged(m_lastCell, m_lastPoint);
}

void CAudioRegionMgr::SortByOrder(std::vector<Candidate>& candidates, const CKyPoint& point) {
    // Lower priority numbers come first, then shorter distances. The stable sort keeps ties in
    // registry order, so equal regions do not swap places between views.
    std::stable_sort(candidates.begin(), candidates.end(), [&](const Candidate& a, const Candidate& b) {
        const int32_t pa = a.region->GetPriority(), pb = b.region->GetPriority();
        if (pa != pb) return pa < pb;
        return a.region->GetDistance(point) < b.region->GetDistance(point);
    });
}

void CAudioRegionMgr::SortByOrder(std::vector<AudioRegionEntry>& entries, const CKyPoint& point) {
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const AudioRegionEntry& a, const AudioRegionEntry& b) {
                         const int32_t pa = a.region->GetPriority(), pb = b.region->GetPriority();
                         if (pa != pb) return pa < pb;
                         return a.region->GetDistance(point) < b.region->GetDistance(point);
                     });
}

bool CAudioRegionMgr::TakeCandidate(std::vector<Candidate>& candidates, int32_t id) {
    const auto it =
        std::find_if(candidates.begin(), candidates.end(), [id](const Candidate& c) { return c.id == id; });
    if (it == candidates.end()) return false;
    candidates.erase(it);
    return true;
}

void CAudioRegionMgr::Retarget(AudioRegionEntry& entry) const {
    entry.volume = AudioRegionVolume(entry.region->GetDistance(m_lastPoint));
    entry.pan = AudioRegionPan(entry.region->GetCentreCell(), m_lastCell, m_mapSize);
}

void CAudioRegionMgr::RetargetWithStep(AudioRegionEntry& entry) {
    Retarget(entry);
    const int32_t current = m_samples->GetVolume(entry.handle);
    entry.step = current == entry.volume ? 0 : FadeStep(entry.volume - current, kFadePeriod);
}

uint32_t CAudioRegionMgr::StartSound(const AudioRegionEntry& entry) {
    TSoundParams params;
    // A new sound starts at one fade step, not at its target: for target 51 the step is 3, and
    // UpdateSounds raises it from there.
    params.SetVolume(entry.step);
    params.SetPan(AudioRegionPassedPan(entry.pan));
    return m_samples->Play(entry.region->GetSoundName(), params, 0);
}

void CAudioRegionMgr::OnViewChanged(const CKyPoint& cell, const CKyPoint& soundPoint) {
    // The view is stored even while suspended, so that Resume plans for where the view is now.
    m_lastCell = cell;
    m_lastPoint = soundPoint;
    m_viewSeen = true;
    if (m_suspended > 0 || !m_enabled) {
        m_pending = false;
        return;
    }

    std::vector<Candidate> candidates;
    for (const auto& [id, region] : m_registry)
        if (region->GetDistance(soundPoint) <= kMaxDistance) candidates.push_back({id, region.get()});
    SortByOrder(candidates, soundPoint);
    if (candidates.size() > size_t(std::max(m_maxSounds, 0)))
        candidates.resize(size_t(std::max(m_maxSounds, 0)));

    std::vector<AudioRegionEntry> kept;
    // Each list takes its regions out of the candidates, so a region cannot be started twice; what
    // is left at the end is new. Waiting entries that are no longer chosen are simply dropped, as
    // they have no sound to stop.
    for (AudioRegionEntry& e : m_waiting)
        if (TakeCandidate(candidates, e.id)) {
            Retarget(e);
            kept.push_back(e);
        }
    m_waiting.swap(kept);

    kept.clear();
    for (AudioRegionEntry& e : m_playing) {
        if (TakeCandidate(candidates, e.id)) {
            RetargetWithStep(e);
            kept.push_back(e);
        } else {
            // The zero marks an entry whose fade-out step is not yet computed; the loop over
            // m_fading fills it in.
            e.step = 0;
            m_fading.push_back(e);
        }
    }
    m_playing.swap(kept);

    kept.clear();
    // The entries that just left the playing list are at the end and get their step here.
    for (AudioRegionEntry& e : m_fading) {
        // A region that comes back into range during its fade-out keeps its running sample and
        // turns toward the new target.
        if (TakeCandidate(candidates, e.id)) {
            RetargetWithStep(e);
            m_playing.push_back(e);
        } else {
            // Older fades keep their step, so continued scrolling does not slow them down. From
            // volume 100 the step is -6.
            if (e.step == 0) e.step = -FadeStep(m_samples->GetVolume(e.handle), kFadePeriod);
            kept.push_back(e);
        }
    }
    m_fading.swap(kept);

    for (const Candidate& c : candidates) {
        AudioRegionEntry e;
        e.id = c.id;
        e.region = c.region;
        Retarget(e);
        e.step = FadeStep(e.volume, kFadePeriod);
        if (m_samples->CountFinished() < 1) {
            m_waiting.push_back(e);
            continue;
        }
        e.handle = StartSound(e);
        // A sound that does not start is tried again at the next view change.
        if (e.handle != 0) m_playing.push_back(e);
    }
    UpdateSounds();
}

void CAudioRegionMgr::UpdateSounds() {
    if (m_suspended > 0 || !m_enabled || !m_viewSeen) {
        m_pending = false;
        return;
    }
    bool changed = false;

    std::vector<AudioRegionEntry> kept;
    for (AudioRegionEntry& e : m_fading) {
        const int32_t v = m_samples->GetVolume(e.handle) + e.step;
        if (v > 0) {
            m_samples->SetVolume(e.handle, v);
            m_samples->SetPan(e.handle, AudioRegionPassedPan(e.pan));
            kept.push_back(e);
            changed = true;
        } else {
            // Through the player, which then forgets the handle.
            m_samples->Stop(e.handle);
        }
    }
    m_fading.swap(kept);

    for (AudioRegionEntry& e : m_playing) {
        const int32_t current = m_samples->GetVolume(e.handle);
        if (current != e.volume) {
            int32_t v = current + e.step;
            // Stops at the target instead of passing it: from 94 with step 6 toward 97, the sum
            // 100 becomes 97.
            if ((e.step < 0 && v < e.volume) || (e.step > 0 && v > e.volume)) {
                v = e.volume;
                e.step = 0;
            }
            m_samples->SetVolume(e.handle, v);
            if (v != e.volume) changed = true;
        }
        m_samples->SetPan(e.handle, AudioRegionPassedPan(e.pan));
    }

    int32_t free = m_samples->CountFinished();
    // Fades stopped above may have freed slots, so the count is taken after them, and the nearest
    // waiting regions get the slots first.
    if (!m_waiting.empty() && free > 0 && m_playing.size() < size_t(std::max(m_maxSounds, 0))) {
        SortByOrder(m_waiting, m_lastPoint);
        kept.clear();
        for (AudioRegionEntry& e : m_waiting) {
            if (free > 0) {
                e.handle = StartSound(e);
                if (e.handle != 0) {
                    m_playing.push_back(e);
                    --free;
                    changed = true;
                    continue;
                }
            }
            // Entries without a slot, or whose sound did not start, stay in the waiting list.
            kept.push_back(e);
        }
        m_waiting.swap(kept);
    }
    m_pending = changed;
}

void CAudioRegionMgr::Update() {
    if (m_pending) UpdateSounds();
}
