/*
 * Holds all mountains of a scenario in one object, as pieces keyed by number. A counter supplies
 * the number of the next piece; adding advances it and a load works it out again from the numbers
 * read. New pieces must not overlap existing ones, which is tested by the same rectangle search
 * that outside callers reach through CollectMountainsIn. Writing and reading share one routine for
 * the fields of a piece.
 */
#include "ScenLib/CNorMountains.h"

#include "ScenLib/CNorScenException.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CStreamCountTypes.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/INorvastStream.h"
#include "ScenLib/ScenStreamNames.h"
#include "ScenLib/StreamLookup.h"
#include "ScenLib/StreamOpener.h"

#include <algorithm>
#include <climits>

CNorMountains::CNorMountains(const CNorvastID& id) : INorScenarioObject(id) {}

CNorMountains::~CNorMountains() = default;

const CMountainPiece* CNorMountains::FindMountain(int32_t number) const {
    auto it = m_pieces.find(number);
    return it == m_pieces.end() ? nullptr : &it->second;
}

void CNorMountains::CollectOverlapping(const CKyRect& rect, KyVector<int32_t>& numbers) const {
    // Numbers are appended and the list is not cleared first, so a caller who wants only this
    // rectangle's pieces passes an empty one.
    for (const auto& entry : m_pieces)
        if (!entry.second.GetRect().Intersect(rect).IsEmpty()) numbers.push_back(entry.first);
}

bool CNorMountains::AddMountain(const CVisitorCreateMountain&, const CKyPoint& position,
                                const CScenSize& size, int32_t image, const LRaceCategory& race,
                                int32_t* number) {
    const CMountainPiece piece{m_next, position, size, image, race};
    // INT32_MAX is refused because the counter could not advance past it. A refusal here or for an
    // overlap leaves the counter and the caller's number untouched.
    if (piece.GetRect().IsEmpty() || m_next == INT32_MAX || FindMountain(m_next)) return false;
    KyVector<int32_t> overlapping;
    CollectOverlapping(piece.GetRect(), overlapping);
    if (!overlapping.empty()) return false;
    m_pieces.insert({m_next, piece});
    if (number) *number = m_next;
    ++m_next;
    return true;
}

bool CNorMountains::RemoveMountain(const CVisitorDestroyMountain&, int32_t number) {
    // The counter is not wound back, so a removed number is not given out again in the same
    // session. With pieces 0 to 2 and the counter at 3, removing 2 leaves it at 3; after saving
    // and loading it is 2.
    return m_pieces.erase(number) > 0;
}

void CNorMountains::Stream(INorvastObjectMap*, INorvastStreamEnv* env) {
    StreamOpener opener(env, scenstream::kMountains, CStreamKeys());
    if (opener.HasFailed()) ThrowInvalidStream("");
    INorvastStream& s = *opener;
    const bool reading = s.IsReading();
    int32_t count = static_cast<int32_t>(m_pieces.size());
    StreamListLength(env, kCountMountains, m_id, &count);

    // One routine for both directions keeps the order of the fields the same in writing and
    // reading.
    auto streamPiece = [&s](CMountainPiece& piece) {
        s.BegRecord();
        s.StreamInt("ID_MOUNT", &piece.number);
        StreamSize(s, "SIZE_X", "SIZE_Y", &piece.size);
        StreamPoint(s, "POS_X", "POS_Y", &piece.position);
        s.StreamInt("IMAGE", &piece.image);
        StreamLookup(s, "RACE", piece.race, LoadedEnumTable<LRaceCategory>());
        s.EndRecord();
    };
    if (!reading) {
        for (auto& entry : m_pieces)
            streamPiece(entry.second);
        opener.Close();
        return;
    }
    // Pieces read go to a list of their own, which grows as records come: a count from the data
    // allocates nothing, and mountains that fail keep what they held.
    Pieces pieces;
    int32_t next = 0;
    for (int32_t i = 0; i < count; ++i) {
        CMountainPiece piece;
        streamPiece(piece);
        // The number must leave room for the next one; a piece covers a cell and lies within the
        // largest map.
        if (piece.number < 0 || piece.number == INT32_MAX) ThrowInvalidIntValue("ID_MOUNT", piece.number);
        if (piece.size.width < 1) ThrowInvalidIntValue("SIZE_X", piece.size.width);
        if (piece.size.height < 1) ThrowInvalidIntValue("SIZE_Y", piece.size.height);
        // The far edge may touch the limit but not pass it: a piece of width 3 can start at
        // kMaxSide - 3 at the latest.
        if (piece.position.x + piece.size.width > CNorvastMap::kMaxSide)
            ThrowInvalidIntValue("POS_X", piece.position.x);
        if (piece.position.y + piece.size.height > CNorvastMap::kMaxSide)
            ThrowInvalidIntValue("POS_Y", piece.position.y);
        pieces.insert({piece.number, piece});
        // Records may come in any order: numbers 0, 4 and 2 give 5. With no records the counter
        // starts at 0.
        next = std::max(next, piece.number + 1);
    }
    opener.Close();
    // Pieces and counter are replaced together, after the stream has closed, so that the counter
    // stays above every number held.
    m_pieces = std::move(pieces);
    m_next = next;
}

void CNorMountains::FillSchemaSample() {
    // One default piece gives Stream a record, without which a schema recording would not meet the
    // fields of a piece.
    m_pieces.insert({0, CMountainPiece{}});
}

CNorvastID GetMountainsId(const CNorvastID& scenarioId) {
    // The identifier follows from the scenario's own with a fixed index of 0, so a scenario has
    // one mountains object and it can be found without a search.
    return CNorvastID::FromParts(scenarioId.GetCategory(), scenarioId.GetNumber(), kIdTypeMountains, 0);
}

CNorMountains* GetMountains(const INorvastObjectMap* map) {
    return map ? ScenarioObjectCast<CNorMountains>(map->FindObject(GetMountainsId(map->GetId()))) : nullptr;
}

CNorMountains* GetMountainsForChange(INorvastObjectMap* map) {
    if (!GetMountains(map)) return nullptr;
    return static_cast<CNorMountains*>(map->FindObjectForChange(GetMountainsId(map->GetId())));
}

void CollectMountainsIn(const CKyRect& rect, const INorvastObjectMap* map, KyVector<int32_t>& numbers) {
    // A map without a mountains object adds nothing, which the caller sees as no overlap.
    if (const CNorMountains* mountains = GetMountains(map)) mountains->CollectOverlapping(rect, numbers);
}
