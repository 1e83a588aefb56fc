#pragma once
// The commands about the map and its objects: rods, spells, terrain and map changes, landmarks,
// cities, ruins, bags, spells and items given, the fog, riots and captured capitals. Their fields
// are plain members, streamed in the order declared after the common part.
#include "GlobalData/CCurrency.h"
#include "GlobalData/LEnumerations.h"
#include "KyBase/KyGeometry.h"
#include "KyBase/KySet.h"
#include "Protocol/CCommandMsg.h"

// Whether the cell is fogged for the viewer: false without a map, a viewer, a player or its fog,
// and for a cell outside the map.
bool CommandCellFogged(const INorvastObjectMap* map, const CNorvastID* viewer, const CKyPoint& cell);
// The cell of a stack, fortification, ruin, landmark or other object with a place on the map;
// (-1, -1) when the object is missing or has none. A stack inside a fortification stands on its
// entrance.
CKyPoint CommandObjectCell(const INorvastObjectMap* map, const CNorvastID& object);

// Declares the CanIgnore override of a command answered by a fogged cell.
#define KY_FOG_CAN_IGNORE                                                                                    \
    bool CanIgnore(const INorvastObjectMap* map, const KyVector<CNorvastID>& localPlayers,                   \
                   const CNorvastID* viewer) const override;

class CCmdBreakRodMsg : public CCommandMsgTempl<24, kCommandPlain> {
public:
    KY_NET_MSG_NAME(CCmdBreakRodMsg, ".?AVCCmdBreakRodMsg@@")
    using CCommandMsgTempl::CCommandMsgTempl;
    bool Stream(CKyStream& stream) override;
    KY_FOG_CAN_IGNORE
    CKyPoint cell;
    CNorvastID stack;
};

class CCmdDropRodMsg : public CCommandMsgTempl<25, kCommandPlain> {
public:
    KY_NET_MSG_NAME(CCmdDropRodMsg, ".?AVCCmdDropRodMsg@@")
    using CCommandMsgTempl::CCommandMsgTempl;
    bool Stream(CKyStream& stream) override;
    KY_FOG_CAN_IGNORE
    CKyPoint cell;
    CNorvastID stack;
    CNorvastID rod;
};

class CCmdCastSpellMsg : public CCommandMsgTempl<26, kCommandPlain> {
public:
    KY_NET_MSG_NAME(CCmdCastSpellMsg, ".?AVCCmdCastSpellMsg@@")
    using CCommandMsgTempl::CCommandMsgTempl;
    bool Stream(CKyStream& stream) override;
    KY_FOG_CAN_IGNORE
    CNorvastID caster;
    CNorvastID spell;
    CKyPoint target;
    // Always 1 as sent; carried as it comes.
    uint8_t flag = 1;
};

class CCmdTerrainChangeMsg : public CCommandMsgTempl<27, kCommandPlain> {
public:
    KY_NET_MSG_NAME(CCmdTerrainChangeMsg, ".?AVCCmdTerrainChangeMsg@@")
    using CCommandMsgTempl::CCommandMsgTempl;
    bool Stream(CKyStream& stream) override;
    CKyPoint centre;
    // One list of changed cells per terrain spread, each in the spread's order.
    KyVector<KyVector<CKyPoint>> spreads;
    // Empty for a planted rod or a captured city.
    CNorvastID spreadingPlayer;
    LTerrainCategory terrain;
};

class CCmdMapChangeMsg : public CCommandMsgTempl<28, kCommandPlain> {
public:
    KY_NET_MSG_NAME(CCmdMapChangeMsg, ".?AVCCmdMapChangeMsg@@")
    using CCommandMsgTempl::CCommandMsgTempl;
    bool Stream(CKyStream& stream) override;
    CKyPoint centre;
    int32_t width = 0;
    // The cells whose mountains were removed.
    KyVector<CKyPoint> cells;
};

class CCmdRemoveLMarkMsg : public CCommandMsgTempl<29, kCommandPlain> {
public:
    KY_NET_MSG_NAME(CCmdRemoveLMarkMsg, ".?AVCCmdRemoveLMarkMsg@@")
    using CCommandMsgTempl::CCommandMsgTempl;
    bool Stream(CKyStream& stream) override;
    KY_FOG_CAN_IGNORE
    CNorvastID landmark;
};

class CCmdOccupyCityMsg : public CCommandMsgTempl<30, kCommandPlain> {
public:
    KY_NET_MSG_NAME(CCmdOccupyCityMsg, ".?AVCCmdOccupyCityMsg@@")
    using CCommandMsgTempl::CCommandMsgTempl;
    bool Stream(CKyStream& stream) override;
    CNorvastID city;
    CNorvastID capturer;
    // False when a summoned unit or a noble could not take it.
    bool taken = false;
};

class CCmdCityGrowMsg : public CCommandMsgTempl<31, kCommandPlain> {
public:
    KY_NET_MSG_NAME(CCmdCityGrowMsg, ".?AVCCmdCityGrowMsg@@")
    using CCommandMsgTempl::CCommandMsgTempl;
    bool Stream(CKyStream& stream) override;
    KY_FOG_CAN_IGNORE
    CNorvastID city;
};

class CCmdLootRuinMsg : public CCommandMsgTempl<32, kCommandPlain> {
public:
    KY_NET_MSG_NAME(CCmdLootRuinMsg, ".?AVCCmdLootRuinMsg@@")
    using CCommandMsgTempl::CCommandMsgTempl;
    bool Stream(CKyStream& stream) override;
    KY_FOG_CAN_IGNORE
    CNorvastID looter;
    CNorvastID ruin;
    // Always the empty id as sent.
    CNorvastID unused;
    CCurrency gold;
};

class CCmdPickupBagMsg : public CCommandMsgTempl<33, kCommandPlain> {
public:
    KY_NET_MSG_NAME(CCmdPickupBagMsg, ".?AVCCmdPickupBagMsg@@")
    using CCommandMsgTempl::CCommandMsgTempl;
    bool Stream(CKyStream& stream) override;
    KY_FOG_CAN_IGNORE
    CNorvastID stack;
    CKyPoint cell;
};

class CCmdOpenBagMsg : public CCommandMsgTempl<34, kCommandOpens> {
public:
    KY_NET_MSG_NAME(CCmdOpenBagMsg, ".?AVCCmdOpenBagMsg@@")
    using CCommandMsgTempl::CCommandMsgTempl;
    bool Stream(CKyStream& stream) override;
    CNorvastID bag;
    CNorvastID stack;
};

class CCmdGiveSpellMsg : public CCommandMsgTempl<43, kCommandPlain> {
public:
    KY_NET_MSG_NAME(CCmdGiveSpellMsg, ".?AVCCmdGiveSpellMsg@@")
    using CCommandMsgTempl::CCommandMsgTempl;
    bool Stream(CKyStream& stream) override;
    KySet<CNorvastID> spells;
    bool fromCapital = false;
};

class CCmdGiveItemMsg : public CCommandMsgTempl<44, kCommandPlain> {
public:
    KY_NET_MSG_NAME(CCmdGiveItemMsg, ".?AVCCmdGiveItemMsg@@")
    using CCommandMsgTempl::CCommandMsgTempl;
    bool Stream(CKyStream& stream) override;
    KySet<CNorvastID> items;
};

class CCmdChangeFogMsg : public CCommandMsgTempl<46, kCommandPlain> {
public:
    KY_NET_MSG_NAME(CCmdChangeFogMsg, ".?AVCCmdChangeFogMsg@@")
    using CCommandMsgTempl::CCommandMsgTempl;
    bool Stream(CKyStream& stream) override;
    CKyPoint centre;
    bool reveal = false;
    int32_t radius = 0;
    CKyRect area;
};

class CCmdRmvRiotMsg : public CCommandMsgTempl<49, kCommandPlain> {
public:
    KY_NET_MSG_NAME(CCmdRmvRiotMsg, ".?AVCCmdRmvRiotMsg@@")
    using CCommandMsgTempl::CCommandMsgTempl;
    bool Stream(CKyStream& stream) override;
    KY_FOG_CAN_IGNORE
    CNorvastID village;
    CKyPoint cell;
};

class CCmdCaptureCapitalMsg : public CCommandMsgTempl<52, kCommandPlain> {
public:
    KY_NET_MSG_NAME(CCmdCaptureCapitalMsg, ".?AVCCmdCaptureCapitalMsg@@")
    using CCommandMsgTempl::CCommandMsgTempl;
    bool Stream(CKyStream& stream) override;
    CNorvastID stack;
    CNorvastID previousOwner;
};

class CCmdCaptureResourcesMsg : public CCommandMsgTempl<53, kCommandPlain> {
public:
    KY_NET_MSG_NAME(CCmdCaptureResourcesMsg, ".?AVCCmdCaptureResourcesMsg@@")
    using CCommandMsgTempl::CCommandMsgTempl;
    bool Stream(CKyStream& stream) override;
    CCurrency treasury;
    CNorvastID defeated;
};
#undef KY_FOG_CAN_IGNORE
