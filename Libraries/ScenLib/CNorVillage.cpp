/*
 * Holds what a village adds to a fortification: its size, protection and regeneration bonuses,
 * growth and riot turns, and the races that owned it before. Regeneration, scouting range and
 * protection are looked up by size in a table that GetCityInfo picks from the current owner, so a
 * change of owner or size alters them without further steps. The previous owners are kept as a
 * list without duplicates but streamed as one flag for each of four races.
 */
#include "ScenLib/CNorVillage.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/CVillageInfo.h"
#include "GlobalData/TRaceType.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/INorvastStream.h"
#include "ScenLib/StreamFieldHelpers.h"

#include <algorithm>

namespace {

// The previous-owner flags in stream order, and the order reading adds the races in.
struct PreviousOwnerFlag {
    const char* field;
    const LRaceCategory* race;
};
// The table holds addresses, which are valid even before the category objects are constructed.
// Reading compares these addresses with those in kVillageOwnerReadOrder, so both tables must name
// the same objects.
const PreviousOwnerFlag kVillageOwnerFlags[] = {
    {"P_O_UN", &LRaceCategory::L_UNDEAD},
    {"P_O_HE", &LRaceCategory::L_HERETIC},
    {"P_O_HU", &LRaceCategory::L_HUMAN},
    {"P_O_DW", &LRaceCategory::L_DWARF},
};
const LRaceCategory* const kVillageOwnerReadOrder[] = {&LRaceCategory::L_UNDEAD, &LRaceCategory::L_HUMAN,
                                                       &LRaceCategory::L_HERETIC, &LRaceCategory::L_DWARF};

} // namespace

CNorVillage::CNorVillage(const CNorvastID& id) : CFortification(id, kSide, kSide) {
    // Room for one entry per race in the flag table.
    m_previousOwners.reserve(4);
}

CNorVillage::~CNorVillage() = default;

void CNorVillage::FillSchemaSample() {
    CFortification::FillSchemaSample();
    m_size = kMinSize;
}

LFortCategory CNorVillage::GetCategory() const {
    return LFortCategory::L_VILLAGE;
}

const CVillageInfo* CNorVillage::GetCityInfo(const INorvastObjectMap* map) const {
    // Neutral owners are handled first, as their table comes from the global data and not from a
    // race.
    if (IsNeutralPlayer(GetOwner(), map)) {
        const CGlobalData* globals = GlobalDataGet();
        return globals ? globals->GetNeutralCityInfo() : nullptr;
    }
    const TRaceType* race = GetOwnerRace(map);
    return race ? race->GetCityInfo() : nullptr;
}

int32_t CNorVillage::GetRegeneration(const INorvastObjectMap* map) const {
    const CVillageInfo* info = GetCityInfo(map);
    if (!info || m_size < kMinSize || m_size > kMaxSize) return 0;
    const int32_t regeneration = info->GetRegeneration(m_size).Get();
    // The bonus is a percentage of the table value and fractions are dropped: 15 with a bonus of
    // 25 gives 15 + 3 = 18.
    return regeneration + regeneration * m_regenerationBonus.Get() / 100;
}

int32_t CNorVillage::GetScoutRange(const INorvastObjectMap* map) const {
    const CVillageInfo* info = GetCityInfo(map);
    return info ? info->GetScout(m_size) : 0;
}

int32_t CNorVillage::GetTier(const INorvastObjectMap*) const {
    return m_size;
}

void CNorVillage::GetProtectionModifiers(const INorvastObjectMap* map, KyVector<CNorvastID>& out) const {
    out.clear();
    const CVillageInfo* info = GetCityInfo(map);
    const bool known = info && m_size >= kMinSize && m_size <= kMaxSize;
    // The first entry is written even when nothing is known, then as the empty id, so a caller
    // must expect one. The bonus, if there is one, always comes second.
    out.push_back(known ? info->GetProtection(m_size) : CNorvastID());
    if (!m_protectionBonus.IsEmpty()) out.push_back(m_protectionBonus);
}

void CNorVillage::StreamOwnFields(INorvastObjectMap*, INorvastStream& s) {
    s.StreamId("PROTECT_B", &m_protectionBonus);
    StreamPercent(s, "REGEN_B", &m_regenerationBonus);
    // No member stands behind this field: 0 is written, and a value read is dropped.
    int32_t morale = 0;
    s.StreamInt("MORALE", &morale);
    StreamTurn(s, "GROWTH_T", &m_growthTurn);
    StreamLimit(s, "SIZE", &m_size, kMinSize, kMaxSize);
    bool flags[std::size(kVillageOwnerFlags)] = {};
    for (size_t i = 0; i < std::size(kVillageOwnerFlags); ++i) {
        // Only races in the flag table are stored; another race in the list would be lost on
        // saving.
        flags[i] = HasPreviousOwner(*kVillageOwnerFlags[i].race);
        s.StreamBool(kVillageOwnerFlags[i].field, &flags[i]);
    }
    if (s.IsReading()) {
        // The old list is cleared first, since the entries are added without a duplicate test. The
        // order of the list comes from the read order, not from the fields: with P_O_HE and P_O_HU
        // both set, human precedes heretic.
        m_previousOwners.clear();
        for (const LRaceCategory* race : kVillageOwnerReadOrder)
            for (size_t i = 0; i < std::size(kVillageOwnerFlags); ++i)
                if (flags[i] && kVillageOwnerFlags[i].race == race) m_previousOwners.push_back(*race);
    }
    StreamTurn(s, "RIOT_T", &m_riotTurn);
}

bool CNorVillage::ChangeVillageOwner(const CScenarioVisitor&, const CNorvastID& owner,
                                     const CNorvastID& subRace) {
    return SetOwner(owner, subRace);
}

bool CNorVillage::ChangeVillageSize(const CScenarioVisitor&, int32_t size) {
    if (size < kMinSize) return false;
    m_size = size;
    return true;
}

bool CNorVillage::ChangePreviousOwner(const CScenarioVisitor&, const LRaceCategory& race, bool add) {
    auto it = std::find(m_previousOwners.begin(), m_previousOwners.end(), race);
    if (add) {
        // Adding a race already listed or removing one that is absent is refused, which keeps each
        // race in the list at most once.
        if (it != m_previousOwners.end()) return false;
        m_previousOwners.push_back(race);
        return true;
    }
    if (it == m_previousOwners.end()) return false;
    m_previousOwners.erase(it);
    return true;
}

bool CNorVillage::HasPreviousOwner(const LRaceCategory& race) const {
    return std::find(m_previousOwners.begin(), m_previousOwners.end(), race) != m_previousOwners.end();
}

bool IsVillageInRiot(const CFortification* fortification) {
    // The cast gives null for a null pointer and for other kinds of fortification, so both count
    // as not rioting. A riot turn of 0 means no riot.
    const auto* village = dynamic_cast<const CNorVillage*>(fortification);
    return village && village->GetRiotTurn().Get() != 0;
}
