/*
 * Streams a scenario's sub-race in either direction through one routine and finds sub-races in the
 * object map. The category rules the rest: for L_CUSTOM the object's own name and banner count,
 * while for the others the name is looked up in the global data and the banner is worked out by
 * BannerFromCategory. The constructor with a category and the reading branch of Stream both apply
 * that banner rule, so a differing number passed in or stored does not survive.
 */
#include "ScenLib/CNorSubRace.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/TSubRaceType.h"
#include "ScenLib/CNorScenException.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/INorvastStream.h"
#include "ScenLib/ScenStreamNames.h"
#include "ScenLib/StreamLookup.h"
#include "ScenLib/StreamOpener.h"

#include <iterator>

CNorSubRace::CNorSubRace(const CNorvastID& id) : INorScenarioObject(id), m_name(id) {}

CNorSubRace::CNorSubRace(const CNorvastID& id, const LSubRaceCategory& category, const CNorvastID& player,
                         const char* name, int32_t banner)
    : INorScenarioObject(id), m_category(category), m_player(player), m_name(id), m_banner(banner) {
    m_name.SetText(name);
    // A banner of 9 given with L_DWARF ends as 3; only L_CUSTOM keeps the number passed in.
    if (!(m_category == LSubRaceCategory::L_CUSTOM)) m_banner = BannerFromCategory(m_category);
}

CNorSubRace::~CNorSubRace() = default;

const char* CNorSubRace::GetName() const {
    if (m_category == LSubRaceCategory::L_CUSTOM) return m_name.c_str();
    // Looked up on every call. Without global data or its sub-race table the answer is an empty
    // text, not null.
    const CGlobalData* globals = GlobalDataGet();
    const CGlobalObjectTable* types = globals ? globals->GetSubRaces() : nullptr;
    if (!types) return "";
    for (const CGlobalObjectTable::Pair& pair : *types) {
        const auto* type = static_cast<const TSubRaceType*>(pair.second);
        if (type->GetCategory() == m_category) return type->GetName();
    }
    return "";
}

int32_t CNorSubRace::BannerFromCategory(const LSubRaceCategory& category) {
    if (!category.IsResolved()) return 0;
    // The position is the banner, so L_NEUTRAL_ELF at index 6 gives 6. An entry inserted in the
    // middle would shift the banners of all those after it.
    const LSubRaceCategory* order[] = {
        &LSubRaceCategory::L_HUMAN,          &LSubRaceCategory::L_UNDEAD,
        &LSubRaceCategory::L_HERETIC,        &LSubRaceCategory::L_DWARF,
        &LSubRaceCategory::L_NEUTRAL,        &LSubRaceCategory::L_NEUTRAL_HUMAN,
        &LSubRaceCategory::L_NEUTRAL_ELF,    &LSubRaceCategory::L_NEUTRAL_GREEN_SKIN,
        &LSubRaceCategory::L_NEUTRAL_DRAGON, &LSubRaceCategory::L_NEUTRAL_MARSH,
        &LSubRaceCategory::L_NEUTRAL_WATER,  &LSubRaceCategory::L_NEUTRAL_BARBARIAN,
        &LSubRaceCategory::L_NEUTRAL_WOLF,   &LSubRaceCategory::L_CUSTOM,
    };
    for (int32_t banner = 0; banner < static_cast<int32_t>(std::size(order)); ++banner)
        if (category == *order[banner]) return banner;
    return 0;
}

void CNorSubRace::Stream(INorvastObjectMap*, INorvastStreamEnv* env) {
    StreamOpener opener(env, scenstream::kSubRace, CStreamKeys());
    if (opener.HasFailed()) ThrowInvalidStream("");
    INorvastStream& s = *opener;
    s.BegRecord();
    // A copy is streamed, so a record with another identifier is refused without changing m_id.
    CNorvastID subRaceId = m_id;
    s.StreamId("SUBRACE_ID", &subRaceId);
    // The map keys the object by its identifier: a record of another one cannot be this object.
    if (subRaceId != m_id) {
        char text[CNorvastID::kTextSize];
        ThrowInvalidValue("SUBRACE_ID", subRaceId.ToString(text));
    }
    StreamLookup(s, "SUBRACE", m_category, LoadedEnumTable<LSubRaceCategory>());
    s.StreamId("PLAYER_ID", &m_player);
    if (env->GetEnvType() == kStreamEnvFile) {
        // Written as 0; a number read ends in this local and is dropped.
        int32_t number = 0;
        s.StreamInt("NUMBER", &number);
    }
    s.StreamText("NAME_TXT", &m_name);
    // Without the field the category decides, even for L_CUSTOM, which then gets 13.
    if (s.HasField("BANNER"))
        s.StreamInt("BANNER", &m_banner);
    else
        m_banner = BannerFromCategory(m_category);
    // Needs the category streamed above: a stored banner of 9 with L_DWARF becomes 3.
    if (s.IsReading() && !(m_category == LSubRaceCategory::L_CUSTOM))
        m_banner = BannerFromCategory(m_category);
    s.EndRecord();
}

CNorSubRace* FindSubRace(const INorvastObjectMap* map, const LSubRaceCategory& category) {
    if (!map) return nullptr;
    for (iterator_omap it(map, kIdTypeSubRace); !it.IsEnd(); it.Next()) {
        auto* subRace = dynamic_cast<CNorSubRace*>(it.GetObject());
        if (subRace && subRace->GetCategory() == category) return subRace;
    }
    return nullptr;
}

void GetSubRacesOfPlayer(const INorvastObjectMap* map, const CNorvastID& player,
                         KyVector<CNorvastID>& result) {
    // Cleared before the map is tested, so a null map gives an empty result, not the caller's old
    // entries.
    result.clear();
    if (!map) return;
    for (iterator_omap it(map, kIdTypeSubRace); !it.IsEnd(); it.Next()) {
        const auto* subRace = dynamic_cast<const CNorSubRace*>(it.GetObject());
        if (subRace && subRace->GetPlayer() == player) result.push_back(*it.GetId());
    }
}
