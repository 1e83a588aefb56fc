/*
 * Reads races with their companion lists, checks their references, and answers questions about
 * race categories and soldiers. TRaceType::Read stores units and the protection as plain
 * identifiers; Link later looks them up in the unit and modifier tables, skipping a table that is
 * not loaded. LinkRaceTypes runs that pass over the whole table and then requires the four main
 * playable categories to be present. The soldier searches all end in the overload that takes a
 * predicate.
 */
#include "GlobalData/TRaceType.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/CUnitTypeTable.h"
#include "GlobalData/GlobalDbRead.h"
#include "GlobalData/KyDbException.h"

#include <cstdio>

namespace {

// Reads FIELD_1..FIELD_count into `out`, keeping the non-empty identifiers in field order; one that
// repeats an earlier one of the group throws the duplicate-record error.
void ReadIdGroup(KyVector<CNorvastID>& out, CDBTable& table, const char* prefix, int count) {
    // Field numbers start at 1, so the prefix "SOLDIER_" with count 5 reads SOLDIER_1 to
    // SOLDIER_5. The longest such name takes 9 characters and the terminator, which fits the
    // 16-byte buffer.
    for (int i = 1; i <= count; ++i) {
        char field[16];
        std::snprintf(field, sizeof field, "%s%d", prefix, i);
        CNorvastID id;
        DbReadId(id, table, field);
        // Empty fields leave no gap: with LEADER_2 empty, the identifier of LEADER_3 becomes the
        // second entry. A position in the list is therefore not always the field number. Skipping
        // here also keeps several empty fields from counting as duplicates.
        if (id.IsEmpty()) continue;
        for (const CNorvastID& known : out)
            if (known == id) ThrowDbDuplicateRecord(table.GetName(), id);
        out.push_back(id);
    }
}

// Looks the unit up by identifier and asks for its soldier interface. Callers test the result for
// null before they read the branch.
const IUsSoldier* SoldierView(const CUnitTypeTable& units, const CNorvastID& id) {
    return QueryIUsSoldier(static_cast<const IUsUnit*>(units.Find(id)));
}

} // namespace

TRaceType::~TRaceType() = default;

std::unique_ptr<TRaceType> TRaceType::Read(CDBTable& table, const char* folder, IDBenvironment* env,
                                           const CGlobalData& holder) {
    auto race = std::make_unique<TRaceType>();
    Data& d = race->m_data;
    CNorvastID id;
    DbReadId(id, table, "RACE_ID");
    race->SetId(id);
    ReadEnumField(d.category, table, "RACE_TYPE", holder.GetRaceCategoryTable());
    DbReadTextRef(d.name, table, "NAME_TXT", holder.GetTexts());
    DbReadBool(d.playable, table, "PLAYABLE");
    // The companion lists are selected by the race's identifier, so RACE_ID has to be read first.
    // The flag separates the two player lists: true for male, false for female.
    d.cityInfo = std::make_unique<CVillageInfo>(id, folder, env);
    d.leaderNames = std::make_unique<CRaceLeaderNames>(id, folder, env);
    d.malePlayers = std::make_unique<CRacePlayerDesc>(id, true, folder, env);
    d.femalePlayers = std::make_unique<CRacePlayerDesc>(id, false, folder, env);
    DbReadPercent(d.regeneration, table, "REGEN_H");
    DbReadInt(d.scout, table, "SCOUT");
    DbReadCurrency(d.income, table, "INCOME");
    DbReadId(d.protection, table, "PROTECTION");
    DbReadId(d.guardian, table, "GUARDIAN");
    DbReadId(d.noble, table, "NOBLE");
    ReadIdGroup(d.soldiers, table, "SOLDIER_", kMaxSoldiers);
    ReadIdGroup(d.leaders, table, "LEADER_", kMaxLeaders);
    return race;
}

const CRacePlayerDesc* TRaceType::GetPlayerDesc(bool male) const {
    return male ? m_data.malePlayers.get() : m_data.femalePlayers.get();
}

// The index counts from 1: index 1 gives the first stored leader, while 0 and GetLeaderCount() + 1
// give the invalid identifier. The count is of non-empty fields, so it can be below kMaxLeaders.
CNorvastID TRaceType::GetLeader(int index) const {
    if (index < 1 || index > GetLeaderCount()) return g_invalidNorvastId;
    return m_data.leaders[static_cast<size_t>(index - 1)];
}

CNorvastID TRaceType::FindSoldier(const LUnitBranch& branch) const {
    const CGlobalData* holder = GlobalDataGet();
    return holder ? FindSoldier(branch, *holder) : g_invalidNorvastId;
}

// Wraps the branch test in a predicate for the overload below. A listed soldier without a soldier
// view is passed over, and with no unit table loaded the answer is the invalid identifier.
CNorvastID TRaceType::FindSoldier(const LUnitBranch& branch, const CGlobalData& holder) const {
    const CUnitTypeTable* units = holder.GetUnits();
    if (!units) return g_invalidNorvastId;
    return FindSoldier([&](const CNorvastID& soldier) {
        const IUsSoldier* view = SoldierView(*units, soldier);
        return view && view->GetBranch() == branch;
    });
}

// An empty `accept` selects nothing; testing it before the call matters because calling an empty
// std::function throws.
CNorvastID TRaceType::FindSoldier(const std::function<bool(const CNorvastID&)>& accept) const {
    for (const CNorvastID& soldier : m_data.soldiers)
        if (accept && accept(soldier)) return soldier;
    return g_invalidNorvastId;
}

// Throws at the first broken reference, so one run reports one problem. The city information is
// linked even when the unit table is absent.
void TRaceType::Link(const CGlobalData& holder) {
    const CNorvastID& id = GetId();
    // The units are checked only when they are part of the loaded data.
    if (const CUnitTypeTable* units = holder.GetUnits()) {
        CheckGlobalLink(id, m_data.guardian, units, kFileName);
        CheckGlobalLink(id, m_data.noble, units, kFileName);
        for (int i = 1; i <= GetLeaderCount(); ++i)
            CheckGlobalLink(id, GetLeader(i), units, kFileName);
        for (const CNorvastID& soldier : m_data.soldiers)
            CheckGlobalLink(id, soldier, units, kFileName);

        // A race without soldiers skips the branch check. One with soldiers must cover all five
        // branches, and as at most five fields are read, that takes exactly one soldier per
        // branch: a race listing four fails here.
        if (!m_data.soldiers.empty()) {
            const LUnitBranch* branches[] = {&LUnitBranch::L_FIGHTER, &LUnitBranch::L_ARCHER,
                                             &LUnitBranch::L_MAGE, &LUnitBranch::L_SPECIAL,
                                             &LUnitBranch::L_SIDESHOW};
            for (const LUnitBranch* branch : branches) {
                bool found = false;
                for (const CNorvastID& soldier : m_data.soldiers) {
                    // An unknown unit is reported as a link error before its view is asked for, so
                    // it does not show up as a missing branch.
                    if (!units->Find(soldier)) ThrowGlobalLinkError(id, soldier, kFileName);
                    const IUsSoldier* view = SoldierView(*units, soldier);
                    if (view && view->GetBranch() == *branch) {
                        found = true;
                        break;
                    }
                }
                if (!found) {
                    char idText[CNorvastID::kTextSize];
                    ThrowDbFormatted("GLOBAL: Error missing unit branch '%s' for '%s'", branch->GetText(),
                                     id.ToString(idText));
                }
            }
        }
    }
    if (m_data.cityInfo) m_data.cityInfo->Link(holder);
    // The protection is checked only when the modifiers are part of the loaded data.
    const CNorvastID& protection = m_data.protection;
    const CGlobalObjectTable* modifiers = holder.GetModifiers();
    // An empty protection is accepted; only an identifier that the modifier table lacks is an
    // error.
    if (modifiers && !protection.IsEmpty() && !modifiers->Find(protection)) {
        char idText[CNorvastID::kTextSize];
        ThrowDbFormatted("GLOBAL: Invalid protection modifier for capital '%s'", id.ToString(idText));
    }
}

std::unique_ptr<CGlobalObjectTable> LoadRaceTypes(CGlobalDataTables&, const char* folder, IDBenvironment* env,
                                                  CGlobalData& holder) {
    auto races = std::make_unique<CGlobalObjectTable>();
    ReadGlobalObjectTable(*races, env, folder, TRaceType::kFileName,
                          [&](CDBTable& table) { return TRaceType::Read(table, folder, env, holder); });
    return races;
}

// Links first, so a broken reference in a race is reported before a missing category. L_NEUTRAL is
// not among the required categories.
void LinkRaceTypes(const CGlobalObjectTable& races, const CGlobalData& holder) {
    races.LinkAll(holder);
    const LRaceCategory* required[] = {&LRaceCategory::L_HUMAN, &LRaceCategory::L_DWARF,
                                       &LRaceCategory::L_HERETIC, &LRaceCategory::L_UNDEAD};
    for (const LRaceCategory* category : required)
        if (!races.FindRaceByCategory(*category)) ThrowDbMissing(TRaceType::kFileName, category->GetText());
}

// Unlike the list in LinkRaceTypes, this one includes L_NEUTRAL, so the neutral race counts as a
// main one here.
bool IsOutsideMainRaces(const LRaceCategory& category) {
    const LRaceCategory* main[] = {&LRaceCategory::L_HUMAN, &LRaceCategory::L_UNDEAD,
                                   &LRaceCategory::L_HERETIC, &LRaceCategory::L_DWARF,
                                   &LRaceCategory::L_NEUTRAL};
    for (const LRaceCategory* race : main)
        if (category == *race) return false;
    return true;
}

// L_NE is the fallback for L_NEUTRAL and for unlisted categories alike, so the terrain cannot be
// turned back into one race category.
LTerrainCategory RaceToSubRaceCategory(const LRaceCategory& category) {
    if (category == LRaceCategory::L_HUMAN) return LTerrainCategory::L_HU;
    if (category == LRaceCategory::L_HERETIC) return LTerrainCategory::L_HE;
    if (category == LRaceCategory::L_UNDEAD) return LTerrainCategory::L_UN;
    if (category == LRaceCategory::L_DWARF) return LTerrainCategory::L_DW;
    return LTerrainCategory::L_NE;
}

// Returns the first match in table order, so a later race of the same category is not reached. The
// cast is valid only when the table holds races; on a table of other records the call is
// undefined.
TRaceType* CGlobalObjectTable::FindRaceByCategory(const LRaceCategory& category) const {
    for (const Pair& pair : *this) {
        auto* race = static_cast<TRaceType*>(pair.second);
        if (race->GetCategory() == category) return race;
    }
    return nullptr;
}
