#pragma once
// A started library with an open driver whose output is recorded to a file of a fresh folder.
#include "PlatformSound/KySoundDriver.h"
#include "PlatformSound/KySoundLibrary.h"
#include "TestSupport/KySoundTestSupport/KySoundTestAudio.h"
#include "TestSupport/KyTestSupport.h"
#include "TestSupport/KyTestWait.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kysoundtest {

class SoundOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        RecordOutputTo(OutputPath());
        ASSERT_TRUE(ky::SoundStartup());
        driver = ky::SoundDriver::Open(ky::SoundFormat{});
        ASSERT_NE(driver, nullptr);
    }
    void TearDown() override {
        ky::SoundDriver::Close(driver);
        driver = nullptr;
        ky::SoundShutdown();
    }
    std::string OutputPath() const { return dir / "output.raw"; }
    // Closes the driver (which flushes the file) and reads what it played.
    std::vector<int16_t> CloseAndRead() {
        ky::SoundDriver::Close(driver);
        driver = nullptr;
        return ReadOutput(OutputPath());
    }
    // Waits until the output has mixed `ms` milliseconds after this call (see WaitForMixing).
    bool WaitMixed(int ms) { return WaitForMixing(driver, Frames(ms)); }
    std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
        kytest::WriteBytes(dir / name, bytes);
        return dir / name;
    }

    kytest::TempDir dir;
    ky::SoundDriver* driver = nullptr;
};

} // namespace kysoundtest
