/*
 * Puts volume, pan and finished-sample queries to a shared sample system, while starting and
 * stopping go through the player. Without a sample system the queries answer 0 and the setters
 * false.
 */
#include "ImgLib/AudioRgn/AudioRegionSamples.h"

#include "KySound/CSoundSystemSample.h"
#include "KySound/CWavStorePlayer.h"

CAudioRegionSampleLayer::CAudioRegionSampleLayer(const refcount_ptr<CSoundSystemSample>& samples,
                                                 CWavStorePlayer* player)
    : m_samples(samples), m_player(player) {}

CAudioRegionSampleLayer::~CAudioRegionSampleLayer() = default;

bool CAudioRegionSampleLayer::IsAvailable() const {
    return static_cast<bool>(m_samples);
}

int32_t CAudioRegionSampleLayer::CountFinished() {
    return m_samples ? m_samples->CountFinished() : 0;
}

int32_t CAudioRegionSampleLayer::GetVolume(uint32_t handle) {
    return m_samples ? m_samples->GetVolume(handle) : 0;
}

bool CAudioRegionSampleLayer::SetVolume(uint32_t handle, int32_t volume) {
    return m_samples && m_samples->SetVolume(handle, volume);
}

bool CAudioRegionSampleLayer::SetPan(uint32_t handle, int32_t pan) {
    return m_samples && m_samples->SetPan(handle, pan);
}

uint32_t CAudioRegionSampleLayer::Play(const char* name, const TSoundParams& params, int32_t loopCount) {
    // The end callback is default-constructed, so the caller supplies none and can learn of
    // finished samples through CountFinished. Without a sample system the player is not called and
    // the handle is 0.
    return m_samples ? SamplePlayerPlay(m_player, name, params, loopCount, KySampleEndCallback()) : 0;
}

bool CAudioRegionSampleLayer::Stop(uint32_t handle) {
    return SamplePlayerStop(m_player, handle);
}
