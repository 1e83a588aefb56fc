/*
 * Holds the state of one player, guards each change to it, streams it as one record and answers
 * questions about the players of an object map. Most setters test their argument first and assign
 * only afterwards, so a refusal leaves the player untouched. The race is held twice: m_race is the
 * stored identifier, m_raceType the record reached through the lord, and CheckLord makes sure
 * during streaming that both agree. The free functions follow the identifiers kept in the player
 * to its spells and buildings, and their change variants check the object's class before asking
 * the map for it.
 */
#include "ScenLib/CNorPlayer.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/TLordType.h"
#include "GlobalData/TRaceType.h"
#include "ScenLib/CNorScenException.h"
#include "ScenLib/CPlayerBuildings.h"
#include "ScenLib/CPlayerKnownSpells.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/INorvastStream.h"
#include "ScenLib/ScenStreamNames.h"
#include "ScenLib/StreamFieldHelpers.h"
#include "ScenLib/StreamLookup.h"
#include "ScenLib/StreamOpener.h"

#include <cstring>

namespace {

// One field name for each allowed spy. If kMaxSpies grows without a new name here, the array ends
// in null pointers that StreamSpies would pass on as field names.
const char* const kSpyFields[CNorPlayer::kMaxSpies] = {"SPY_1", "SPY_2", "SPY_3"};

// Built on the first call and shared afterwards, so the returned reference stays valid after the
// call.
const CCurrency& ZeroAmount() {
    static const CCurrency zero("G0000:R0000:Y0000:E0000:W0000");
    return zero;
}

// Gives null when the global data, its lord table or the lord is missing, so callers test one
// result for all three. The cast relies on that table holding TLordType records.
const TLordType* FindLord(const CNorvastID& lord) {
    const CGlobalData* globals = GlobalDataGet();
    const CGlobalObjectTable* lords = globals ? globals->GetLords() : nullptr;
    return lords ? static_cast<const TLordType*>(lords->Find(lord)) : nullptr;
}

const TRaceType* FindRace(const CNorvastID& race) {
    const CGlobalData* globals = GlobalDataGet();
    const CGlobalObjectTable* races = globals ? globals->GetRaces() : nullptr;
    return races ? static_cast<const TRaceType*>(races->Find(race)) : nullptr;
}

// An unresolved race is not playable, and IsNeutralRace therefore counts it as neutral.
bool IsPlayableRace(const LRaceCategory& race) {
    return race.IsResolved() && (race == LRaceCategory::L_HUMAN || race == LRaceCategory::L_HERETIC ||
                                 race == LRaceCategory::L_UNDEAD || race == LRaceCategory::L_DWARF);
}

// The race category of the player under `id`; unresolved when there is none.
LRaceCategory RaceOfPlayer(const CNorvastID& id, const INorvastObjectMap* map) {
    const CNorPlayer* player = GetPlayer(map, id);
    return player ? player->GetRaceCategory() : LRaceCategory();
}

} // namespace

// Lord, race and race record stay empty here; they are filled when the player is streamed in.
CNorPlayer::CNorPlayer(const CNorvastID& id)
    : INorScenarioObject(id), m_name(id), m_description(id), m_bank(ZeroAmount()), m_spellBank(ZeroAmount()) {
}

// The values are taken as given. The setters' limits on face, breaks and number of spies are not
// applied, so the caller must supply data that already keeps them.
CNorPlayer::CNorPlayer(const CNorvastID& id, const CNorPlayerData& data)
    : INorScenarioObject(id), m_name(id), m_description(id), m_face(data.face), m_race(data.race),
      m_lord(data.lord), m_attitude(data.attitude), m_breaks(data.breaks), m_fog(data.fog),
      m_knownSpells(data.knownSpells), m_buildings(data.buildings), m_researchTurn(data.researchTurn),
      m_constructionTurn(data.constructionTurn), m_spies(data.spies), m_bank(data.bank),
      m_spellBank(data.spellBank), m_human(data.human), m_capturedBy(data.capturedBy) {
    m_name.SetText(data.name);
    m_description.SetText(data.description);
    // Needs m_lord, which the initializer list has set by now. The result is null when the lord or
    // its race cannot be found.
    m_raceType = FindRaceType();
}

CNorPlayer::~CNorPlayer() = default;

// Reads the record kept in m_raceType and looks nothing up, so it stays unresolved until
// construction or reading has found one.
LRaceCategory CNorPlayer::GetRaceCategory() const {
    return m_raceType ? m_raceType->GetCategory() : LRaceCategory();
}

const TLordType* CNorPlayer::GetLordType() const {
    return FindLord(m_lord);
}

LLordCategory CNorPlayer::GetLordCategory() const {
    const TLordType* lord = GetLordType();
    return lord ? lord->GetCategory() : LLordCategory();
}

const TRaceType* CNorPlayer::FindRaceType() const {
    const TLordType* lord = GetLordType();
    return lord ? FindRace(lord->GetRaceId()) : nullptr;
}

bool CNorPlayer::SetBank(const CScenarioVisitor&, const CCurrency& amount) {
    if (!amount.IsValid()) return false;
    m_bank = amount;
    return true;
}

bool CNorPlayer::SetSpellBank(const CScenarioVisitor&, const CCurrency& amount) {
    if (!amount.IsValid()) return false;
    m_spellBank = amount;
    return true;
}

bool CNorPlayer::ChangeLord(const CVisitorPlayerChangeLord&, const CNorvastID& lord) {
    if (!HasRace()) return false;
    const TLordType* type = FindLord(lord);
    // The new lord must share the player's race. That is also why m_raceType needs no new lookup
    // after the change: it still describes the right race.
    if (!type || type->GetRaceId() != m_race) return false;
    m_lord = lord;
    return true;
}

bool CNorPlayer::AddSpy(const CVisitorPlayerAddSpy&, const CNorvastID& player) {
    if (player == m_id) return false;
    // A player already in the set passes even when the set is full, and the insert then changes
    // nothing. With spies A, B and C, adding B returns true and adding D returns false.
    if (!m_spies.contains(player) && m_spies.size() >= static_cast<size_t>(kMaxSpies)) return false;
    m_spies.insert(player);
    return true;
}

bool CNorPlayer::DelSpy(const CVisitorPlayerDelSpy&, const CNorvastID& player) {
    // The erase reports how many entries it removed, 0 or 1, which becomes the answer.
    return m_spies.erase(player) != 0;
}

bool CNorPlayer::SetFace(const CVisitorPlayerChangeFace&, int32_t face) {
    if (face < 0 || face > kMaxFace) return false;
    m_face = face;
    return true;
}

bool CNorPlayer::SetName(const CVisitorPlayerChangeName&, const char* text) {
    if (!text) return false;
    // strnlen stops looking after kMaxName characters, so a longer text is cut and is not scanned
    // to its end.
    m_name.SetText(b_s(text, strnlen(text, kMaxName)));
    return true;
}

bool CNorPlayer::SetDescription(const CVisitorPlayerChangeDescription&, const char* text) {
    if (!text) return false;
    m_description.SetText(text);
    return true;
}

bool CNorPlayer::SetCapturedBy(const CVisitorPlayerCapturedBy&, const CNorvastID& captor) {
    // The first captor is final. Passing an empty identifier to a free player is accepted but
    // leaves it free, so a later call can still set a captor.
    if (IsCaptured()) return false;
    m_capturedBy = captor;
    return true;
}

bool CNorPlayer::SetHuman(const CVisitorChangePlayerType&, bool human) {
    m_human = human;
    return true;
}

bool CNorPlayer::SetBreaks(const CVisitorPlayerBrAlliance&, int32_t breaks) {
    if (breaks < 0) return false;
    m_breaks = breaks;
    return true;
}

bool CNorPlayer::SetResearchTurn(const CScenarioVisitor&, int32_t turn) {
    // The number is tested while it is still a plain integer, before a TurnValue is made of it.
    if (!TurnValue::IsValidTurnValue(turn)) return false;
    m_researchTurn = TurnValue(turn);
    return true;
}

bool CNorPlayer::SetConstructionTurn(const CScenarioVisitor&, int32_t turn) {
    if (!TurnValue::IsValidTurnValue(turn)) return false;
    m_constructionTurn = TurnValue(turn);
    return true;
}

void CNorPlayer::Stream(INorvastObjectMap*, INorvastStreamEnv* env) {
    StreamOpener opener(env, scenstream::kPlayer, CStreamKeys());
    if (opener.HasFailed()) ThrowInvalidStream("");
    INorvastStream& s = *opener;
    const bool reading = s.IsReading();

    s.BegRecord();
    // A copy is streamed so that a foreign identifier in the record cannot overwrite m_id before
    // the two are compared.
    CNorvastID playerId = m_id;
    s.StreamId("PLAYER_ID", &playerId);
    // The map keys the object by its identifier: a record of another one cannot be this object.
    if (playerId != m_id) {
        char text[CNorvastID::kTextSize];
        ThrowInvalidValue("PLAYER_ID", playerId.ToString(text));
    }
    s.StreamText("NAME_TXT", &m_name);
    s.StreamText("DESC_TXT", &m_description);
    s.StreamId("LORD_ID", &m_lord);
    s.StreamId("RACE_ID", &m_race);
    s.StreamId("FOG_ID", &m_fog);
    s.StreamId("KNOWN_ID", &m_knownSpells);
    s.StreamId("BUILDS_ID", &m_buildings);
    s.StreamInt("FACE", &m_face);
    s.StreamInt("QTY_BREAKS", &m_breaks);
    s.StreamCurrency("BANK", &m_bank);
    s.StreamBool("IS_HUMAN", &m_human);
    // The field is optional when reading. Without it a human player starts with an empty spell
    // bank and any other player gets a copy of its bank, so 200 gold in BANK gives 200 gold here
    // too. BANK and IS_HUMAN must therefore be read before this step.
    if (s.HasField("SPELL_BANK"))
        s.StreamCurrency("SPELL_BANK", &m_spellBank);
    else if (reading)
        m_spellBank = m_human ? ZeroAmount() : m_bank;
    StreamLookup(s, "ATTITUDE", m_attitude, LoadedEnumTable<LAttitudesCategory>());
    StreamTurn(s, "RESEAR_T", &m_researchTurn);
    StreamTurn(s, "CONSTR_T", &m_constructionTurn);
    StreamSpies(s);
    // A record without this field leaves m_capturedBy as it was, which is empty for a player built
    // from its identifier alone.
    if (s.HasField("CAPT_BY")) s.StreamId("CAPT_BY", &m_capturedBy);
    // Has to follow LORD_ID and RACE_ID, which it compares. It is left out while only the schema
    // is being recorded.
    if (!IsRecordingSchema(s)) CheckLord(reading);
    s.EndRecord();
}

// Reading adds every stored spy to the set; writing stores the first three of the set.
void CNorPlayer::StreamSpies(INorvastStream& stream) {
    if (stream.IsReading()) {
        for (const char* field : kSpyFields) {
            CNorvastID spy;
            stream.StreamId(field, &spy);
            // An empty field means no spy in that place, and a spy stored twice ends up in the set
            // once.
            if (!spy.IsEmpty()) m_spies.insert(spy);
        }
        return;
    }
    auto it = m_spies.begin();
    for (const char* field : kSpyFields) {
        CNorvastID spy;
        // Once the set is used up, the remaining fields are written with an empty identifier: with
        // two spies, SPY_3 is written empty.
        if (it != m_spies.end()) spy = *it++;
        stream.StreamId(field, &spy);
    }
}

// The lord must be one of the global data, of a race of the global data, and that race is the
// player's race: the race record is found through the lord, so a player whose lord belongs to
// another race, or who has no race, would read as a player of another race or none. Both
// directions check, so that no save is written that could not be read back.
void CNorPlayer::CheckLord(bool reading) {
    const TLordType* lord = GetLordType();
    const TRaceType* race = lord ? FindRace(lord->GetRaceId()) : nullptr;
    char text[CNorvastID::kTextSize];
    // A null race covers both a missing lord and a lord whose race has no record. The lines below
    // use the lord without testing it, so they depend on this throw.
    if (!race) ThrowScenarioFormatted("PLAYER: Invalid lord '%s'", m_lord.ToString(text));
    // Reading is when the record is first found for a player built from its identifier;
    // GetRaceCategory depends on it from then on.
    if (reading && !m_raceType) m_raceType = race;
    // Tested before the comparison, so that a player without a race gets this message and not the
    // one about its lord.
    if (!HasRace()) ThrowScenarioError("NorPlayer: Streaming in an incomplete player");
    if (lord->GetRaceId() != m_race)
        ThrowScenarioFormatted("PLAYER: Invalid lord '%s'", m_lord.ToString(text));
}

bool CNorPlayer::IsValid(INorvastObjectMap* map) {
    if (!map) return false;
    // Stream only carries these two identifiers and does not follow them. They are resolved here,
    // so the map must already hold both objects. The cast gives null for a missing object and for
    // one of another class alike.
    return ScenarioObjectCast<CPlayerKnownSpells>(map->FindObject(m_knownSpells)) != nullptr &&
           ScenarioObjectCast<CPlayerBuildings>(map->FindObject(m_buildings)) != nullptr;
}

CNorPlayer* GetPlayer(const INorvastObjectMap* map, const CNorvastID& id) {
    return map ? ScenarioObjectCast<CNorPlayer>(map->FindObject(id)) : nullptr;
}

CNorPlayer* GetPlayerForChange(INorvastObjectMap* map, const CNorvastID& id) {
    // Only a player is marked changed.
    if (!GetPlayer(map, id)) return nullptr;
    // The static cast rests on GetPlayer having just confirmed the class under the same
    // identifier.
    return static_cast<CNorPlayer*>(map->FindObjectForChange(id));
}

CPlayerKnownSpells* GetKnownSpells(const CNorPlayer* player, const INorvastObjectMap* map) {
    if (!player || !map) return nullptr;
    return ScenarioObjectCast<CPlayerKnownSpells>(map->FindObject(player->GetKnownSpellsId()));
}

CPlayerKnownSpells* GetKnownSpellsForChange(const CNorPlayer* player, INorvastObjectMap* map) {
    // The lookup for reading comes first, so an object of another class under that identifier is
    // not requested for change.
    if (!GetKnownSpells(player, map)) return nullptr;
    return static_cast<CPlayerKnownSpells*>(map->FindObjectForChange(player->GetKnownSpellsId()));
}

CPlayerBuildings* GetPlayerBuildings(const INorvastObjectMap* map, const CNorvastID& player) {
    const CNorPlayer* owner = GetPlayer(map, player);
    return owner ? ScenarioObjectCast<CPlayerBuildings>(map->FindObject(owner->GetBuildingsId())) : nullptr;
}

CPlayerBuildings* GetPlayerBuildingsForChange(INorvastObjectMap* map, const CNorvastID& player) {
    const CNorPlayer* owner = GetPlayer(map, player);
    // The player is only read on the way to its buildings; the buildings object alone is requested
    // for change.
    if (!owner || !GetPlayerBuildings(map, player)) return nullptr;
    return static_cast<CPlayerBuildings*>(map->FindObjectForChange(owner->GetBuildingsId()));
}

bool GetBuildableBuildings(KyVector<CNorvastID>& result, const INorvastObjectMap* map,
                           const CNorvastID& player) {
    // Emptied before any test, so a caller that reuses its list does not find old entries after a
    // false.
    result.clear();
    const CScenarioInfo* info = GetScenarioInfo(map);
    const CNorPlayer* owner = GetPlayer(map, player);
    const CPlayerBuildings* owned = GetPlayerBuildings(map, player);
    const TLordType* lord = owner ? owner->GetLordType() : nullptr;
    if (!info || !owner || !owned || !lord) return false;
    // With everything at hand, the answer is whatever CollectBuildable reports, so false can also
    // come from there.
    return owned->CollectBuildable(*lord, info->GetMaxUnit(), result);
}

CNorPlayer* FindPlayerByRace(const LRaceCategory& race, const INorvastObjectMap* map) {
    if (!map) return nullptr;
    for (iterator_omap it(map, kIdTypePlayer); !it.IsEnd(); it.Next()) {
        auto* player = dynamic_cast<CNorPlayer*>(it.GetObject());
        // Compares through the race record, so what it finds depends on m_raceType having been
        // set.
        if (player && player->GetRaceCategory() == race) return player;
    }
    return nullptr;
}

CNorPlayer* FindPlayerByRaceId(const CNorvastID& race, const INorvastObjectMap* map) {
    if (!map) return nullptr;
    for (iterator_omap it(map, kIdTypePlayer); !it.IsEnd(); it.Next()) {
        auto* player = dynamic_cast<CNorPlayer*>(it.GetObject());
        // Compares the stored identifier, so it also finds a player whose race record has not been
        // looked up.
        if (player && player->GetRaceId() == race) return player;
    }
    return nullptr;
}

bool IsHumanPlayer(const CNorvastID& player, const INorvastObjectMap* map) {
    const CNorPlayer* p = GetPlayer(map, player);
    return p && p->IsHuman();
}

bool IsNeutralPlayer(const CNorvastID& player, const INorvastObjectMap* map) {
    if (player.IsEmpty()) return true;
    // An identifier that names no player yields an unresolved race, which counts as neutral.
    return IsNeutralRace(RaceOfPlayer(player, map));
}

bool IsNeutralRace(const LRaceCategory& race) {
    return !IsPlayableRace(race);
}

bool IsOtherRacePlayer(const CNorvastID& player, const INorvastObjectMap* map) {
    if (player.IsEmpty()) return true;
    const LRaceCategory race = RaceOfPlayer(player, map);
    // The unresolved race of a missing player is settled first, so IsOutsideMainRaces is asked
    // only about a resolved one.
    return !race.IsResolved() || IsOutsideMainRaces(race);
}

LTerrainCategory RaceToTerrainCategory(const LRaceCategory& race) {
    // An unresolved race gets the neutral terrain here and does not reach the conversion below.
    if (!race.IsResolved()) return LTerrainCategory::L_NE;
    return RaceToSubRaceCategory(race);
}

LRaceCategory TerrainToRaceCategory(const LTerrainCategory& terrain) {
    if (terrain.IsResolved()) {
        if (terrain == LTerrainCategory::L_HU) return LRaceCategory::L_HUMAN;
        if (terrain == LTerrainCategory::L_HE) return LRaceCategory::L_HERETIC;
        if (terrain == LTerrainCategory::L_UN) return LRaceCategory::L_UNDEAD;
        if (terrain == LTerrainCategory::L_DW) return LRaceCategory::L_DWARF;
    }
    // Unresolved terrain and every terrain not listed above end here. The way back is therefore
    // not exact: a race outside the playable four goes to L_NE and returns as L_NEUTRAL.
    return LRaceCategory::L_NEUTRAL;
}
