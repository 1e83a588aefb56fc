/*
 * Packs scenario objects into refresh messages that fit the network limit and hands each one to
 * the caller's send function. A list is first reduced to the objects the map holds, then tried
 * whole and halved until each part fits. The catch-up for an entering player sorts the map's
 * object table into batches by type and sends each batch down the same path.
 */
#include "Server/ServerRefresh.h"

#include "KyBase/CKyStream.h"
#include "Network2/CNetMsg.h"
#include "Protocol/CRefreshInfo.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "ScenLib/ScenIdTypes.h"

#include <iterator>

namespace {

// The order of the rows is the order of sending, and -1 fills unused places. A type listed in no
// row falls into an extra batch after these.
const int kRefreshCatchUpBatches[][5] = {
    {kIdTypeMap, -1, -1, -1, -1},
    {kIdTypePlayer, kIdTypeKnownSpells, kIdTypeFog, kIdTypePlayerBuildings, kIdTypeDiplomacy},
    {kIdTypePlan, -1, -1, -1, -1},
    {kIdTypeMapBlock, -1, -1, -1, -1},
    {kIdTypeStack, -1, -1, -1, -1},
    {kIdTypeUnit, -1, -1, -1, -1},
    {kIdTypeBag, kIdTypeItem, -1, -1, -1},
};

// The bytes the refresh takes framed, whatever the message size allows.
size_t RefreshStreamedBytes(CRefreshInfo& refresh) {
    // Measures by streaming into a scratch buffer that is then dropped; 0 stands for a failed
    // stream, which the caller treats as an error.
    CStreamBits stream;
    if (!refresh.Stream(stream)) return 0;
    return size_t(stream.GetSize());
}

// Sends the objects as one refresh when it fits the message size, else the two halves of the run,
// each the same way, so that the order stays the one given.
bool RefreshSendRange(const CNorvastScenarioMap& map, const CNorvastID* ids, size_t count,
                      const ServerRefreshSend& send) {
    CRefreshInfo refresh(map.GetId());
    for (size_t i = 0; i < count; ++i)
        refresh.AddObject(map, ids[i]);
    const size_t bytes = RefreshStreamedBytes(refresh);
    if (bytes == 0) return false;
    if (bytes <= kNetMsgMaxSize) return send(refresh);
    // One object alone above the message size cannot go.
    if (count <= 1) return false;
    const size_t half = count / 2;
    // Five objects that are too large together become runs of 2 and 3, the 2 going first. The &&
    // stops at the first failure, but parts sent before it stay sent.
    return RefreshSendRange(map, ids, half, send) && RefreshSendRange(map, ids + half, count - half, send);
}

} // namespace

// Puts the ids in as given, without the filtering SendRefreshSplit does.
size_t ServerRefreshFrameSize(const CNorvastScenarioMap& map, const std::vector<CNorvastID>& ids) {
    CRefreshInfo refresh(map.GetId());
    for (const CNorvastID& id : ids)
        refresh.AddObject(map, id);
    CStreamBits stream;
    return FrameNetMsg(refresh, stream) ? size_t(stream.GetSize()) : 0;
}

bool SendRefreshSplit(const CNorvastScenarioMap& map, const std::vector<CNorvastID>& ids,
                      const ServerRefreshSend& send) {
    std::vector<CNorvastID> present;
    present.reserve(ids.size());
    // Ids the map does not hold are dropped, not treated as errors. If none remain, the empty run
    // still goes out as one empty refresh.
    for (const CNorvastID& id : ids)
        if (map.FindObject(id)) present.push_back(id);
    return RefreshSendRange(map, present.data(), present.size(), send);
}

bool SendRefreshSplit(const CNorvastScenarioMap& map, const KySet<CNorvastID>& ids,
                      const ServerRefreshSend& send) {
    // The iteration order of the set becomes the sending order.
    std::vector<CNorvastID> list(ids.begin(), ids.end());
    return SendRefreshSplit(map, list, send);
}

bool SendScenarioCatchUp(const CNorvastScenarioMap& map, const ServerRefreshSend& send) {
    const size_t batchCount = std::size(kRefreshCatchUpBatches);
    std::vector<std::vector<CNorvastID>> batches(batchCount + 1);
    for (const CScenarioObjectTable::Node* node = map.GetTable().First(); node;
         node = map.GetTable().Next(node)) {
        const int type = node->id.GetType();
        // batchCount serves both as "no row found yet" and as the index of the extra batch, so an
        // unmatched type needs no special case.
        size_t batch = batchCount;
        for (size_t b = 0; b < batchCount && batch == batchCount; ++b)
            for (int code : kRefreshCatchUpBatches[b])
                if (code == type) batch = b;
        batches[batch].push_back(node->id);
    }
    bool ok = true;
    // The send stands left of the &&, so a failed batch does not keep later batches from being
    // tried; ok only remembers that one failed.
    for (size_t b = 0; b <= batchCount; ++b)
        if (!batches[b].empty() || b == batchCount) ok = SendRefreshSplit(map, batches[b], send) && ok;
    return ok;
}
