#pragma once
// The process-wide holder of the global game data: 50 owning slots (0 the global texts, 1..31 the
// enumeration tables, 32..49 the record tables and rule objects), filled by the staged loader one
// step per call and read-only once loaded. Every subsystem reaches it through GlobalDataGet.
#include "GlobalData/GlobalSlots.h"
#include "GlobalData/LEnumerations.h"
#include "KyBase/b_s.h"

#include <memory>

class CAiAttitudesTable;
class CAiMessagesTable;
class CAttackTable;
class CDynUpgradeTable;
class CUnitTransformTable;
class IUnitGenerator;
class CGlobalObjectTable;
class CNobleActionTable;
class CTextTable;
class CTileVariation;
class CVillageInfo;
class CUnitTypeTable;
class GlobalVariables;
class TItemTypeList;
class IDBenvironment;

// An identity per type, for checking what a slot holds.
template <class T>
const void* GlobalSlotTag() {
    static const char tag = 0;
    return &tag;
}

// One owning slot: holds an object of any type and deletes it through that type's destructor.
// Get answers null unless asked for the type that was stored.
class CGlobalSlot {
public:
    CGlobalSlot() = default;
    CGlobalSlot(const CGlobalSlot&) = delete;
    CGlobalSlot& operator=(const CGlobalSlot&) = delete;
    ~CGlobalSlot() { Reset(); }

    // Deletes the previous content, then takes `object`.
    template <class T>
    void Set(std::unique_ptr<T> object) {
        Reset();
        if (!object) return;
        m_object = object.release();
        m_destroy = [](void* p) { delete static_cast<T*>(p); };
        m_tag = GlobalSlotTag<T>();
    }
    template <class T>
    T* Get() const {
        return m_tag == GlobalSlotTag<T>() ? static_cast<T*>(m_object) : nullptr;
    }
    bool IsEmpty() const { return m_object == nullptr; }
    void Reset();

private:
    void* m_object = nullptr;
    void (*m_destroy)(void*) = nullptr;
    const void* m_tag = nullptr;
};

// The holder's table record: the slot array. Destroying it empties the slots from 49 down to 0.
class CGlobalDataTables {
public:
    CGlobalDataTables() = default;
    CGlobalDataTables(const CGlobalDataTables&) = delete;
    CGlobalDataTables& operator=(const CGlobalDataTables&) = delete;
    ~CGlobalDataTables() { Clear(); }

    template <class T>
    void Set(int slot, std::unique_ptr<T> object) {
        if (slot >= 0 && slot < kGlobalSlotCount) m_slots[slot].Set(std::move(object));
    }
    template <class T>
    T* Get(int slot) const {
        return slot >= 0 && slot < kGlobalSlotCount ? m_slots[slot].Get<T>() : nullptr;
    }
    bool IsEmpty(int slot) const { return slot < 0 || slot >= kGlobalSlotCount || m_slots[slot].IsEmpty(); }
    void Clear();

private:
    CGlobalSlot m_slots[kGlobalSlotCount];
};

// The result of one call of the loader: -1 failure (with its message), 1 a step done and more to
// come, 0 the last step done and the data loaded.
struct GlobalLoadResult {
    int code = -1;
    b_s message;
};

// The members that need a table's own type (Load, GetNeutralCityInfo, GetUnitGenerator) are
// defined with the loader (GlobalDataLoader.cpp), which includes the tables; the tables include this
// header, so the holder's own source knows none of them.
class CGlobalData {
public:
    CGlobalData() = default;
    CGlobalData(const CGlobalData&) = delete;
    CGlobalData& operator=(const CGlobalData&) = delete;
    ~CGlobalData();

    // Runs the next of the six steps (the step counter is process-wide): "Invalid parm" for a null
    // folder or environment, without running a step.
    GlobalLoadResult Load(const char* folder, IDBenvironment* env);
    bool IsLoaded() const { return m_loaded; }

    // The slot array, for the table loaders and for code that reads a slot by type.
    CGlobalDataTables& Tables() { return m_tables; }
    const CGlobalDataTables& Tables() const { return m_tables; }

    const CTextTable* GetTexts() const;
    // The enumeration table of L (null until built): GetEnumTable<LRaceCategory>().
    template <class L>
    const CEnumConstantTable<L>* GetEnumTable() const {
        return static_cast<const CEnumConstantTable<L>*>(m_tables.Get<CEnumTableBase>(L::kSlot));
    }
    // One accessor per enumeration slot, named in KY_ENUMERATIONS (GetAttackClassTable ...).
#define KY_ENUM_TABLE_ACCESSOR(L, slot, file, accessor, ...)                                                 \
    const L##Table* accessor() const {                                                                       \
        return static_cast<const L##Table*>(GetEnumTable<L>());                                              \
    }
    KY_ENUMERATIONS(KY_ENUM_TABLE_ACCESSOR)
#undef KY_ENUM_TABLE_ACCESSOR

    // The record tables kept as CGlobalObjectTable (null while empty).
    CGlobalObjectTable* GetBuildings() const;
    CGlobalObjectTable* GetRaces() const;
    CGlobalObjectTable* GetSubRaces() const;
    CGlobalObjectTable* GetLords() const;
    CGlobalObjectTable* GetSpells() const;
    CGlobalObjectTable* GetModifiers() const;
    // Attacks (39) and unit types (37): tables that the unit generator extends during play.
    CAttackTable* GetAttacks() const;
    CUnitTypeTable* GetUnits() const;
    CGlobalObjectTable* GetLandmarks() const;
    // Tile variations (45).
    const CTileVariation* GetTileVariations() const;
    // The city information of the race of category L_NEUTRAL; null when there is none.
    const CVillageInfo* GetNeutralCityInfo() const;
    const GlobalVariables* GetGlobalVariables() const;
    // Item types (41), noble actions (42), AI attitudes (46) and AI messages (47).
    TItemTypeList* GetItemTypes() const;
    CNobleActionTable* GetNobleActions() const;
    CAiAttitudesTable* GetAiAttitudes() const;
    CAiMessagesTable* GetAiMessages() const;
    // Transformations (43), dynamic upgrades (44) and the unit generator (49).
    const CUnitTransformTable* GetTransformations() const;
    const CDynUpgradeTable* GetDynUpgrades() const;
    IUnitGenerator* GetUnitGenerator() const;

private:
    CGlobalDataTables m_tables;
    bool m_loaded = false;
};

// The holder once the sixth step has succeeded; null before (no holder, or loading not finished).
CGlobalData* GlobalDataGet();
// The holder whether loaded or not (null when none): for showing what the steps have loaded so far.
CGlobalData* GlobalDataHolder();

// References of the holder: the first creates it, the last destroys it. A static guard holds one
// from program start to exit.
void GlobalDataAddRef();
void GlobalDataRelease();

// For the loader (GlobalDataLoader.h). Once loading starts, the guard's reference is dropped by an
// exit handler instead of by the guard's destructor (the first call registers it; later calls do
// nothing): the tables refer to static objects of other files that may be destroyed before the guard.
void GlobalDataDropGuardAtExit();
// Destroys the holder and, while a reference is held, creates an empty one.
void GlobalDataRenewHolder();
