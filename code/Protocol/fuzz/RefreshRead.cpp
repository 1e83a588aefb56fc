// Offers arbitrary bytes as the body of a refresh (scenario id and objects, after a valid header),
// copied into a receive buffer of the largest message size, to a registry with a refresh entry. A
// refresh that reaches the handler must write again, and what it writes must read back and write
// the same bytes on the second cycle. Refused refreshes only log.
#include "KyFile/CLogFile.h"
#include "Network2/CNetMsgMap.h"
#include "Protocol/CRefreshInfo.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

uint8_t g_refreshFuzzBuffer[kNetMsgMaxSize];

// Counts the lines of refused refreshes, writing nothing.
class RefreshFuzzLog : public CLogFile {
public:
    RefreshFuzzLog() : CLogFile(nullptr) {}
    void Write(const char* line) override { lines += line != nullptr; }
    int64_t lines = 0;
};

std::vector<uint8_t> RefreshFuzzFrame(CRefreshInfo& msg) {
    CStreamBits stream;
    if (!FrameNetMsg(msg, stream)) __builtin_trap();
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetSize());
}

void RefreshFuzzRead(CRefreshInfo& msg, const std::vector<uint8_t>& bytes) {
    CStreamBits stream(bytes.data(), int32_t(bytes.size()), false);
    if (!StreamNetMsg(msg, stream)) __builtin_trap();
}

struct RefreshFuzzReceiver {
    bool OnRefresh(const CRefreshInfo* msg, uint32_t) {
        if (!msg->GetMap()) __builtin_trap();
        CRefreshInfo copy;
        RefreshFuzzRead(copy, RefreshFuzzFrame(const_cast<CRefreshInfo&>(*msg)));
        const std::vector<uint8_t> first = RefreshFuzzFrame(copy);
        CRefreshInfo again;
        RefreshFuzzRead(again, first);
        CRefreshInfo last;
        RefreshFuzzRead(last, RefreshFuzzFrame(again));
        if (RefreshFuzzFrame(last) != first) __builtin_trap();
        return true;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static RefreshFuzzLog log;
    CRefreshInfo::SetErrorLog(&log);
    const size_t body = size < kNetMsgMaxSize - kNetMsgHeaderSize ? size : kNetMsgMaxSize - kNetMsgHeaderSize;
    std::memset(g_refreshFuzzBuffer, 0, kNetMsgHeaderSize);
    const uint32_t total = uint32_t(kNetMsgHeaderSize + body);
    const uint8_t head[8] = {0xFF, 0xFF, 0, 0, uint8_t(total), uint8_t(total >> 8), uint8_t(total >> 16), 0};
    std::memcpy(g_refreshFuzzBuffer, head, sizeof head);
    std::memcpy(g_refreshFuzzBuffer + kNetMsgNameOffset, CRefreshInfo::kWireName,
                std::strlen(CRefreshInfo::kWireName));
    if (body) std::memcpy(g_refreshFuzzBuffer + kNetMsgHeaderSize, data, body);

    RefreshFuzzReceiver receiver;
    CNetMsgMapRegistry registry;
    CNetMsgMap map(&registry);
    map.AddEntry(NewNetMsgEntry(&receiver, &RefreshFuzzReceiver::OnRefresh));
    const int64_t before = log.lines;
    const int32_t handled = registry.Dispatch(g_refreshFuzzBuffer, 2, 1);
    // Every refresh is either delivered or refused with its line.
    if ((handled == 1) == (log.lines != before)) __builtin_trap();
    return 0;
}
