#pragma once
// What the refresh tests share: the sample world loaded once per suite with its sample scenario, a
// log that keeps its lines, and refreshes framed and read back.
#include "KyFile/CLogFile.h"
#include "Network2/CNetMsg.h"
#include "Protocol/CRefreshInfo.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"
#include "TestSupport/KyTestWorld/KyWorldSuite.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

// A log that keeps its lines in memory; any thread may write.
class RefreshTestLog : public CLogFile {
public:
    RefreshTestLog() : CLogFile(nullptr) {}
    void Write(const char* line) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.emplace_back(line ? line : "");
    }
    std::vector<std::string> Lines() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// The refresh log's line for the error text of a load ("a\nb" becomes "a; b").
inline std::string RefreshLogLine(const std::string& what, std::string errors) {
    for (size_t at = errors.find('\n'); at != std::string::npos; at = errors.find('\n', at))
        errors.replace(at, 1, "; ");
    return "CRefreshInfo: " + what + " '" + errors + "'";
}

// The refresh of every object of `map`, added in the map's order.
inline std::unique_ptr<CRefreshInfo> RefreshOfWholeMap(const CNorvastScenarioMap& map) {
    auto refresh = std::make_unique<CRefreshInfo>(map.GetId());
    const CScenarioObjectTable& table = map.GetTable();
    for (const CScenarioObjectTable::Node* node = table.First(); node; node = table.Next(node))
        EXPECT_TRUE(refresh->AddObject(map, node->id));
    return refresh;
}

inline std::vector<uint8_t> RefreshFrame(CNetMsg& msg) {
    CStreamBits stream;
    if (!FrameNetMsg(msg, stream)) return {};
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetSize());
}

// The frame's size field set to its length, as a sender that cut or changed a frame would set it.
inline void RefreshPatchSize(std::vector<uint8_t>& bytes) {
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = uint8_t(bytes.size() >> (8 * i));
}

class RefreshWorldSuite : public kytest::WorldSuite {
protected:
    static void SetUpTestSuite() {
        WorldSuite::SetUpTestSuite();
        if (WorldLoaded()) s_sample = s_world->SampleScenario().release();
    }
    static void TearDownTestSuite() {
        CRefreshInfo::SetErrorLog(nullptr);
        delete s_sample;
        s_sample = nullptr;
        WorldSuite::TearDownTestSuite();
    }
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(WorldSuite::SetUp());
        ASSERT_NE(s_sample, nullptr);
        CRefreshInfo::SetErrorLog(&m_log);
    }
    void TearDown() override { CRefreshInfo::SetErrorLog(nullptr); }

    static inline CNorvastScenarioMap* s_sample = nullptr;
    RefreshTestLog m_log;
};
