/*
 * Defines the table file names as constant character arrays. The class list hands many of them on
 * as a class's table, and the schema code uses the last two for the tables it writes out by hand.
 * Schemas are looked up by these names without regard to letter case, so no two may differ in case
 * alone. Each name keeps to eight characters before the extension.
 */
#pragma once
// The stream names: every streamable class streams through one name, the file name of its
// scenario table, and the file, table and network environments all use the same names.
namespace scenstream {

inline constexpr const char kInfo[] = "SInfo.dbf";
inline constexpr const char kPlayer[] = "SPlayer.dbf";
// Two rows of the class list name this table, CCapital and CNorVillage, so its columns come from
// both classes.
inline constexpr const char kFort[] = "SFort.dbf";
inline constexpr const char kUnit[] = "SUnit.dbf";
// No row of the class list names this table as a class's own.
inline constexpr const char kUnitModifiers[] = "SUnitM.dbf";
inline constexpr const char kSpellEffects[] = "SSEffec.dbf";
inline constexpr const char kTalismanCharges[] = "STalisCh.dbf";
inline constexpr const char kStack[] = "SStack.dbf";
inline constexpr const char kObjectMap[] = "SObjMap.dbf";
inline constexpr const char kMountains[] = "SMounts.dbf";
inline constexpr const char kEvent[] = "SEvent.dbf";
inline constexpr const char kEventConditions[] = "SEvCond.dbf";
inline constexpr const char kEventEffects[] = "SEvEffec.dbf";
inline constexpr const char kEventUnfog[] = "SEvUnfog.dbf";
inline constexpr const char kMapBlock[] = "SMapBlck.dbf";
inline constexpr const char kFog[] = "SFog.dbf";
inline constexpr const char kUnitGroup[] = "SUGroup.dbf";
// The table of CNorvastPlan.
inline constexpr const char kMapElements[] = "SMapEl.dbf";
inline constexpr const char kSubRace[] = "SSubRace.dbf";
inline constexpr const char kDiplomacy[] = "SRel.dbf";
inline constexpr const char kTurnSummary[] = "STurnSum.dbf";
inline constexpr const char kBuildings[] = "SBuild.dbf";
inline constexpr const char kQuestLog[] = "SQLog.dbf";
inline constexpr const char kStackDestroyed[] = "SStkDstr.dbf";
inline constexpr const char kRuin[] = "SRuin.dbf";
inline constexpr const char kRuinVisitors[] = "SRuinV.dbf";
// The table of CPlayerKnownSpells; the similar SCSpell.dbf belongs to CNorSpellCast.
inline constexpr const char kKnownSpells[] = "SSpell.dbf";
inline constexpr const char kStackTemplate[] = "SStkTemp.dbf";
inline constexpr const char kStackTemplateModifiers[] = "SStkTemM.dbf";
inline constexpr const char kLocation[] = "SLoc.dbf";
inline constexpr const char kItem[] = "SItem.dbf";
inline constexpr const char kInventory[] = "SInventr.dbf";
// Four classes share this table: CNorSiteMerchant, CNorSiteMercs, CNorSiteMage and
// CNorSiteTrainer. The order of their rows in the class list is the order in which their columns
// first come in it.
inline constexpr const char kSite[] = "SSite.dbf";
inline constexpr const char kSiteVisitors[] = "SSiteV.dbf";
inline constexpr const char kMerchant[] = "SMerch.dbf";
inline constexpr const char kMercenaries[] = "SMercs.dbf";
inline constexpr const char kMage[] = "SMage.dbf";
inline constexpr const char kTomb[] = "STomb.dbf";
inline constexpr const char kTombEntries[] = "STombE.dbf";
inline constexpr const char kCrystal[] = "SCrys.dbf";
inline constexpr const char kSpellCast[] = "SCSpell.dbf";
inline constexpr const char kWandCast[] = "SCWand.dbf";
inline constexpr const char kBag[] = "SBag.dbf";
inline constexpr const char kRoad[] = "SRoad.dbf";
inline constexpr const char kLandmark[] = "SLmark.dbf";
inline constexpr const char kRod[] = "SRod.dbf";
// The dBASE environment's count table and text table.
inline constexpr const char kCountTable[] = "SCount.dbf";
inline constexpr const char kTextTable[] = "TScen.dbf";

} // namespace scenstream
