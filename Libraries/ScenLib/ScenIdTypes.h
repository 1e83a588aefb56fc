#pragma once
// The identifier parts the scenario model builds its own identifiers from.
inline constexpr int kIdCategoryScenario = 2;     // "S": every scenario object
inline constexpr int kIdTypePlan = 22;            // "PN": the map element plan
inline constexpr int kIdTypeObjectMap = 23;       // "OB": the object count of a scenario
inline constexpr int kIdTypeScenario = 24;        // "SC": a scenario
inline constexpr int kIdTypeMap = 25;             // "MP"
inline constexpr int kIdTypeMapBlock = 26;        // "MB"
inline constexpr int kIdTypeScenarioInfo = 27;    // "IF"
inline constexpr int kIdTypeSpellEffects = 28;    // "ET"
inline constexpr int kIdTypeFortification = 29;   // "FT"
inline constexpr int kIdTypePlayer = 30;          // "PL"
inline constexpr int kIdTypeKnownSpells = 31;     // "KS"
inline constexpr int kIdTypeFog = 32;             // "FG"
inline constexpr int kIdTypePlayerBuildings = 33; // "PB"
inline constexpr int kIdTypeRoad = 34;            // "RA"
inline constexpr int kIdTypeStack = 35;           // "KC"
inline constexpr int kIdTypeUnit = 36;            // "UN"
inline constexpr int kIdTypeLandmark = 37;        // "MM"
inline constexpr int kIdTypeItem = 38;            // "IM"
inline constexpr int kIdTypeBag = 39;             // "BG"
inline constexpr int kIdTypeSite = 40;            // "SI": every kind of site
inline constexpr int kIdTypeRuin = 41;            // "RU"
inline constexpr int kIdTypeTomb = 42;            // "TB"
inline constexpr int kIdTypeRod = 43;             // "RD"
inline constexpr int kIdTypeCrystal = 44;         // "CR"
inline constexpr int kIdTypeDiplomacy = 45;       // "DP"
inline constexpr int kIdTypeSpellCast = 46;       // "ST"
inline constexpr int kIdTypeLocation = 47;        // "LO"
inline constexpr int kIdTypeStackTemplate = 48;   // "TM"
inline constexpr int kIdTypeEvent = 49;           // "EV"
inline constexpr int kIdTypeStackDestroyed = 50;  // "SD"
inline constexpr int kIdTypeTalismanCharges = 51; // "TC"
inline constexpr int kIdTypeMountains = 53;       // "ML"
inline constexpr int kIdTypeSubRace = 54;         // "SR"
inline constexpr int kIdTypeQuestLog = 56;        // "QL"
inline constexpr int kIdTypeTurnSummary = 57;     // "TS"

// Types of global records that scenario objects name.
inline constexpr int kIdTypeSpell = 5;     // "SS"
inline constexpr int kIdTypeItemType = 12; // "IG"
