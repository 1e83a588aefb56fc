#pragma once
// A leader a player brings into a scenario of the custom campaign from an earlier game: kept on his
// seat from the lobby and created in his capital when he enters the game. The leader comes from a
// peer, so a store is made only from a message whose every field lies within what the game data
// allows.
#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"
#include "KyBase/KyVector.h"

#include <cstdint>
#include <memory>
#include <string>

class CImportLeaderMsg;
class INorvastObjectMap;

// The campaign whose scenarios take imported leaders.
inline constexpr char kImportCampaignId[] = "C000CC0001";

struct ImportedLeaderItem {
    int32_t slot = 0;
    CNorvastID itemType;
    int32_t charges = 0;
};

class CImportLeaderStore {
public:
    // The most units besides the leader a capital's stack may keep for him.
    static constexpr int32_t kMaxUnitAllowance = 5;

    virtual ~CImportLeaderStore();

    // The store of the message's leader; null, with the broken bound in `error`, when a field lies
    // outside what the game data allows (also for a message without a leader).
    static std::unique_ptr<CImportLeaderStore> FromMessage(const CImportLeaderMsg& msg, std::string& error);

    // The leader type the unit generator gives for the store's type at its level; empty when none.
    CNorvastID LeaderType() const;

    // Creates the leader in the capital of the player's race, with his name, abilities, experience,
    // items and counts; a capital stack first makes room for him (its least experienced units of
    // the stack and the garrison leave the game when the garrison cannot take the units beyond the
    // allowance). All or nothing: false, and the map as it was, when a step is refused.
    bool Place(const CNorvastID& player, INorvastObjectMap& map) const;

    std::string name;
    LRaceCategory race;
    CNorvastID unitType;
    int32_t level = 0;
    int32_t experience = 0;
    int32_t unitAllowance = 0;
    KyVector<CNorvastID> upgrades;
    KyVector<ImportedLeaderItem> items;
    int32_t battleCount = 0;
    int32_t upgradeCount = 0;

private:
    bool MakeRoom(INorvastObjectMap& map, const CNorvastID& stack, const CNorvastID& capital) const;
    bool Equip(INorvastObjectMap& map, const CNorvastID& stack) const;
};
