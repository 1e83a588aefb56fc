#include "GlobalData/GlobalDataLoader.h"

#include "GlobalData/CAiAttitudes.h"
#include "GlobalData/CAiMessagesTable.h"
#include "GlobalData/CAttackTable.h"
#include "GlobalData/CDynUpgrade.h"
#include "GlobalData/CNobleAction.h"
#include "GlobalData/CUnitGenerator.h"
#include "GlobalData/CUnitTransformation.h"
#include "GlobalData/TUnitModifier.h"
#include "GlobalData/CUnitTypeTable.h"
#include "GlobalData/CTextTable.h"
#include "GlobalData/GlobalRecords.h"
#include "GlobalData/GlobalVariables.h"
#include "GlobalData/KyDbException.h"
#include "GlobalData/LEnumerations.h"
#include "GlobalData/CTileVariation.h"
#include "GlobalData/TBuildingType.h"
#include "GlobalData/TItemTypeList.h"
#include "GlobalData/TLandmark.h"
#include "GlobalData/TLordType.h"
#include "GlobalData/TRaceType.h"
#include "GlobalData/TStrategicSpell.h"
#include "GlobalData/TSubRaceType.h"
#include "GlobalData/UnitTypeLoader.h"

namespace {

// The index of the next step to run, 0..6; loading happens once per process.
int s_nextStep = 0;
// A failed step ends loading for good: later calls repeat its message instead of running the next
// steps on incomplete data.
bool s_failed = false;
b_s s_failure;

constexpr int kStepCount = 6;

// Every step and every table loader gets the same four inputs: the slot array, the Globals folder,
// the dBASE environment and the holder (loaders look other tables up through it, never through
// GlobalDataGet, which answers null while loading runs). A table goes into its slot as soon as it
// is built, so the tables built before a failure stay there.
using GlobalStep = GlobalStepFunction;

void LoadTexts(CGlobalDataTables& tables, const char* folder, IDBenvironment* env, CGlobalData&) {
    b_s message;
    std::unique_ptr<CTextTable> texts = LoadTextTable("TGlobal.dbf", folder, env, message);
    if (!texts) {
        // A failure is never reported without words.
        if (message.empty()) ThrowDbFileError("TGlobal.dbf");
        throw KyDbException(message.c_str());
    }
    tables.Set(kSlotTexts, std::move(texts));
}

void LoadEnumerations(CGlobalDataTables& tables, const char* folder, IDBenvironment* env, CGlobalData&) {
    for (int slot = kSlotFirstEnum; slot <= kSlotLastEnum; ++slot)
        tables.Set(slot, CreateEnumerationTable(slot, folder, env));
}

// Records, each into its slot as soon as it is built, in this order: building types (32), unit
// types (37), unit modifiers (38), attacks (39), landmark types (40), item types (41), races (33),
// sub-race types (34), AI attitudes (46), AI messages (47), noble actions (42), transformations
// (43), dynamic upgrades (44). A table joins with one line:
//   tables.Set(kSlotBuildings, LoadBuildingTypes(tables, folder, env, holder));
void LoadRecords(CGlobalDataTables& tables, const char* folder, IDBenvironment* env, CGlobalData& holder) {
    tables.Set(kSlotBuildings, LoadBuildingTypes(tables, folder, env, holder));
    tables.Set(kSlotUnits, LoadUnitTypes(folder, env, holder));
    tables.Set(kSlotModifiers, LoadUnitModifiers(folder, env, holder));
    tables.Set(kSlotAttacks, LoadAttacks(folder, env, holder));
    tables.Set(kSlotLandmarks, LoadLandmarks(tables, folder, env, holder));
    tables.Set(kSlotItemTypes, LoadItemTypes(tables, folder, env, holder));
    tables.Set(kSlotRaces, LoadRaceTypes(tables, folder, env, holder));
    tables.Set(kSlotSubRaces, LoadSubRaceTypes(tables, folder, env, holder));
    tables.Set(kSlotAiAttitudes, LoadAiAttitudes(tables, folder, env, holder));
    tables.Set(kSlotAiMessages, LoadAiMessages(tables, folder, env, holder));
    tables.Set(kSlotNobleActions, LoadNobleActions(tables, folder, env, holder));
    tables.Set(kSlotTransformations, LoadUnitTransformations(folder, env, holder));
    tables.Set(kSlotDynUpgrades, LoadDynUpgrades(folder, env));
}

// Lords (35), then strategic spells (36).
void LoadLordsAndSpells(CGlobalDataTables& tables, const char* folder, IDBenvironment* env,
                        CGlobalData& holder) {
    tables.Set(kSlotLords, LoadLordTypes(tables, folder, env, holder));
    tables.Set(kSlotSpells, LoadStrategicSpells(tables, folder, env, holder));
}

// Tile variations (45), rule variables (48), then the unit generator (49).
void LoadRuleData(CGlobalDataTables& tables, const char* folder, IDBenvironment* env, CGlobalData& holder) {
    tables.Set(kSlotTileVariations, LoadTileVariations(tables, folder, env, holder));
    tables.Set(kSlotGlobalVariables, std::make_unique<GlobalVariables>(folder, env));
    tables.Set(kSlotUnitGenerator, std::make_unique<CUnitGenerator>(holder));
}

// Calls LinkAll of a slot kept as a CGlobalObjectTable; a slot of another kind links through its
// own line in LinkTables.
void LinkObjectTable(const CGlobalDataTables& tables, int slot, const CGlobalData& holder) {
    if (const CGlobalObjectTable* table = tables.Get<CGlobalObjectTable>(slot)) table->LinkAll(holder);
    if (const TItemTypeList* items = tables.Get<TItemTypeList>(slot)) items->Link(holder);
    if (const CAiMessagesTable* messages = tables.Get<CAiMessagesTable>(slot)) messages->Link(holder);
    if (const CDynUpgradeTable* upgrades = tables.Get<CDynUpgradeTable>(slot)) upgrades->Link(holder);
    if (const CUnitTypeTable* units = tables.Get<CUnitTypeTable>(slot)) units->LinkAll(holder);
}

// Every table resolves and checks the identifiers its records hold, in this order.
void LinkTables(CGlobalDataTables& tables, const char*, IDBenvironment*, CGlobalData& holder) {
    const int order[] = {kSlotBuildings, kSlotUnits,     kSlotLandmarks, kSlotItemTypes,  kSlotLords,
                         kSlotRaces,     kSlotModifiers, kSlotSpells,    kSlotAiMessages, kSlotDynUpgrades};
    for (int slot : order) {
        // The races check, after their own links, that every playable category is present.
        if (slot == kSlotRaces) {
            if (const CGlobalObjectTable* races = tables.Get<CGlobalObjectTable>(slot))
                LinkRaceTypes(*races, holder);
            continue;
        }
        LinkObjectTable(tables, slot, holder);
    }
}

GlobalStep s_steps[kStepCount] = {LoadTexts,          LoadEnumerations, LoadRecords,
                                  LoadLordsAndSpells, LoadRuleData,     LinkTables};

const char* MessageOf(const char* text) {
    return text && *text ? text : "DB: Unknown error";
}

} // namespace

GlobalLoadResult CGlobalData::Load(const char* folder, IDBenvironment* env) {
    GlobalLoadResult result;
    if (!folder || !env) {
        result.message = "Invalid parm";
        return result;
    }
    if (s_failed || s_nextStep >= kStepCount) {
        result.message = s_failed ? s_failure : b_s("Global already loaded");
        return result;
    }
    GlobalDataDropGuardAtExit();
    int step = s_nextStep++;
    bool failed = true;
    try {
        s_steps[step](m_tables, folder, env, *this);
        failed = false;
    } catch (const KyDbException& e) {
        result.message = e.what();
    } catch (const os_exception& e) {
        // Any other failure of a step fails the load the same way instead of leaving the loader.
        result.message = MessageOf(e.what());
    } catch (const std::exception& e) {
        result.message = MessageOf(e.what());
    } catch (...) {
        result.message = MessageOf(nullptr);
    }
    if (failed) {
        s_failed = true;
        s_failure = result.message;
        return result;
    }
    if (s_nextStep == kStepCount) {
        m_loaded = true;
        result.code = 0;
    } else {
        result.code = 1;
    }
    return result;
}

const CVillageInfo* CGlobalData::GetNeutralCityInfo() const {
    const CGlobalObjectTable* races = GetRaces();
    const TRaceType* neutral = races ? races->FindRaceByCategory(LRaceCategory::L_NEUTRAL) : nullptr;
    return neutral ? neutral->GetCityInfo() : nullptr;
}

IUnitGenerator* CGlobalData::GetUnitGenerator() const {
    return m_tables.Get<CUnitGenerator>(kSlotUnitGenerator);
}

GlobalLoadResult GlobalDataLoad(const char* folder, IDBenvironment* env) {
    GlobalLoadResult result;
    CGlobalData* holder = GlobalDataHolder();
    if (!holder) {
        result.message = "Invalid global pointer";
        return result;
    }
    if (holder->IsLoaded()) {
        result.message = "Global already loaded";
        return result;
    }
    return holder->Load(folder, env);
}

int GlobalDataLoad(b_s& message, const char* folder, IDBenvironment* env) {
    GlobalLoadResult result = GlobalDataLoad(folder, env);
    message = std::move(result.message);
    return result.code;
}

void GlobalDataResetForTests() {
    GlobalDataRenewHolder();
    s_nextStep = 0;
    s_failed = false;
    s_failure = b_s();
}

GlobalStepFunction GlobalDataReplaceStepForTests(int index, GlobalStepFunction step) {
    if (index < 0 || index >= kStepCount) return nullptr;
    GlobalStepFunction previous = s_steps[index];
    s_steps[index] = step;
    return previous;
}
