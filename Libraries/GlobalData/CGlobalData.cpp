/*
 * Owns the single holder of the global data and controls its lifetime by a reference count. A
 * static guard takes the first reference during static initialisation; it is given back either by
 * an exit handler or by the guard's destructor, whichever comes first. The holder keeps its tables
 * in type-tagged slots, and the accessors return null for an empty slot. GlobalDataGet hides the
 * holder until loading has finished, while GlobalDataHolder shows it at any stage.
 */
#include "GlobalData/CGlobalData.h"

#include <cstdlib>

namespace {

// Process-wide state, constant-initialised so it exists before any other code runs.
CGlobalData* s_holder = nullptr;
int s_references = 0;

// The first reference, taken before main and dropped at exit. The tables refer to static objects
// of other files (the built-in enumeration constants) which may be destroyed before a static
// object of this file; so once loading starts, the reference is dropped by an exit handler
// registered then (GlobalDataDropGuardAtExit), which runs before any static object is destroyed.
bool s_guardHeld = false;
bool s_exitHandlerSet = false;

void DropGuardReference() {
    if (!s_guardHeld) return;
    // Cleared before the release, so that when both the exit handler and the guard's destructor
    // run, the second call does nothing and the count drops once.
    s_guardHeld = false;
    GlobalDataRelease();
}

struct GlobalDataGuard {
    GlobalDataGuard() {
        s_guardHeld = true;
        GlobalDataAddRef();
    }
    ~GlobalDataGuard() { DropGuardReference(); }
};
GlobalDataGuard s_guard;

} // namespace

void CGlobalSlot::Reset() {
    // The slot is emptied before the object is destroyed, so a destructor that looks at this slot
    // finds null instead of a half-destroyed object.
    void* object = m_object;
    void (*destroy)(void*) = m_destroy;
    m_object = nullptr;
    m_destroy = nullptr;
    m_tag = nullptr;
    if (object && destroy) destroy(object);
}

void CGlobalDataTables::Clear() {
    // Goes from the highest slot down, so an object is destroyed while those in lower slots still
    // exist.
    for (int slot = kGlobalSlotCount - 1; slot >= 0; --slot)
        m_slots[slot].Reset();
}

// Destroying m_tables clears the slots. Each slot deletes through the function stored by Set, so
// the table types need not be complete here.
CGlobalData::~CGlobalData() = default;

const CTextTable* CGlobalData::GetTexts() const {
    // Get only compares the type tag and casts, so a forward declaration is enough. The type named
    // must be exactly the one stored: asking for a base class gives null.
    return m_tables.Get<CTextTable>(kSlotTexts);
}

CGlobalObjectTable* CGlobalData::GetBuildings() const {
    return m_tables.Get<CGlobalObjectTable>(kSlotBuildings);
}
CGlobalObjectTable* CGlobalData::GetRaces() const {
    return m_tables.Get<CGlobalObjectTable>(kSlotRaces);
}
CGlobalObjectTable* CGlobalData::GetSubRaces() const {
    return m_tables.Get<CGlobalObjectTable>(kSlotSubRaces);
}
CGlobalObjectTable* CGlobalData::GetLords() const {
    return m_tables.Get<CGlobalObjectTable>(kSlotLords);
}
CGlobalObjectTable* CGlobalData::GetSpells() const {
    return m_tables.Get<CGlobalObjectTable>(kSlotSpells);
}
CGlobalObjectTable* CGlobalData::GetModifiers() const {
    return m_tables.Get<CGlobalObjectTable>(kSlotModifiers);
}
CAttackTable* CGlobalData::GetAttacks() const {
    return m_tables.Get<CAttackTable>(kSlotAttacks);
}
CUnitTypeTable* CGlobalData::GetUnits() const {
    return m_tables.Get<CUnitTypeTable>(kSlotUnits);
}
CGlobalObjectTable* CGlobalData::GetLandmarks() const {
    return m_tables.Get<CGlobalObjectTable>(kSlotLandmarks);
}
const CTileVariation* CGlobalData::GetTileVariations() const {
    return m_tables.Get<CTileVariation>(kSlotTileVariations);
}
const GlobalVariables* CGlobalData::GetGlobalVariables() const {
    return m_tables.Get<GlobalVariables>(kSlotGlobalVariables);
}
TItemTypeList* CGlobalData::GetItemTypes() const {
    return m_tables.Get<TItemTypeList>(kSlotItemTypes);
}
CNobleActionTable* CGlobalData::GetNobleActions() const {
    return m_tables.Get<CNobleActionTable>(kSlotNobleActions);
}
CAiAttitudesTable* CGlobalData::GetAiAttitudes() const {
    return m_tables.Get<CAiAttitudesTable>(kSlotAiAttitudes);
}
CAiMessagesTable* CGlobalData::GetAiMessages() const {
    return m_tables.Get<CAiMessagesTable>(kSlotAiMessages);
}
const CUnitTransformTable* CGlobalData::GetTransformations() const {
    return m_tables.Get<CUnitTransformTable>(kSlotTransformations);
}
const CDynUpgradeTable* CGlobalData::GetDynUpgrades() const {
    return m_tables.Get<CDynUpgradeTable>(kSlotDynUpgrades);
}

CGlobalData* GlobalDataGet() {
    return s_holder && s_holder->IsLoaded() ? s_holder : nullptr;
}

CGlobalData* GlobalDataHolder() {
    return s_holder;
}

void GlobalDataAddRef() {
    // Only the step from 0 to 1 creates a holder; it starts empty and not loaded.
    if (s_references++ == 0) s_holder = new CGlobalData;
}

void GlobalDataRelease() {
    // A release without a matching reference is ignored, so the count never goes below zero.
    if (s_references <= 0) return;
    if (--s_references == 0) {
        CGlobalData* holder = s_holder;
        // The global pointer is cleared first, so table destructors that call GlobalDataGet
        // receive null rather than the holder being deleted.
        s_holder = nullptr;
        delete holder;
    }
}

void GlobalDataDropGuardAtExit() {
    if (s_exitHandlerSet) return;
    s_exitHandlerSet = true;
    // Exit handlers and static destructors run in reverse order of registration, so this one runs
    // before the destructors of static objects that were complete when it was registered.
    std::atexit(DropGuardReference);
}

void GlobalDataRenewHolder() {
    delete s_holder;
    // The reference count stays as it was, so holders of references need not take new ones, but
    // any pointer obtained from the old holder or its tables is now dangling and must be fetched
    // again.
    s_holder = s_references > 0 ? new CGlobalData : nullptr;
}
