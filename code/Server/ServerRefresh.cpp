#include "Server/ServerRefresh.h"

#include "KyBase/CKyStream.h"
#include "Network2/CNetMsg.h"
#include "Protocol/CRefreshInfo.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "ScenLib/ScenIdTypes.h"

#include <iterator>

namespace {

const int kRefreshCatchUpBatches[][5] = {
    {kIdTypeMap, -1, -1, -1, -1},
    {kIdTypePlayer, kIdTypeKnownSpells, kIdTypeFog, kIdTypePlayerBuildings, kIdTypeDiplomacy},
    {kIdTypePlan, -1, -1, -1, -1},
    {kIdTypeMapBlock, -1, -1, -1, -1},
    {kIdTypeStack, -1, -1, -1, -1},
    {kIdTypeUnit, -1, -1, -1, -1},
    {kIdTypeBag, kIdTypeItem, -1, -1, -1},
};

// The frame's size of a refresh of these objects; 0 when it does not frame (above the message size).
size_t RefreshFrameBytes(const CNorvastScenarioMap& map, const CNorvastID* ids, size_t count) {
    CRefreshInfo refresh(map.GetId());
    for (size_t i = 0; i < count; ++i)
        refresh.AddObject(map, ids[i]);
    CStreamBits stream;
    if (!FrameNetMsg(refresh, stream)) return 0;
    return size_t(stream.GetSize());
}

bool RefreshSendRange(const CNorvastScenarioMap& map, const CNorvastID* ids, size_t count,
                      const ServerRefreshSend& send) {
    CRefreshInfo refresh(map.GetId());
    for (size_t i = 0; i < count; ++i)
        refresh.AddObject(map, ids[i]);
    return send(refresh);
}

} // namespace

size_t ServerRefreshFrameSize(const CNorvastScenarioMap& map, const std::vector<CNorvastID>& ids) {
    return RefreshFrameBytes(map, ids.data(), ids.size());
}

bool SendRefreshSplit(const CNorvastScenarioMap& map, const std::vector<CNorvastID>& ids,
                      const ServerRefreshSend& send) {
    std::vector<CNorvastID> present;
    present.reserve(ids.size());
    for (const CNorvastID& id : ids)
        if (map.FindObject(id)) present.push_back(id);
    if (present.empty()) return RefreshSendRange(map, nullptr, 0, send);

    // Each object adds its own bytes to the frame of an empty refresh, so the chunks are cut where
    // the sum would pass the limit.
    const size_t empty = RefreshFrameBytes(map, nullptr, 0);
    size_t start = 0;
    size_t bytes = empty;
    for (size_t i = 0; i < present.size(); ++i) {
        const size_t one = RefreshFrameBytes(map, &present[i], 1);
        if (one == 0) return false;
        const size_t own = one - empty;
        if (bytes + own > kNetMsgMaxSize && i > start) {
            if (!RefreshSendRange(map, &present[start], i - start, send)) return false;
            start = i;
            bytes = empty;
        }
        bytes += own;
    }
    return RefreshSendRange(map, &present[start], present.size() - start, send);
}

bool SendRefreshSplit(const CNorvastScenarioMap& map, const KySet<CNorvastID>& ids,
                      const ServerRefreshSend& send) {
    std::vector<CNorvastID> list(ids.begin(), ids.end());
    return SendRefreshSplit(map, list, send);
}

bool SendScenarioCatchUp(const CNorvastScenarioMap& map, const ServerRefreshSend& send) {
    const size_t batchCount = std::size(kRefreshCatchUpBatches);
    std::vector<std::vector<CNorvastID>> batches(batchCount + 1);
    for (const CScenarioObjectTable::Node* node = map.GetTable().First(); node;
         node = map.GetTable().Next(node)) {
        const int type = node->id.GetType();
        size_t batch = batchCount;
        for (size_t b = 0; b < batchCount && batch == batchCount; ++b)
            for (int code : kRefreshCatchUpBatches[b])
                if (code == type) batch = b;
        batches[batch].push_back(node->id);
    }
    bool ok = true;
    for (size_t b = 0; b <= batchCount; ++b)
        if (!batches[b].empty() || b == batchCount) ok = SendRefreshSplit(map, batches[b], send) && ok;
    return ok;
}
