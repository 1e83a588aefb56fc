/*
 * Builds wave packs on disk and runs the sound system for tests. The index refers to sounds by key
 * and is made before the pack exists, so both builders count from 2 and must agree. The fixture
 * brings up the window kernel and UI manager first, the sound system and player on request, and
 * takes the sound side down before the UI manager. Recorded output is read back only after the
 * sound system is released.
 */
#include "KySound/tests/KySoundFixture.h"

#include "KyPack/CKyDb.h"
#include "PlatformSound/KySoundDriver.h"
#include "PlatformWindow/KyWindow.h"

#include <cstring>

namespace kysoundtest {

std::vector<uint8_t> WaveIndex(const std::vector<std::string>& names, uint32_t version) {
    std::vector<uint8_t> b = {'W', 'D', 'B', 0};
    PutLe32(b, version);
    uint32_t key = 2;
    // Each entry is a 4-byte key and a 20-byte name, so two names give 8 + 2 * 24 = 56 bytes.
    for (const std::string& name : names) {
        PutLe32(b, key++);
        // Zero-filled to pad short names; a name of 20 bytes or more fills the field and leaves no
        // ending zero.
        uint8_t field[20] = {};
        std::memcpy(field, name.data(), std::min<size_t>(name.size(), 20));
        b.insert(b.end(), field, field + 20);
    }
    return b;
}

bool BuildRawPack(const std::string& path, const std::vector<uint8_t>& index,
                  const std::vector<std::vector<uint8_t>>& records) {
    if (!CKyDb::Create(path.c_str())) return false;
    CKyDb db;
    if (!db.Open(path.c_str())) return false;
    // Record 1 is the index; its bytes go in last, once the sounds have their keys.
    const uint8_t placeholder = 0;
    if (db.Add(&placeholder, 1) != 1) return false;
    uint32_t expected = 2;
    for (const auto& r : records)
        if (db.Add(r.data(), uint32_t(r.size())) != expected++) return false;
    return db.Rewrite(1, index.data(), uint32_t(index.size()));
}

bool BuildWavePack(const std::string& path, const std::vector<PackSound>& sounds) {
    std::vector<std::string> names;
    std::vector<std::vector<uint8_t>> records;
    for (const PackSound& s : sounds) {
        names.push_back(s.name);
        records.push_back(s.bytes);
    }
    return BuildRawPack(path, WaveIndex(names), records);
}

void SoundSystemTest::SetUp() {
    RecordOutputTo(OutputPath());
    controller = new CKyUIControllerSimple;
    kernel = new CKyUIKernelSimple("Sound test", &module, 103, KY_IDC_ARROW);
    ASSERT_NE(kernel->GetWindow(), nullptr);
    ASSERT_TRUE(CUIManager::Create(controller, kernel));
    ky::Msg m;
    // Discards start-up messages without dispatching them, so a test begins with an empty queue.
    while (ky::PeekMessage(&m, true)) {
    }
}

void SoundSystemTest::TearDown() {
    StopSound();
    CUIManager::Shutdown();
    ky::Msg m;
    while (ky::PeekMessage(&m, true)) {
    }
}

void SoundSystemTest::StartSound(bool noDigital) {
    ASSERT_TRUE(CSoundSystem::Create(CUIManager::GetRef(), noDigital));
    ASSERT_TRUE(CSoundSystemSample::Create());
    player = CSoundSystemSample::GetRef();
    ASSERT_TRUE(player);
}

void SoundSystemTest::StopSound() {
    // The fixture's own reference goes before the player is destroyed. TearDown runs this again
    // after StopAndRead, so a repeated call must be harmless.
    player.reset();
    CSoundSystemStream::Destroy();
    CSoundSystemSample::Destroy();
    CSoundSystem::Release();
}

std::vector<int16_t> SoundSystemTest::StopAndRead() {
    StopSound();
    return ReadOutput(OutputPath());
}

void SoundSystemTest::Pump() {
    ky::Msg m;
    while (ky::PeekMessage(&m, true))
        ky::DispatchMessage(m);
}

bool SoundSystemTest::PumpUntil(const std::function<bool()>& done) {
    return kytest::WaitUntil([&] {
        // Pumping comes before the check, so `done` sees the effects of messages already waiting.
        Pump();
        return done();
    });
}

ky::SoundDriver* SoundSystemTest::Driver() const {
    // This reference ends with the call, so the returned pointer does not keep the sound system
    // alive.
    refcount_ptr<CSoundSystem> system = CSoundSystem::GetRef();
    return system ? system->GetDriver() : nullptr;
}

bool SoundSystemTest::PumpMixed(int ms) {
    const bool mixed = WaitForMixing(Driver(), Frames(ms), [&] { Pump(); });
    Pump();
    return mixed;
}

bool SoundSystemTest::WaitMixed(int ms) {
    return WaitForMixing(Driver(), Frames(ms));
}

} // namespace kysoundtest
