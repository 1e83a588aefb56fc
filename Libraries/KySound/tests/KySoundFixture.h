#pragma once
// Test helpers for the sound system: a UI manager over a fresh kernel, the sound system and the
// sample player on an output recorded by the disk audio driver, message pumping on the UI thread
// (the test's thread) and sound packs built in the real format.
#include "KyKernel/CKyModule.h"
#include "KyKernel/CKyUIControllerSimple.h"
#include "KyKernel/CKyUIKernelSimple.h"
#include "KyKernel/CUIManager.h"
#include "KySound/CSoundSystem.h"
#include "KySound/CSoundSystemSample.h"
#include "KySound/CSoundSystemStream.h"
#include "TestSupport/KySoundTestSupport/KySoundTestAudio.h"
#include "TestSupport/KyTestSupport.h"
#include "TestSupport/KyTestWait.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kysoundtest {

// One sound of a pack: its name as the index holds it and its bytes.
struct PackSound {
    std::string name;
    std::vector<uint8_t> bytes;
};

// Writes a ".wdb" pack: record 1 the wave index (tag "WDB", version 2, one 24-byte entry per sound),
// then one record per sound. False on a container failure.
bool BuildWavePack(const std::string& path, const std::vector<PackSound>& sounds);
// Writes a pack whose record 1 holds `index` as given, followed by the sounds' records (keys 2, 3 ...).
bool BuildRawPack(const std::string& path, const std::vector<uint8_t>& index,
                  const std::vector<std::vector<uint8_t>>& records);
// A wave index record for the names, naming keys 2, 3 ... in order.
std::vector<uint8_t> WaveIndex(const std::vector<std::string>& names, uint32_t version = 2);

// A UI manager, the sound system and the sample player, recording the output to a file.
class SoundSystemTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the sound system (with or without a digital output) and the sample player.
    void StartSound(bool noDigital = false);
    // Destroys the stream player, the sample player and the sound system (closing the output).
    void StopSound();
    // Stops the sound and reads what the output played.
    std::vector<int16_t> StopAndRead();
    // Dispatches the UI thread's messages until `done` holds; false when it never does.
    bool PumpUntil(const std::function<bool()>& done);
    // Dispatches the UI thread's messages until the output has mixed `ms` milliseconds after this
    // call, and then once more: whatever the output would have reported by then has been handled.
    bool PumpMixed(int ms);
    // Dispatches the messages waiting now.
    void Pump();
    // Waits, dispatching nothing, until the output has mixed `ms` milliseconds after this call.
    bool WaitMixed(int ms);
    // The sound system's output; null without one.
    ky::SoundDriver* Driver() const;
    std::string OutputPath() const { return dir / "output.raw"; }
    std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
        kytest::WriteBytes(dir / name, bytes);
        return dir / name;
    }

    kytest::TempDir dir;
    CKyModule module{"SoundTest"};
    CKyUIControllerSimple* controller = nullptr;
    CKyUIKernelSimple* kernel = nullptr;
    refcount_ptr<CSoundSystemSample> player;
};

// An end callback that records each play id it is called with and the thread it ran on.
struct EndRecorder {
    std::vector<uint32_t> ids;
    std::vector<std::thread::id> threads;
    KySampleEndCallback Callback() {
        return MakeFunctorFn<KySampleEndFunctor>([this](uint32_t id) {
            ids.push_back(id);
            threads.push_back(std::this_thread::get_id());
        });
    }
};

} // namespace kysoundtest
