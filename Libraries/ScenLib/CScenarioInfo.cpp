/*
 * Holds the scenario information in one data struct, changes it through setters that may refuse a
 * value, and transfers it to or from a single stream record. Stream makes the same field calls in
 * the same order for reading and writing; the two helpers for long texts and races branch on the
 * direction themselves. Values that break a rule end the transfer with an exception, while the
 * setters answer false and leave the data as it was. The free functions at the end find the object
 * through an identifier computed from the map's own.
 */
#include "ScenLib/CScenarioInfo.h"

#include "GlobalData/CGlobalData.h"
#include "ScenLib/CNorScenException.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/INorvastStream.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/ScenStreamNames.h"
#include "ScenLib/StreamFieldHelpers.h"
#include "ScenLib/StreamLookup.h"
#include "ScenLib/StreamOpener.h"

#include <cstring>
#include <iterator>

namespace {

constexpr char kRacesError[] = "CScenarioInfo::StreamRaces";
constexpr char kLongTextMarker = '_';

// The accepted sizes are the multiples of 24 from 48 to 144.
bool IsMapSize(int32_t size) {
    return size == 48 || size == 72 || size == 96 || size == 120 || size == 144;
}

bool HasRace(const KyVector<LRaceCategory>& races, const LRaceCategory& race) {
    for (const LRaceCategory& r : races)
        if (r == race) return true;
    return false;
}

template <class L>
const CEnumConstantTable<L>* TableOf() {
    // Without global data there is no table, so the result can be null; StreamRaces tests for that
    // before its lookup.
    const CGlobalData* globals = GlobalDataGet();
    return globals ? globals->GetEnumTable<L>() : nullptr;
}

} // namespace

CScenarioInfo::CScenarioInfo(const CNorvastID& id) : INorScenarioObject(id) {}

CScenarioInfo::CScenarioInfo(const CNorvastID& id, const CScenarioInfoData& data)
    : INorScenarioObject(id), m_data(data) {}

CScenarioInfo::~CScenarioInfo() = default;

CNorvastID CScenarioInfo::MakeId(const CNorvastID& scenarioId) {
    // Only the scenario's number varies, so the identifier can be computed from any identifier
    // that carries that number and need not be stored.
    return CNorvastID::FromParts(kIdCategoryScenario, scenarioId.GetNumber(), kType, 0);
}

bool CScenarioInfo::SetCampaign(const CVisitorInfoCampaign&, const CNorvastID& campaign) {
    m_data.campaign = campaign;
    return true;
}

bool CScenarioInfo::SetCurrentTurn(const CVisitorInfoCurrentTurn&, int32_t turn) {
    // Negative turns are refused here whatever IsValidTurnValue says of them.
    if (turn < 0 || !TurnValue::IsValidTurnValue(turn)) return false;
    m_data.currentTurn = TurnValue(turn);
    return true;
}

bool CScenarioInfo::SetDifficulty(const CVisitorInfoDifficulty&, const LDifficultyLevel& difficulty) {
    if (!difficulty.IsResolved()) return false;
    // Only the game's difficulty changes; the scenario's own difficulty keeps its value.
    m_data.gameDifficulty = difficulty;
    return true;
}

bool CScenarioInfo::SetBriefing(const CVisitorInfoObjective&, const char* text) {
    if (!text) return false;
    m_data.briefing = text;
    if (m_data.briefing.length() > kMaxBriefing) m_data.briefing.resize(kMaxBriefing);
    return true;
}

bool CScenarioInfo::SetFlagO(const cvsgm&, bool value) {
    m_data.flagO = value;
    return true;
}

void CScenarioInfo::Stream(INorvastObjectMap*, INorvastStreamEnv* env) {
    StreamOpener opener(env, scenstream::kInfo, CStreamKeys());
    if (opener.HasFailed()) ThrowInvalidStream("");
    INorvastStream& s = *opener;
    const bool reading = s.IsReading();

    s.BegRecord();
    // A copy is streamed so that reading cannot overwrite m_id before the two are compared.
    CNorvastID infoId = m_id;
    s.StreamId("INFO_ID", &infoId);
    // The map keys the object by its identifier: a record of another one cannot be this object.
    if (infoId != m_id) {
        char text[CNorvastID::kTextSize];
        ThrowInvalidValue("INFO_ID", infoId.ToString(text));
    }
    s.StreamId("CAMPAIGN", &m_data.campaign);
    s.StreamBool("SOURCE_M", &m_data.sourceM);
    s.StreamInt("QTY_CITIES", &m_data.cityCount);
    StreamString(s, "NAME", &m_data.name);
    StreamString(s, "DESC", &m_data.description);
    StreamString(s, "BRIEFING", &m_data.briefing);
    StreamLongText(s, "DEBUNKW", false, m_data.winText);
    StreamString(s, "DEBUNKL", &m_data.loseText);
    StreamLongText(s, "BRIEFLONG", true, m_data.longBriefing);
    // A record without this field gives false, not whatever the object held before.
    if (s.HasField("O"))
        s.StreamBool("O", &m_data.flagO);
    else
        m_data.flagO = false;
    StreamTurn(s, "CUR_TURN", &m_data.currentTurn);
    StreamLimit(s, "MAX_UNIT", &m_data.maxUnit, 1, 5);
    StreamLimit(s, "MAX_SPELL", &m_data.maxSpell, 1, 5);
    StreamLimit(s, "MAX_LEADER", &m_data.maxLeader, 1, 99);
    StreamLimit(s, "MAX_CITY", &m_data.maxCity, 1, 5);
    s.StreamInt("MAP_SIZE", &m_data.mapSize);
    // Runs in both directions, so a wrong size can be neither loaded nor saved.
    if (!IsMapSize(m_data.mapSize)) ThrowScenarioError("Invalid map size");
    StreamLookup(s, "DIFFSCEN", m_data.scenarioDifficulty, TableOf<LDifficultyLevel>());
    StreamLookup(s, "DIFFGAME", m_data.gameDifficulty, TableOf<LDifficultyLevel>());
    StreamString(s, "CREATOR", &m_data.creator);
    StreamRaces(s);
    s.StreamInt("SUGG_LVL", &m_data.suggestedLevel);
    if (s.HasField("MAP_SEED")) s.StreamInt("MAP_SEED", &m_data.mapSeed);
    // Raises a small seed on reading only: 12 becomes 60000. If the field is absent, the seed the
    // object already holds goes through the same test.
    if (reading && m_data.mapSeed < kMinMapSeed) m_data.mapSeed = kMinMapSeed;
    s.EndRecord();
}

// A text longer than one field: five parts of 253 characters, each followed by the marker "_" (an
// empty field once the text has ended). Reading drops only each part's own marker, so underscores
// of the text itself come back as they were.
void CScenarioInfo::StreamLongText(INorvastStream& stream, const char* base, bool numberFirst, b_s& text) {
    // Each part's name is the base and the part's number, the first part's without one unless
    // `numberFirst`; cut to the buffer.
    static_assert(kLongTextParts <= 9, "a part's number is one digit");
    char names[kLongTextParts][32];
    // Cuts the base to 31 characters, which leaves room for the terminator in the 32-byte buffer.
    const size_t baseLength = strnlen(base, sizeof names[0] - 1);
    for (int k = 0; k < kLongTextParts; ++k) {
        std::memcpy(names[k], base, baseLength);
        size_t end = baseLength;
        // DEBUNKW gives DEBUNKW, DEBUNKW2 up to DEBUNKW5; BRIEFLONG, with numberFirst, gives
        // BRIEFLONG1 up to BRIEFLONG5. The digit is added only if the terminator still fits behind
        // it.
        if ((k > 0 || numberFirst) && end + 1 < sizeof names[k]) names[k][end++] = static_cast<char>('1' + k);
        names[k][end] = '\0';
    }
    // The first field stands for the whole group: without it nothing is streamed and the text
    // stays unchanged.
    if (!stream.HasField(names[0])) return;

    if (stream.IsWriting()) {
        for (int k = 0; k < kLongTextParts; ++k) {
            // With 300 characters, part 0 takes characters 0 to 252, part 1 the 47 from 253 on,
            // and the other three stay empty. Characters from 1265 on are not written.
            const int32_t from = kLongTextPart * k;
            b_s part;
            // True only if at least one character is left for this part: a text of exactly 253
            // fills part 0 and leaves part 1 empty, without a marker.
            if (text.length() >= from + 1) {
                part = text.substr(from, kLongTextPart);
                part += kLongTextMarker;
            }
            StreamString(stream, names[k], &part);
        }
        return;
    }
    b_s read;
    for (int k = 0; k < kLongTextParts; ++k) {
        // Later parts may be missing from the record; the text then ends with the last part
        // present.
        if (!stream.HasField(names[k])) break;
        b_s part;
        StreamString(stream, names[k], &part);
        // Takes off one marker at most, so "ab__" comes back as "ab_". A part that does not end in
        // the marker is kept whole.
        if (!part.empty() && part[part.size() - 1] == kLongTextMarker) part.resize(part.size() - 1);
        read += part;
    }
    text = read;
}

// One byte per race field "PLAYER_1" .. "PLAYER_13", 99 in the fields after the last race.
void CScenarioInfo::StreamRaces(INorvastStream& stream) {
    static constexpr const char* kNames[] = {"PLAYER_1",  "PLAYER_2",  "PLAYER_3", "PLAYER_4", "PLAYER_5",
                                             "PLAYER_6",  "PLAYER_7",  "PLAYER_8", "PLAYER_9", "PLAYER_10",
                                             "PLAYER_11", "PLAYER_12", "PLAYER_13"};
    static_assert(std::size(kNames) == kMaxRaces);
    if (stream.IsWriting()) {
        // A list that could not be read back (too short or long, a race twice, a value that is no
        // byte or reads as an empty field) is refused before anything is written.
        const size_t count = m_data.races.size();
        // While a schema is recorded the list may be empty, so the checks are skipped and the loop
        // below still streams all 13 fields, with 99 where there is no race.
        if (!IsRecordingSchema(stream)) {
            if (count < 2 || count > static_cast<size_t>(kMaxRaces)) ThrowScenarioError(kRacesError);
            KyVector<LRaceCategory> seen;
            for (const LRaceCategory& race : m_data.races) {
                const int32_t value = race.GetValue();
                // The cast to a byte below would turn 256 into 0, and a race of value 99 would be
                // skipped on reading as an empty field.
                if (!race.IsResolved() || value < 0 || value > 255 || value == kNoRace || HasRace(seen, race))
                    ThrowScenarioError(kRacesError);
                seen.push_back(race);
            }
        }
        for (int i = 1; i <= kMaxRaces; ++i) {
            uint8_t byte =
                i <= static_cast<int>(count) ? static_cast<uint8_t>(m_data.races[i - 1].GetValue()) : kNoRace;
            stream.StreamByte(kNames[i - 1], &byte);
        }
        return;
    }
    const CEnumConstantTable<LRaceCategory>* table = TableOf<LRaceCategory>();
    KyVector<LRaceCategory> races;
    for (int i = 1; i <= kMaxRaces; ++i) {
        uint8_t byte = 0;
        stream.StreamByte(kNames[i - 1], &byte);
        // Empty fields are skipped, not taken as the end: the bytes 5, 99, 7 give the races 5 and
        // 7 side by side, and a later save writes them without the gap.
        if (byte == kNoRace) continue;
        const LRaceCategory race = table ? table->Find(byte) : LRaceCategory();
        if (!race.IsResolved() || HasRace(races, race)) ThrowScenarioError(kRacesError);
        races.push_back(race);
    }
    if (races.size() < 2) ThrowScenarioError(kRacesError);
    // The list is replaced only after every byte and the minimum of two have been checked, so a
    // refused record leaves the old races in place.
    m_data.races = races;
}

CScenarioInfo* GetScenarioInfo(const INorvastObjectMap* map) {
    if (!map) return nullptr;
    return ScenarioObjectCast<CScenarioInfo>(map->FindObject(CScenarioInfo::MakeId(map->GetId())));
}

CScenarioInfo* GetScenarioInfoForChange(INorvastObjectMap* map) {
    if (!map) return nullptr;
    // Fetching through FindObjectForChange is what separates this from GetScenarioInfo; use it
    // only when the object will be changed.
    return dynamic_cast<CScenarioInfo*>(map->FindObjectForChange(CScenarioInfo::MakeId(map->GetId())));
}
