#include "KySound/tests/KySoundFixture.h"

#include "KyPack/CKyDb.h"
#include "PlatformWindow/KyWindow.h"

#include <chrono>
#include <cstring>

namespace kysoundtest {

std::vector<uint8_t> WaveIndex(const std::vector<std::string>& names, uint32_t version) {
    std::vector<uint8_t> b = {'W', 'D', 'B', 0};
    PutLe32(b, version);
    uint32_t key = 2;
    for (const std::string& name : names) {
        PutLe32(b, key++);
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
    player.reset();
    CSoundSystemStream::Destroy();
    CSoundSystemSample::Destroy();
    CSoundSystem::Release();
}

std::vector<int16_t> SoundSystemTest::StopAndRead() {
    StopSound();
    return ReadOutput(OutputPath());
}

bool SoundSystemTest::PumpUntil(const std::function<bool()>& done, int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        ky::Msg m;
        while (ky::PeekMessage(&m, true))
            ky::DispatchMessage(m);
        if (done()) return true;
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void SoundSystemTest::PumpFor(int ms) {
    PumpUntil([] { return false; }, ms);
}

} // namespace kysoundtest
