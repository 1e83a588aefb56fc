// LoadGlobals <game folder>: loads the global game data of the game folder's Globals folder
// through the staged loader, one step per call, and prints what each step loaded, or the message
// of the step that failed (exit code 1).
#include "GlobalData/CAiAttitudes.h"
#include "GlobalData/CAiMessagesTable.h"
#include "GlobalData/CAttackTable.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalDataLoader.h"
#include "GlobalData/CNobleAction.h"
#include "GlobalData/CTextTable.h"
#include "GlobalData/CTileVariation.h"
#include "GlobalData/CUnitTypeTable.h"
#include "GlobalData/GlobalRecords.h"
#include "GlobalData/GlobalVariables.h"
#include "GlobalData/LEnumerations.h"
#include "GlobalData/TItemTypeList.h"
#include "KyDbf/CDBEnvironmentFactory.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

// Marks a slot without a number to show, kept apart from 0, which main prints as a real count such
// as "0 texts".
constexpr size_t kNoCount = static_cast<size_t>(-1);

// One printed line's worth of a slot. Both pointers refer to storage that outlives the call, so a
// SlotInfo can be returned by value without copying text. When count is kNoCount, unit is printed
// alone and has to read as a whole remark, like "loaded".
struct SlotInfo {
    const char* file;
    size_t count;
    const char* unit;
};

// Takes the file name from the enumeration type itself, so the enumeration slots need no entry in
// RecordFile. A null table counts as 0.
template <class L>
SlotInfo EnumInfo(const CGlobalData& holder) {
    const CEnumConstantTable<L>* table = holder.GetEnumTable<L>();
    return {L::kFileName, table ? table->GetCount() : 0, "constants"};
}

// The files of the record slots, as the holder's table lists them.
const char* RecordFile(int slot) {
    // Indexed by slot - kSlotBuildings, so the order must follow the slot constants:
    // kSlotBuildings + 1 gives "Grace.dbf". The check below tests against kGlobalSlotCount, not
    // the array's length, so a slot added before kGlobalSlotCount needs its entry here too.
    static const char* const kFiles[] = {
        "GBuild.dbf",   "Grace.dbf",    "GSubRace.dbf", "GLord.dbf",  "GSpells.dbf", "GUnits.dbf",
        "GModif.dbf",   "GAttacks.dbf", "GLmark.dbf",   "GItem.dbf",  "GAction.dbf", "GTransf.dbf",
        "GDynUpgr.dbf", "GTileDbi.dbf", "GAI.dbf",      "TAiMsg.dbf", "GVars.dbf",   "unit generator"};
    return slot >= kSlotBuildings && slot < kGlobalSlotCount ? kFiles[slot - kSlotBuildings] : "?";
}

// Picks the typed accessor for the slot, because the tables share no common way to ask for their
// size. main calls it just for slots that are not empty.
SlotInfo Describe(const CGlobalData& holder, int slot) {
    const CGlobalDataTables& tables = holder.Tables();
    switch (slot) {
    case kSlotTexts: {
        const CTextTable* texts = holder.GetTexts();
        return {"TGlobal.dbf", texts ? texts->Size() : 0, "texts"};
    }
// KY_ENUMERATIONS expands this into one case per enumeration. Inside the macro, slot is the
// macro's own parameter, the case constant, and not the argument of Describe.
#define KY_ENUM_SLOT(L, slot, file, accessor, ...)                                                           \
    case slot:                                                                                               \
        return EnumInfo<L>(holder);
        KY_ENUMERATIONS(KY_ENUM_SLOT)
#undef KY_ENUM_SLOT
    case kSlotTileVariations: {
        const CTileVariation* tiles = holder.GetTileVariations();
        return {RecordFile(slot), tiles ? tiles->Size() : 0, "tile counts"};
    }
    case kSlotItemTypes: {
        const TItemTypeList* items = holder.GetItemTypes();
        return {RecordFile(slot), items ? items->Size() : 0, "item types"};
    }
    case kSlotNobleActions: {
        const CNobleActionTable* actions = holder.GetNobleActions();
        return {RecordFile(slot), actions ? actions->GetCount() : 0, "actions"};
    }
    case kSlotAiAttitudes: {
        const CAiAttitudesTable* profiles = holder.GetAiAttitudes();
        return {RecordFile(slot), profiles ? profiles->GetCount() : 0, "profiles"};
    }
    case kSlotAiMessages: {
        const CAiMessagesTable* messages = holder.GetAiMessages();
        return {RecordFile(slot), messages ? messages->GetCount() : 0, "groups of texts"};
    }
    case kSlotUnits: {
        const CUnitTypeTable* units = holder.GetUnits();
        return {RecordFile(slot), units ? units->Size() : 0, "unit types"};
    }
    case kSlotAttacks: {
        const CAttackTable* attacks = holder.GetAttacks();
        return {RecordFile(slot), attacks ? attacks->Size() : 0, "attacks"};
    }
    // The count comes from the constant kVarCount, not from the loaded holder.
    case kSlotGlobalVariables:
        return {"GVars.dbf", GlobalVariables::kVarCount + 1, "values"};
    default:
        // Slots without a case above are tried as a plain object table; where that gives null, the
        // slot is reported as "loaded" without a count.
        if (const CGlobalObjectTable* table = tables.Get<CGlobalObjectTable>(slot))
            return {RecordFile(slot), table->Size(), "records"};
        return {RecordFile(slot), kNoCount, "loaded"};
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <game folder>\n", argv[0]);
        return 2;
    }
    std::string globals = std::string(argv[1]) + "/Globals";
    std::unique_ptr<CProxyCodeBaseEnv> env(CDBEnvironmentFactory());
    std::printf("Loading the global data of %s\n", globals.c_str());
    // Remembers which slots were already printed, so each appears once, under the first step after
    // which it is no longer empty.
    bool filled[kGlobalSlotCount] = {};
    for (int step = 1;; ++step) {
        b_s message;
        // A negative code is a failure explained by message, 0 means loading is finished, and a
        // positive code asks for another call. The same env serves every step.
        int code = GlobalDataLoad(message, globals.c_str(), env.get());
        if (code < 0) {
            std::printf("step %d failed:\n%s\n", step, message.c_str());
            return 1;
        }
        std::printf("step %d done\n", step);
        const CGlobalData* holder = GlobalDataHolder();
        for (int slot = 0; holder && slot < kGlobalSlotCount; ++slot) {
            if (filled[slot] || holder->Tables().IsEmpty(slot)) continue;
            filled[slot] = true;
            SlotInfo info = Describe(*holder, slot);
            if (info.count == kNoCount)
                std::printf("  slot %2d  %-14s %s\n", slot, info.file, info.unit);
            else
                std::printf("  slot %2d  %-14s %zu %s\n", slot, info.file, info.count, info.unit);
        }
        // Tested after the slots are printed, so that what the last step filled is still listed.
        if (code == 0) break;
    }
    std::printf("global data loaded\n");
    return GlobalDataGet() ? 0 : 1;
}
