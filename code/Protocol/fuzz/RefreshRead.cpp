// Offers arbitrary bytes as the body of a refresh (scenario id and objects, after a valid header),
// copied into a receive buffer of the largest message size, to a registry with a refresh entry. A
// refresh that reaches the handler must write again, and what it writes must read back and write
// the same bytes on the second cycle. Refused refreshes only log.
#include "KyFile/CLogFile.h"
#include "Network2/CNetMsgMap.h"
#include "Protocol/CRefreshInfo.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "TestSupport/KyProtocolSamples/ProtocolFuzzKit.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Counts the lines of refused refreshes, writing nothing.
class RefreshFuzzLog : public CLogFile {
public:
    RefreshFuzzLog() : CLogFile(nullptr) {}
    void Write(const char* line) override { lines += line != nullptr; }
    int64_t lines = 0;
};

void RefreshFuzzRead(CRefreshInfo& msg, const std::vector<uint8_t>& bytes) {
    CStreamBits stream(bytes.data(), int32_t(bytes.size()), false);
    if (!StreamNetMsg(msg, stream)) __builtin_trap();
}

struct RefreshFuzzReceiver {
    bool OnRefresh(const CRefreshInfo* msg, uint32_t) {
        if (!msg->GetMap()) __builtin_trap();
        CRefreshInfo copy;
        RefreshFuzzRead(copy, ProtocolFuzzFrame(const_cast<CRefreshInfo&>(*msg)));
        const std::vector<uint8_t> first = ProtocolFuzzFrame(copy);
        CRefreshInfo again;
        RefreshFuzzRead(again, first);
        CRefreshInfo last;
        RefreshFuzzRead(last, ProtocolFuzzFrame(again));
        if (ProtocolFuzzFrame(last) != first) __builtin_trap();
        return true;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static RefreshFuzzLog log;
    CRefreshInfo::SetErrorLog(&log);
    const uint8_t* buffer = ProtocolFuzzMessage(CRefreshInfo::kWireName, data, size);

    RefreshFuzzReceiver receiver;
    CNetMsgMapRegistry registry;
    CNetMsgMap map(&registry);
    map.AddEntry(NewNetMsgEntry(&receiver, &RefreshFuzzReceiver::OnRefresh));
    const int64_t before = log.lines;
    const int32_t handled = registry.Dispatch(buffer, 2, 1);
    // Every refresh is either delivered or refused with its line.
    if ((handled == 1) == (log.lines != before)) __builtin_trap();
    return 0;
}
