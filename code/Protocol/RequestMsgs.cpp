/*
 * Reads and writes the bodies of the player requests. Each Stream serves both directions: the
 * stream's mode decides whether the helpers fill the fields or send them, so one chain of calls
 * fixes the wire order for client and server alike. The base header goes first, and the first step
 * that fails ends the chain with false; on a read, the fields before it are then already
 * overwritten. Lists, the battle record and the optional leader need branches of their own.
 * Reordering any chain changes the wire format.
 */
#include "Protocol/RequestMsgs.h"

#include "Protocol/ProtocolFields.h"

#include <initializer_list>

namespace {

// Streams the ids in list order, which is their wire order. Pointers are taken because the
// elements of an initializer_list are const, while a read must write into the message's own
// fields. Ids after a failed one stay untouched.
bool NetStreamIds(CKyStream& stream, std::initializer_list<CNorvastID*> ids) {
    for (CNorvastID* id : ids)
        if (!NetStreamId(stream, *id)) return false;
    return true;
}

// Bytes one list element takes on the wire, used to test a received count before anything is
// allocated. A route point is its cell and a 4-byte cost; an upgrade is two ids. Each must follow
// the element loop of its Stream.
constexpr int32_t kRoutePointWireSize = 12;
constexpr int32_t kLeaderUpgradeWireSize = 8;

} // namespace

// Defines Stream for a class whose whole body is one id. The field named here must be the one the
// class was declared with in the header.
#define KY_ID_REQUEST_STREAM(Class, field)                                                                   \
    bool Class::Stream(CKyStream& stream) {                                                                  \
        return CNetMsg::Stream(stream) && NetStreamId(stream, field);                                        \
    }

KY_ID_REQUEST_STREAM(CNobleActionCancelMsg, stack)
KY_ID_REQUEST_STREAM(CSpellResearchMsg, spell)
KY_ID_REQUEST_STREAM(CCityGrowMsg, village)
KY_ID_REQUEST_STREAM(CCityBuildMsg, buildingType)
KY_ID_REQUEST_STREAM(CProposeAllianceMsg, player)
KY_ID_REQUEST_STREAM(CBreakAllianceMsg, player)
KY_ID_REQUEST_STREAM(CStackDismissLeaderMsg, stack)
KY_ID_REQUEST_STREAM(CCloseBagMsg, bag)
KY_ID_REQUEST_STREAM(CRequestPaperdollMsg, stack)
#undef KY_ID_REQUEST_STREAM

bool CStackMoveMsg::Stream(CKyStream& stream) {
    if (!CNetMsg::Stream(stream) || !NetStreamId(stream, stack) || !NetStreamPoint(stream, start) ||
        !NetStreamI32(stream, moveValue1) || !NetStreamI32(stream, moveValue2))
        return false;
    // Writing sends the route's length; reading overwrites this with the sender's count.
    int32_t count = int32_t(route.size());
    if (!NetStreamI32(stream, count)) return false;
    if (stream.IsReading()) {
        // Cleared before the count is tested, so a refused count leaves an empty route and not the
        // old one.
        route.clear();
        // Must come before the resize, or a corrupt count would set the size of the allocation. A
        // count of 200 needs 2400 bytes still in the stream.
        if (!NetCountFits(stream, count, kRoutePointWireSize)) return false;
        route.resize(size_t(count));
    }
    // One loop serves both directions, since a read has already sized the route to the received
    // count.
    for (CRoutePoint& point : route)
        if (!NetStreamPoint(stream, point.cell) || !NetStreamI32(stream, point.cost)) return false;
    return true;
}

bool CStackBattleActionMsg::Stream(CKyStream& stream) {
    if (!CNetMsg::Stream(stream)) return false;
    // The record travels as a block of fixed size, so its length is not sent. Writing fills the
    // image before it is streamed, and reading parses it afterwards.
    uint8_t image[CBattleState::kRecordSize] = {};
    if (!stream.IsReading()) battle.WriteImage(image);
    if (!NetStreamBytes(stream, image, int32_t(sizeof image))) return false;
    // A record that does not parse refuses the whole message before the action's own fields are
    // read.
    if (stream.IsReading() && !battle.ReadImage(image, sizeof image)) return false;
    return NetStreamI32(stream, kind) && NetStreamIds(stream, {&target, &attackOwner});
}

bool CSiteBuyItemMsg::Stream(CKyStream& stream) {
    return CNetMsg::Stream(stream) && NetStreamIds(stream, {&site, &stack, &itemType}) &&
           NetStreamI32(stream, slot);
}

bool CSiteSellItemMsg::Stream(CKyStream& stream) {
    return CNetMsg::Stream(stream) && NetStreamIds(stream, {&site, &stack, &item}) &&
           NetStreamI32(stream, unused);
}

bool CSiteBuySpellMsg::Stream(CKyStream& stream) {
    return CNetMsg::Stream(stream) && NetStreamIds(stream, {&site, &spell});
}

// The unused value still takes its place on the wire; without it, position would be read from the
// wrong bytes.
bool CSiteBuyUnitMsg::Stream(CKyStream& stream) {
    return CNetMsg::Stream(stream) && NetStreamIds(stream, {&site, &stack, &unitType}) &&
           NetStreamI32(stream, unused) && NetStreamI32(stream, position);
}

bool CSiteTrainUnitMsg::Stream(CKyStream& stream) {
    return CNetMsg::Stream(stream) && NetStreamIds(stream, {&site, &unit});
}

bool CNobleActionMsg::Stream(CKyStream& stream) {
    return CNetMsg::Stream(stream) && NetStreamIds(stream, {&stack, &target, &object}) &&
           NetStreamI32(stream, action);
}

bool CSpellCastMsg::Stream(CKyStream& stream) {
    return CNetMsg::Stream(stream) && NetStreamId(stream, spell) && NetStreamPoint(stream, cell);
}

bool CCastWandScrollMsg::Stream(CKyStream& stream) {
    return CNetMsg::Stream(stream) && NetStreamIds(stream, {&stack, &holder, &item}) &&
           NetStreamPoint(stream, cell);
}

bool CGiveResourceMsg::Stream(CKyStream& stream) {
    return CNetMsg::Stream(stream) && NetStreamId(stream, player) && NetStreamI32(stream, gold);
}

bool CProposeTradeMsg::Stream(CKyStream& stream) {
    return CNetMsg::Stream(stream) && NetStreamIds(stream, {&player, &object, &holder}) &&
           NetStreamI32(stream, price);
}

// The first four fields keep the order of CProposeTradeMsg, with the answer added at the end.
bool CAcceptTradeMsg::Stream(CKyStream& stream) {
    return CNetMsg::Stream(stream) && NetStreamIds(stream, {&player, &object, &holder}) &&
           NetStreamI32(stream, price) && NetStreamBool(stream, accept);
}

bool CAcceptAllianceMsg::Stream(CKyStream& stream) {
    return CNetMsg::Stream(stream) && NetStreamId(stream, player) && NetStreamBool(stream, accept);
}

// Both owners precede both positions, so an owner and its position are not adjacent on the wire.
bool CStackSwapUnitMsg::Stream(CKyStream& stream) {
    return CNetMsg::Stream(stream) && NetStreamIds(stream, {&firstOwner, &secondOwner}) &&
           NetStreamI32(stream, firstPosition) && NetStreamI32(stream, secondPosition);
}

bool CStackEnrollLeaderMsg::Stream(CKyStream& stream) {
    return CNetMsg::Stream(stream) && NetStreamIds(stream, {&unitType, &fortification}) &&
           NetStreamString(stream, name, kNetStackStringMax);
}

bool CStackChangeLeaderNameMsg::Stream(CKyStream& stream) {
    return CNetMsg::Stream(stream) && NetStreamId(stream, stack) &&
           NetStreamString(stream, name, kNetStackStringMax);
}

bool CStackEnrollUnitMsg::Stream(CKyStream& stream) {
    return CNetMsg::Stream(stream) && NetStreamIds(stream, {&unitType, &groupOwner}) &&
           NetStreamI32(stream, position) && NetStreamString(stream, name, kNetStackStringMax);
}

bool CStackDismissUnitMsg::Stream(CKyStream& stream) {
    return CNetMsg::Stream(stream) && NetStreamIds(stream, {&unit, &groupOwner});
}

bool CForceDynLevelUnitMsg::Stream(CKyStream& stream) {
    return CNetMsg::Stream(stream) && NetStreamIds(stream, {&unit, &unread});
}

bool CStackExchangeItemMsg::Stream(CKyStream& stream) {
    return CNetMsg::Stream(stream) && NetStreamIds(stream, {&source, &destination, &item});
}

bool CStackEquipItemMsg::Stream(CKyStream& stream) {
    return CNetMsg::Stream(stream) && NetStreamIds(stream, {&source, &stack, &item}) &&
           NetStreamI32(stream, slot) && NetStreamBool(stream, equip);
}

// Works as the route of CStackMoveMsg does: count, test, resize, then the elements. Three upgrades
// take 24 bytes after the count.
bool CStackUpgLeadersMsg::Stream(CKyStream& stream) {
    if (!CNetMsg::Stream(stream)) return false;
    int32_t count = int32_t(upgrades.size());
    if (!NetStreamI32(stream, count)) return false;
    if (stream.IsReading()) {
        upgrades.clear();
        if (!NetCountFits(stream, count, kLeaderUpgradeWireSize)) return false;
        upgrades.resize(size_t(count));
    }
    for (CLeaderUpgradeChoice& upgrade : upgrades)
        if (!NetStreamIds(stream, {&upgrade.stack, &upgrade.modifier})) return false;
    return true;
}

// The unread id comes first, so it has to be consumed to reach the three that matter.
bool CStackUsePotionMsg::Stream(CKyStream& stream) {
    return CNetMsg::Stream(stream) && NetStreamIds(stream, {&unread, &unit, &holder, &potion});
}

bool CStackHealUnitMsg::Stream(CKyStream& stream) {
    return CNetMsg::Stream(stream) && NetStreamIds(stream, {&unread, &unit});
}

bool CStackReviveUnitMsg::Stream(CKyStream& stream) {
    return CNetMsg::Stream(stream) && NetStreamIds(stream, {&unread, &unit});
}

bool CDropBagMsg::Stream(CKyStream& stream) {
    return CNetMsg::Stream(stream) && NetStreamId(stream, stack) && NetStreamPoint(stream, cell);
}

bool CDropRodMsg::Stream(CKyStream& stream) {
    return CNetMsg::Stream(stream) && NetStreamId(stream, stack) && NetStreamPoint(stream, cell);
}

bool CNextScenarioMsg::Stream(CKyStream& stream) {
    if (!CNetMsg::Stream(stream)) return false;
    // Always written as 1, so the leader's id always follows on the wire.
    uint8_t hasLeader = 1;
    if (!NetStreamU8(stream, hasLeader)) return false;
    // Any nonzero byte counts as a leader. On 0 no id is consumed, and the object set follows at
    // once.
    if (hasLeader) {
        if (!NetStreamId(stream, leader)) return false;
    } else {
        // Set explicitly, because the field's default is the invalid id, not the empty one.
        leader = CNorvastID::MakeEmpty();
    }
    return NetStreamIdSet(stream, objects);
}

// Both strings are bounded by kNetStringMax, not by the kNetStackStringMax used for leader and
// unit names.
bool CSaveGameMsg::Stream(CKyStream& stream) {
    return CNetMsg::Stream(stream) && NetStreamString(stream, saveName, kNetStringMax) &&
           NetStreamString(stream, campaignPath, kNetStringMax) && NetStreamI32(stream, campaignValue) &&
           NetStreamU8(stream, flag);
}
