#pragma once
// Experience and growth: which type a unit grows into once it has the experience its type asks for
// (the next type of its race's chain, or a type of the unit generator), whether it can grow any
// further, and how much experience a trainer sells. The leader-upgrade choices live with the
// scenario model (ScenLib/LeaderUpgradeChoices.h), where the leader-upgrade visitor reaches them.
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyVector.h"

#include <utility>

class INorvastObjectMap;
class IUsUnit;

// Codes of CheckTrainUnit.
inline constexpr int kTrainAllowed = 0;
inline constexpr int kTrainNoFurtherLevel = 2;
inline constexpr int kTrainAtLastPoint = 3;
inline constexpr int kTrainNoGold = 4;
inline constexpr int kTrainDead = 5;
inline constexpr int kTrainNeutralOwner = 6;

// False for a summon, noble, guardian or illusion type (and for null).
bool IsUpgradableKind(const IUsUnit* type);
// Clears the list. False when the global unit table lacks the type or it is a stack leader; else
// true, and for a racial soldier the list gets every racial soldier type growing from it, in the
// table's order.
bool CollectUnitUpgradeTypes(KyVector<CNorvastID>& list, const CNorvastID& type);
// Clears the list. False when the global unit table lacks the type or it is no stack leader; else
// true, and for a hireable leader the list gets the first leader type growing from it, if any.
bool CollectLeaderUpgradeTypes(KyVector<CNorvastID>& list, const CNorvastID& type);
// The unit generator's type one level above the type (made on demand); the empty id when there is
// none.
CNorvastID GetGeneratedUpgrade(const IUsUnit* type);
// Erases every type the unit generator made.
void RemoveGeneratedTypes(KyVector<CNorvastID>& list);
// The first player of the type's race, or the empty id.
CNorvastID FindPlayerOfUnitRace(const INorvastObjectMap* map, const IUsUnit* type);
// Some capital is owned by the player (false for the empty id).
bool PlayerHasCapital(const INorvastObjectMap* map, const CNorvastID& player);
// While a capital of the unit's sub-race stands and the unit has an owner, the list stays as it is
// and the answer is false; otherwise every racial soldier type is erased and the answer is true.
bool FilterUpgradesByCapital(const INorvastObjectMap* map, KyVector<CNorvastID>& list, const CNorvastID& unit,
                             const CNorvastID& owner);

// The type a soldier grows into, and whether it will never grow this way: (type, false) grows
// into it; (null, false) waits for its race to build the upgrade building; (null, true) never.
std::pair<const IUsUnit*, bool> GetUnitUpgrade(const INorvastObjectMap* map, const CNorvastID& unit);
// The type a stack leader grows into: the next leader of his chain, else (when allowed) the unit
// generator's; null at the scenario's highest leader level.
const IUsUnit* GetLeaderUpgrade(const INorvastObjectMap* map, const CNorvastID& unit, bool allowGenerated);
// The type the unit grows into now; null while its experience is short of its type's next level.
const IUsUnit* GetReadyUpgrade(const INorvastObjectMap* map, const CNorvastID& unit);
// The unit is at the end of its chain (true also for a neutral player, a missing unit and a kind
// that never grows).
bool IsUpgradeChainEnd(const INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& unit);
// At the end of its chain, the unit can still grow by the unit generator.
bool CanGainLevel(const INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& unit);
// The experience points the player's bank buys at the type's training cost, one at a time, up to
// one point short of the next level.
int GetAffordableTrainingXP(const INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& unit);
// 4 the player's bank holds no gold (also a missing player); 2 the unit can grow no further (also a
// missing unit) or its type asks for no experience; 6 its owner is neutral; 3 it is one point short
// of its next level or closer; 5 it is dead; else 0.
int CheckTrainUnit(const INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& unit);

// "SiteTrainUnit": the unit's owner buys what experience he can pay at a trainer.
bool ApplySiteTrainUnit(INorvastObjectMap* map, const CNorvastID& site, const CNorvastID& unit);
// "AiCheatUnitXP": the computer players' experience bonus; a unit with nowhere to grow stops one
// point short of its next level.
bool ApplyAiCheatUnitXP(INorvastObjectMap* map, const CNorvastID& unit, int32_t amount);
