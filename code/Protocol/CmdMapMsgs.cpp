/*
 * Streams the commands about things on the strategic map and decides which of them a client may
 * skip. The Stream methods write and read through the same chain of calls, so field order is the
 * wire order and the first failure ends the message. The CanIgnore methods come down to
 * CommandCellFogged, applied either to a cell the command carries or to one that CommandObjectCell
 * finds from an object id in the client's own map.
 */
#include "Protocol/CmdMapMsgs.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/TStrategicSpell.h"
#include "Protocol/ProtocolFields.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorRuin.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorvastMapFog.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/IMapElement.h"

bool CommandCellFogged(const INorvastObjectMap* map, const CNorvastID* viewer, const CKyPoint& cell) {
    // Without a map or a viewer there is no fog to judge by, so the command is played.
    if (!map || !viewer) return false;
    const CNorvastMapFog* fog = GetPlayerFog(map, *viewer);
    // Each condition has to hold for a true answer: a missing fog, a cell outside it or a failed
    // read all give false, so doubt leads to playing the command, not skipping it.
    bool fogged = false;
    // Unlike the fog's own reading, a cell off the map is not fogged here.
    return fog && fog->IsInside(cell) && fog->GetFog(fogged, cell) && fogged;
}

CKyPoint CommandObjectCell(const INorvastObjectMap* map, const CNorvastID& object) {
    // The answer for "no cell". It lies off the map, so CommandCellFogged calls it unfogged and
    // the command is played.
    const CKyPoint none(-1, -1);
    if (!map || object.IsEmpty()) return none;
    const INorScenarioObject* found = map->FindObject(object);
    CKyPoint cell = none;
    if (const auto* stack = dynamic_cast<const CNorStack*>(found)) {
        // A stack inside a fortification is placed at that fortification's entrance; its own
        // position is used only when it stands outside.
        if (!stack->GetInside().IsEmpty())
            return GetFortificationEntrance(stack->GetInside(), map, cell) ? cell : none;
        return stack->GetPosition();
    }
    // If the entrance cannot be found, the result is none, not whatever the call may have left in
    // cell.
    if (dynamic_cast<const CFortification*>(found))
        return GetFortificationEntrance(object, map, cell) ? cell : none;
    if (dynamic_cast<const CNorRuin*>(found)) return GetRuinEntrance(map, object, cell) ? cell : none;
    // Tested last, so stacks, fortifications and ruins keep their special handling whether or not
    // they are map elements too.
    if (const auto* element = dynamic_cast<const IMapElement*>(found)) return element->GetPosition();
    return none;
}

bool CCmdBreakRodMsg::Stream(CKyStream& s) {
    return CCommandMsg::Stream(s) && NetStreamPoint(s, cell) && NetStreamId(s, stack);
}

bool CCmdBreakRodMsg::CanIgnore(const INorvastObjectMap* map, const KyVector<CNorvastID>&,
                                const CNorvastID* viewer) const {
    // The cell travels in the message, so the test does not depend on the stack being in the
    // client's map.
    return CommandCellFogged(map, viewer, cell);
}

bool CCmdDropRodMsg::Stream(CKyStream& s) {
    return CCommandMsg::Stream(s) && NetStreamPoint(s, cell) && NetStreamId(s, stack) && NetStreamId(s, rod);
}

bool CCmdDropRodMsg::CanIgnore(const INorvastObjectMap* map, const KyVector<CNorvastID>&,
                               const CNorvastID* viewer) const {
    // Judged by the cell alone; neither the stack nor the rod is looked up.
    return CommandCellFogged(map, viewer, cell);
}

bool CCmdCastSpellMsg::Stream(CKyStream& s) {
    return CCommandMsg::Stream(s) && NetStreamId(s, caster) && NetStreamId(s, spell) &&
           NetStreamPoint(s, target) && NetStreamU8(s, flag);
}

bool CCmdCastSpellMsg::CanIgnore(const INorvastObjectMap* map, const KyVector<CNorvastID>&,
                                 const CNorvastID* viewer) const {
    // An unfog spell is always played: it changes what the viewer sees.
    const CGlobalData* globals = GlobalDataGet();
    // Missing globals, table or record all leave record null, and the command is then judged by
    // fog like an ordinary spell.
    const CGlobalObjectTable* table = globals ? globals->GetSpells() : nullptr;
    const auto* record = table ? dynamic_cast<const TStrategicSpell*>(table->Find(spell)) : nullptr;
    // Has to come before the fog test: an unfog spell aimed at a fogged cell would otherwise be
    // skipped.
    if (record && record->GetCategory() == LSpellCategory::L_UNFOG) return false;
    // Only the target cell counts, not where the caster stands.
    return CommandCellFogged(map, viewer, target);
}

bool CCmdTerrainChangeMsg::Stream(CKyStream& s) {
    if (!CCommandMsg::Stream(s) || !NetStreamPoint(s, centre)) return false;
    // Holds the real size when writing; when reading, the streamed value replaces it.
    int32_t count = int32_t(spreads.size());
    if (!NetStreamI32(s, count)) return false;
    if (s.IsReading()) {
        // Emptied before the count is checked, so a refused count leaves no spreads from earlier
        // use.
        spreads.clear();
        // Each spread's list is at least its count.
        if (!NetCountFits(s, count, 4)) return false;
        // Reached only for a count the check accepted, so a refused one never sizes the vector.
        // The new lists are empty until the loop below fills them.
        spreads.resize(size_t(count));
    }
    // Serves both directions: a count of 3 is followed by three point lists, each streamed whole
    // before the next.
    for (KyVector<CKyPoint>& cells : spreads)
        if (!NetStreamPointList(s, cells)) return false;
    return NetStreamId(s, spreadingPlayer) && NetStreamEnum(s, terrain);
}

bool CCmdMapChangeMsg::Stream(CKyStream& s) {
    return CCommandMsg::Stream(s) && NetStreamPoint(s, centre) && NetStreamI32(s, width) &&
           NetStreamPointList(s, cells);
}

bool CCmdRemoveLMarkMsg::Stream(CKyStream& s) {
    return CCommandMsg::Stream(s) && NetStreamId(s, landmark);
}

bool CCmdRemoveLMarkMsg::CanIgnore(const INorvastObjectMap* map, const KyVector<CNorvastID>&,
                                   const CNorvastID* viewer) const {
    // The landmark is looked up in the client's map; if it is no longer there, the cell is (-1,
    // -1) and the command is played.
    return CommandCellFogged(map, viewer, CommandObjectCell(map, landmark));
}

bool CCmdOccupyCityMsg::Stream(CKyStream& s) {
    return CCommandMsg::Stream(s) && NetStreamId(s, city) && NetStreamId(s, capturer) &&
           NetStreamBool(s, taken);
}

bool CCmdCityGrowMsg::Stream(CKyStream& s) {
    return CCommandMsg::Stream(s) && NetStreamId(s, city);
}

bool CCmdCityGrowMsg::CanIgnore(const INorvastObjectMap* map, const KyVector<CNorvastID>&,
                                const CNorvastID* viewer) const {
    // A city is judged by its entrance cell, so fog over the rest of it makes no difference.
    return CommandCellFogged(map, viewer, CommandObjectCell(map, city));
}

bool CCmdLootRuinMsg::Stream(CKyStream& s) {
    // The field named unused still takes its place on the wire; dropping it on one side would
    // shift the gold that follows.
    return CCommandMsg::Stream(s) && NetStreamId(s, looter) && NetStreamId(s, ruin) &&
           NetStreamId(s, unused) && NetStreamCurrency(s, gold);
}

bool CCmdLootRuinMsg::CanIgnore(const INorvastObjectMap* map, const KyVector<CNorvastID>&,
                                const CNorvastID* viewer) const {
    // The ruin's entrance decides, not the looter's position.
    return CommandCellFogged(map, viewer, CommandObjectCell(map, ruin));
}

bool CCmdPickupBagMsg::Stream(CKyStream& s) {
    return CCommandMsg::Stream(s) && NetStreamId(s, stack) && NetStreamPoint(s, cell);
}

bool CCmdPickupBagMsg::CanIgnore(const INorvastObjectMap* map, const KyVector<CNorvastID>&,
                                 const CNorvastID* viewer) const {
    // Uses the streamed cell, so no bag or stack has to be found.
    return CommandCellFogged(map, viewer, cell);
}

bool CCmdOpenBagMsg::Stream(CKyStream& s) {
    return CCommandMsg::Stream(s) && NetStreamId(s, bag) && NetStreamId(s, stack);
}

bool CCmdGiveSpellMsg::Stream(CKyStream& s) {
    // The flag follows the whole set, so it is read only once the ids have streamed.
    return CCommandMsg::Stream(s) && NetStreamIdSet(s, spells) && NetStreamBool(s, fromCapital);
}

bool CCmdGiveItemMsg::Stream(CKyStream& s) {
    return CCommandMsg::Stream(s) && NetStreamIdSet(s, items);
}

bool CCmdChangeFogMsg::Stream(CKyStream& s) {
    // The reveal flag sits between the centre and the radius, and the rectangle comes last.
    return CCommandMsg::Stream(s) && NetStreamPoint(s, centre) && NetStreamBool(s, reveal) &&
           NetStreamI32(s, radius) && NetStreamRect(s, area);
}

bool CCmdRmvRiotMsg::Stream(CKyStream& s) {
    return CCommandMsg::Stream(s) && NetStreamId(s, village) && NetStreamPoint(s, cell);
}

bool CCmdRmvRiotMsg::CanIgnore(const INorvastObjectMap* map, const KyVector<CNorvastID>&,
                               const CNorvastID* viewer) const {
    // The village id is streamed too, but fog is tested at the streamed cell, which needs no
    // lookup.
    return CommandCellFogged(map, viewer, cell);
}

bool CCmdCaptureCapitalMsg::Stream(CKyStream& s) {
    return CCommandMsg::Stream(s) && NetStreamId(s, stack) && NetStreamId(s, previousOwner);
}

bool CCmdCaptureResourcesMsg::Stream(CKyStream& s) {
    // The treasury precedes the id of the defeated player, so the id is reached only if the
    // currency streams.
    return CCommandMsg::Stream(s) && NetStreamCurrency(s, treasury) && NetStreamId(s, defeated);
}
