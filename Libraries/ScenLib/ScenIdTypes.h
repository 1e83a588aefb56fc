#pragma once
// The identifier parts the scenario model builds its own identifiers from. Each type is named by its
// letters; its number is their index in the identifier format's table (kNorvastIdTypeCodes).
#include "GlobalData/CNorvastID.h"

inline constexpr int kIdCategoryScenario = 2; // "S": every scenario object
inline constexpr int kIdTypePlan = NorvastIdType("PN");
inline constexpr int kIdTypeObjectMap = NorvastIdType("OB"); // the object count of a scenario
inline constexpr int kIdTypeScenario = NorvastIdType("SC");
inline constexpr int kIdTypeMap = NorvastIdType("MP");
inline constexpr int kIdTypeMapBlock = NorvastIdType("MB");
inline constexpr int kIdTypeScenarioInfo = NorvastIdType("IF");
inline constexpr int kIdTypeSpellEffects = NorvastIdType("ET");
inline constexpr int kIdTypeFortification = NorvastIdType("FT");
inline constexpr int kIdTypePlayer = NorvastIdType("PL");
inline constexpr int kIdTypeKnownSpells = NorvastIdType("KS");
inline constexpr int kIdTypeFog = NorvastIdType("FG");
inline constexpr int kIdTypePlayerBuildings = NorvastIdType("PB");
inline constexpr int kIdTypeRoad = NorvastIdType("RA");
inline constexpr int kIdTypeStack = NorvastIdType("KC");
inline constexpr int kIdTypeUnit = NorvastIdType("UN");
inline constexpr int kIdTypeLandmark = NorvastIdType("MM");
inline constexpr int kIdTypeItem = NorvastIdType("IM");
inline constexpr int kIdTypeBag = NorvastIdType("BG");
inline constexpr int kIdTypeSite = NorvastIdType("SI"); // every kind of site
inline constexpr int kIdTypeRuin = NorvastIdType("RU");
inline constexpr int kIdTypeTomb = NorvastIdType("TB");
inline constexpr int kIdTypeRod = NorvastIdType("RD");
inline constexpr int kIdTypeCrystal = NorvastIdType("CR");
inline constexpr int kIdTypeDiplomacy = NorvastIdType("DP");
inline constexpr int kIdTypeSpellCast = NorvastIdType("ST");
inline constexpr int kIdTypeLocation = NorvastIdType("LO");
inline constexpr int kIdTypeStackTemplate = NorvastIdType("TM");
inline constexpr int kIdTypeEvent = NorvastIdType("EV");
inline constexpr int kIdTypeStackDestroyed = NorvastIdType("SD");
inline constexpr int kIdTypeTalismanCharges = NorvastIdType("TC");
inline constexpr int kIdTypeMountains = NorvastIdType("ML");
inline constexpr int kIdTypeSubRace = NorvastIdType("SR");
inline constexpr int kIdTypeQuestLog = NorvastIdType("QL");
inline constexpr int kIdTypeTurnSummary = NorvastIdType("TS");

// Types of global records that scenario objects name.
inline constexpr int kIdTypeSpell = NorvastIdType("SS");
inline constexpr int kIdTypeItemType = NorvastIdType("IG");
