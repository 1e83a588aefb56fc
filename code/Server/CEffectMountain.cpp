/*
 * Levels the mountains inside a rectangle and erases landmarks. The mountain effect scans the
 * rectangle for mountain ground, turns those cells to neutral plain, destroys the mountain pieces
 * that overlap it, and sends the changed cells. The landmark effect erases one landmark and names
 * it in its message.
 */
#include "Server/CEffectMountain.h"

#include "GlobalData/LEnumerations.h"
#include "KyBase/KyVector.h"
#include "Protocol/CmdMapMsgs.h"
#include "ScenLib/BagVisitors.h"
#include "ScenLib/CNorLandmark.h"
#include "ScenLib/CNorMountains.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/MapCellSet.h"
#include "ScenLib/MapVisitors.h"
#include "ScenLib/MountainVisitors.h"
#include "Server/INorMsgSender.h"

bool CEffectMountain::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList&) {
    const CNorvastMap* grid = GetNorvastMap(&map);
    if (!grid) return true;
    KyVector<CKyPoint> cells;
    for (int32_t x = m_rect.x1; x < m_rect.x2; ++x)
        for (int32_t y = m_rect.y1; y < m_rect.y2; ++y) {
            LGroundCategory ground;
            if (grid->GetGround(ground, CKyPoint(x, y), &map) && ground == LGroundCategory::L_MOUNTAIN)
                cells.push_back(CKyPoint(x, y));
        }
    if (cells.empty()) return true;
    MapPointSet changed;
    VisitorMapGround(LGroundCategory::L_PLAIN, cells, &changed, &map, kVisitorApply);
    VisitorMapTerrain(LTerrainCategory::L_NE, cells, &changed, &map, kVisitorApply);
    // Pieces are found by overlap with the rectangle, not from the cells gathered above. Their
    // numbers are collected first, so the destroying loop does not run while the mountains are
    // being searched.
    KyVector<int32_t> pieces;
    if (const CNorMountains* mountains = GetMountains(&map)) mountains->CollectOverlapping(m_rect, pieces);
    for (int32_t number : pieces)
        VisitorDestroyMountain(number, &map, kVisitorApply);
    CCmdMapChangeMsg message;
    message.cells = cells;
    // The halves are integer divisions: for x1 = 4 and x2 = 7 the width is 3 and the centre column
    // is 4 + 1 = 5.
    message.centre =
        CKyPoint(m_rect.x1 + (m_rect.x2 - m_rect.x1) / 2, m_rect.y1 + (m_rect.y2 - m_rect.y1) / 2);
    message.width = m_rect.x2 - m_rect.x1;
    sender.SendCommand(message, true);
    return true;
}

bool CEffectRmvLMark::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList&) {
    if (!::GetLandmark(&map, m_landmark)) return true;
    VisitorEraseLandmark(m_landmark, &map, kVisitorApply);
    CCmdRemoveLMarkMsg message;
    message.landmark = m_landmark;
    sender.SendCommand(message, true);
    return true;
}
