#pragma once
// What the ambient sound manager asks of the sound system: the sample player's free slots, the
// volume and pan of a playing sample, and starting and stopping the store's sounds through one
// sample player. CAudioRegionSampleLayer is the real one over the process's sample player and a
// wave store's player; tests put a recording one in its place.
#include "KyBase/refcount_ptr.h"
#include "KySound/TSoundParams.h"

#include <cstdint>

class CSoundSystemSample;
class CWavStorePlayer;

class IAudioRegionSamples {
public:
    virtual ~IAudioRegionSamples() = default;
    // Whether a sound system with a sample player exists; without one nothing else is asked.
    virtual bool IsAvailable() const = 0;
    virtual int32_t CountFinished() = 0;
    virtual int32_t GetVolume(uint32_t handle) = 0;
    virtual bool SetVolume(uint32_t handle, int32_t volume) = 0;
    virtual bool SetPan(uint32_t handle, int32_t pan) = 0;
    // Starts a sound of the store by name; 0 when nothing started.
    virtual uint32_t Play(const char* name, const TSoundParams& params, int32_t loopCount) = 0;
    // Stops a sound this layer started and forgets it.
    virtual bool Stop(uint32_t handle) = 0;
};

class CAudioRegionSampleLayer : public IAudioRegionSamples {
public:
    // The player is not owned and must outlive the layer.
    CAudioRegionSampleLayer(const refcount_ptr<CSoundSystemSample>& samples, CWavStorePlayer* player);
    ~CAudioRegionSampleLayer() override;

    bool IsAvailable() const override;
    int32_t CountFinished() override;
    int32_t GetVolume(uint32_t handle) override;
    bool SetVolume(uint32_t handle, int32_t volume) override;
    bool SetPan(uint32_t handle, int32_t pan) override;
    uint32_t Play(const char* name, const TSoundParams& params, int32_t loopCount) override;
    bool Stop(uint32_t handle) override;

private:
    refcount_ptr<CSoundSystemSample> m_samples;
    CWavStorePlayer* m_player;
};
