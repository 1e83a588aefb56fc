// Framing a battle start command and a 200-point stack move request, and dispatching both frames
// through a registry of every protocol class, against copying the same bytes. The last line gives
// the ratio.
#include "Network2/CNetMsgMap.h"
#include "Protocol/CmdBattleMsgs.h"
#include "Protocol/ProtocolMessages.h"
#include "Protocol/RequestMsgs.h"
#include "TestSupport/KyBenchRatio.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct FrameBenchMessages {
    CCmdBattleStartMsg start;
    CStackMoveMsg move;
    size_t bytes = 0;

    FrameBenchMessages() {
        start.battlefieldKind = 1;
        move.stack = CNorvastID::FromString("S001KC0001");
        move.start = CKyPoint(4, 40);
        // Cells wrap within x 5 to 44 and y 11 to 40: the first point is (5, 40) at cost 1, the
        // last (44, 21) at cost 200. The jumps do not matter, as nothing here walks the route.
        for (int i = 0; i < 200; ++i)
            move.route.push_back(CRoutePoint{CKyPoint(5 + i % 40, 40 - i % 30), i + 1});
    }
};

// Built on the first call and then shared, so both benchmarks frame the same two messages.
FrameBenchMessages& FrameBench() {
    static FrameBenchMessages messages;
    return messages;
}

void BM_FrameAndDispatch(benchmark::State& state) {
    FrameBenchMessages& m = FrameBench();
    CNetMsgMapRegistry registry;
    CNetMsgMap map(&registry);
    int delivered = 0;
    // Registration stays outside the timed loop. The handler only counts, so the time measured is
    // that of framing, lookup and reading.
    RegisterProtocolMessages(map, [&delivered](const CNetMsg&, uint32_t, uint32_t) {
        ++delivered;
        return true;
    });
    for (auto _ : state) {
        // The casts give both list elements one type, without which the list could not be deduced.
        for (CNetMsg* msg : {static_cast<CNetMsg*>(&m.start), static_cast<CNetMsg*>(&m.move)}) {
            CStreamBits stream;
            if (!FrameNetMsg(*msg, stream)) std::abort();
            registry.Dispatch(stream.GetData(), 2, 1);
        }
    }
    // Two messages per iteration, so 1000 iterations must deliver 2000. A refused frame would cut
    // the work short and falsify the time.
    if (delivered != 2 * static_cast<int>(state.iterations())) std::abort();
}

// Frames both messages once up front, so that only the two copies are timed.
void BM_CopyBytes(benchmark::State& state) {
    FrameBenchMessages& m = FrameBench();
    std::vector<std::vector<uint8_t>> frames;
    for (CNetMsg* msg : {static_cast<CNetMsg*>(&m.start), static_cast<CNetMsg*>(&m.move)}) {
        CStreamBits stream;
        if (!FrameNetMsg(*msg, stream)) std::abort();
        frames.emplace_back(stream.GetData(), stream.GetData() + stream.GetSize());
    }
    std::vector<uint8_t> target(frames[0].size() + frames[1].size());
    for (auto _ : state) {
        std::memcpy(target.data(), frames[0].data(), frames[0].size());
        std::memcpy(target.data() + frames[0].size(), frames[1].data(), frames[1].size());
        // Keeps the compiler from dropping copies whose result is never read.
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("BM_FrameAndDispatch", BM_FrameAndDispatch);
    benchmark::RegisterBenchmark("BM_CopyBytes", BM_CopyBytes);
    // The copy is named as the baseline for the framing benchmark.
    return kytest::RunRatioBenchmarks(argc, argv, [] { FrameBench(); }, "BM_CopyBytes",
                                      {"BM_FrameAndDispatch"});
}
