#include "ScenLib/CNorvastPlan.h"

#include "PlatformBase/KyByteOrder.h"
#include "ScenLib/CNorScenException.h"
#include "ScenLib/CStreamCountTypes.h"
#include "ScenLib/CNorStreamEnvFile.h"
#include "ScenLib/CNorStreamEnvNet.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/IMapElement.h"
#include "ScenLib/INorvastStream.h"
#include "ScenLib/ScenStreamNames.h"
#include "ScenLib/StreamFieldHelpers.h"
#include "ScenLib/StreamOpener.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using PlanIndex = CNorvastPlan::EIndex;

// The index of each identifier type, by type index.
constexpr PlanIndex PlanIndexTable(int type) {
    switch (type) {
    case 29: // FT fortifications
    case 34: // RA
    case 37: // MM
    case 40: // SI sites
    case 41: // RU ruins
    case 44: // CR crystals
    case 46: // ST
    case 47: // LO locations
    case 48: // TM
    case 50: // SD
    case 52: // MT
    case 53: // ML
    case 54: // SR
    case 55: // BR
    case 56: // QL
    case 57: // TS
        return CNorvastPlan::kAreaIndex;
    case 35: // KC stacks
    case 39: // BG bags
    case 42: // TB tombs
    case 43: // RD
        return CNorvastPlan::kPointIndex;
    default:
        return CNorvastPlan::kNoIndex;
    }
}

// Both indexes are ordered by y and then by x.
bool PlanCellBefore(const CNorvastPlan::Entry& a, const CNorvastPlan::Entry& b) {
    const int32_t ay = a.GetY(), by = b.GetY();
    return ay != by ? ay < by : a.GetX() < b.GetX();
}

// Cell (x, y) owns two bits of byte y * 36 + x / 4: for k = x mod 4, 2 * 4^k for the area index
// and 4^k for the point index.
uint8_t PlanBitMask(int32_t x, PlanIndex index) {
    const int shift = 2 * (x % 4);
    return static_cast<uint8_t>((index == CNorvastPlan::kAreaIndex ? 2u : 1u) << shift);
}

// The rectangle of an element with exclusive ends, in 64 bits so that no size wraps round.
struct PlanRect {
    int64_t x0, y0, x1, y1;
};

PlanRect PlanRectOf(const IMapElement& element) {
    const CKyPoint& p = element.GetPosition();
    const CKyPoint& s = element.GetSize();
    return PlanRect{p.x, p.y, int64_t{p.x} + s.x, int64_t{p.y} + s.y};
}

// Every cell of the rectangle has a key: both coordinates fit in 16 signed bits.
bool PlanRectHasKeys(const PlanRect& r) {
    if (r.x1 <= r.x0 || r.y1 <= r.y0) return true; // no cells
    return r.x0 >= INT16_MIN && r.y0 >= INT16_MIN && r.x1 - 1 <= INT16_MAX && r.y1 - 1 <= INT16_MAX;
}

// IsRectInside on the wide rectangle: its first and its last cell lie inside.
bool PlanRectInside(const PlanRect& r, int32_t side) {
    auto inside = [side](int64_t x, int64_t y) { return x >= 0 && x < side && y >= 0 && y < side; };
    return inside(r.x0, r.y0) && inside(r.x1 - 1, r.y1 - 1);
}

// What adding and removing an element need of it: its id, the index its type goes to and its
// rectangle. False for an element that is no object, of a type the plan never holds (an entry of
// another type could never be written: the whole save would fail) or with cells beyond the keys.
struct PlanPlace {
    CNorvastID id;
    PlanIndex index = CNorvastPlan::kNoIndex;
    PlanRect rect{};
};

bool PlanPlaceOf(const IMapElement* element, PlanPlace& place) {
    const auto* object = dynamic_cast<const INorObject*>(element);
    if (!object) return false;
    place.id = object->GetId();
    place.index = CNorvastPlan::GetIndexOfType(place.id.GetType());
    if (place.index == CNorvastPlan::kNoIndex) return false;
    place.rect = PlanRectOf(*element);
    return PlanRectHasKeys(place.rect);
}

} // namespace

CNorvastPlan::CNorvastPlan(const CNorvastID& id) : INorScenarioObject(id) {}

CNorvastPlan::CNorvastPlan(const CNorvastID& id, int32_t side) : INorScenarioObject(id) {
    if (IsMapSide(side)) m_side = side;
}

CNorvastPlan::~CNorvastPlan() = default;

CNorvastPlan::EIndex CNorvastPlan::GetIndexOfType(int type) {
    return PlanIndexTable(type);
}

bool CNorvastPlan::IsMapSide(int32_t side) {
    return side == 48 || side == 72 || side == 96 || side == 120 || side == 144;
}

const KyVector<CNorvastPlan::Entry>& CNorvastPlan::GetEntries(EIndex index) const {
    return index == kAreaIndex ? m_area : m_point;
}

bool CNorvastPlan::IsInside(const CKyPoint& cell) const {
    return cell.x >= 0 && cell.x < m_side && cell.y >= 0 && cell.y < m_side;
}

bool CNorvastPlan::IsRectInside(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const {
    return PlanRectInside(PlanRect{x0, y0, x1, y1}, m_side);
}

bool CNorvastPlan::GetBit(int32_t x, int32_t y, EIndex index) const {
    return (m_bits[y * kRowBytes + x / 4] & PlanBitMask(x, index)) != 0;
}

void CNorvastPlan::SetBit(int32_t x, int32_t y, EIndex index, bool on) {
    uint8_t& byte = m_bits[y * kRowBytes + x / 4];
    const uint8_t mask = PlanBitMask(x, index);
    byte = static_cast<uint8_t>(on ? byte | mask : byte & ~mask);
}

bool CNorvastPlan::HasElementAt(const CKyPoint& cell) const {
    return IsInside(cell) && (GetBit(cell.x, cell.y, kAreaIndex) || GetBit(cell.x, cell.y, kPointIndex));
}

KyVector<CNorvastPlan::Entry>::const_iterator CNorvastPlan::LowerBound(const KyVector<Entry>& entries,
                                                                       int32_t x, int32_t y) {
    Entry probe;
    probe.key = Entry::MakeKey(x, y);
    return std::lower_bound(entries.begin(), entries.end(), probe, PlanCellBefore);
}

bool CNorvastPlan::HasCellEntry(const KyVector<Entry>& entries, int32_t x, int32_t y) {
    auto it = LowerBound(entries, x, y);
    return it != entries.end() && it->key == Entry::MakeKey(x, y);
}

CNorvastID CNorvastPlan::GetObjectAt(const CKyPoint& cell, int type) const {
    if (!IsInside(cell)) return CNorvastID();
    const EIndex index = GetIndexOfType(type) == kAreaIndex ? kAreaIndex : kPointIndex;
    if (!GetBit(cell.x, cell.y, index)) return CNorvastID();
    const KyVector<Entry>& entries = GetEntries(index);
    const uint32_t key = Entry::MakeKey(cell.x, cell.y);
    for (auto it = LowerBound(entries, cell.x, cell.y); it != entries.end() && it->key == key; ++it)
        if (it->element.GetType() == type) return it->element;
    return CNorvastID();
}

bool CNorvastPlan::IsObjectAt(const CKyPoint& cell, const CNorvastID& element) const {
    const CNorvastID found = GetObjectAt(cell, element.GetType());
    return !found.IsEmpty() && found == element;
}

bool CNorvastPlan::IsObjectOnRect(const CKyPoint& position, const CKyPoint& size,
                                  const CNorvastID& element) const {
    const int type = element.GetType();
    const EIndex index = GetIndexOfType(type) == kAreaIndex ? kAreaIndex : kPointIndex;
    const KyVector<Entry>& entries = GetEntries(index);
    for (int32_t y = position.y; y < position.y + size.y; ++y) {
        auto it = entries.end();
        for (int32_t x = position.x; x < position.x + size.x; ++x) {
            if (!IsInside(CKyPoint(x, y)) || !GetBit(x, y, index)) return false;
            // After the entries of the cell before, `it` stands at the first entry of a later cell.
            if (x == position.x) it = LowerBound(entries, x, y);
            const uint32_t key = Entry::MakeKey(x, y);
            CNorvastID found;
            for (; it != entries.end() && it->key == key; ++it)
                if (found.IsEmpty() && it->element.GetType() == type) found = it->element;
            if (found.IsEmpty() || !(found == element)) return false;
        }
    }
    return true;
}

bool CNorvastPlan::HasElementOfTypes(const CKyPoint& cell, const int* types, int32_t count) const {
    if (!HasElementAt(cell) || !types) return false;
    const int* end = types + std::max(count, 0);
    const uint32_t key = Entry::MakeKey(cell.x, cell.y);
    for (const KyVector<Entry>* entries : {&m_point, &m_area})
        for (auto it = LowerBound(*entries, cell.x, cell.y); it != entries->end() && it->key == key; ++it)
            if (std::find(types, end, it->element.GetType()) != end) return true;
    return false;
}

bool CNorvastPlan::GetObjectsAt(KyVector<CNorvastID>& elements, const CKyPoint& cell) const {
    elements.clear();
    if (!IsInside(cell)) return false;
    const uint32_t key = Entry::MakeKey(cell.x, cell.y);
    for (const KyVector<Entry>* entries : {&m_point, &m_area})
        for (auto it = LowerBound(*entries, cell.x, cell.y); it != entries->end() && it->key == key; ++it)
            elements.push_back(it->element);
    return true;
}

bool CNorvastPlan::AddElement(const IMapElement* element, bool skipChecks) {
    PlanPlace place;
    if (!PlanPlaceOf(element, place)) return false;
    const CNorvastID& id = place.id;
    const EIndex index = place.index;
    const PlanRect& r = place.rect;
    if (!skipChecks) {
        if (!PlanRectInside(r, m_side)) return false;
        for (int64_t y = r.y0; y < r.y1; ++y)
            for (int64_t x = r.x0; x < r.x1; ++x)
                if (!GetObjectAt(CKyPoint(static_cast<int32_t>(x), static_cast<int32_t>(y)), id.GetType())
                         .IsEmpty())
                    return false;
    }
    KyVector<Entry>& entries = EntriesOf(index);
    for (int64_t y = r.y0; y < r.y1; ++y) {
        for (int64_t x = r.x0; x < r.x1; ++x) {
            const auto cx = static_cast<int32_t>(x), cy = static_cast<int32_t>(y);
            const auto at = LowerBound(entries, cx, cy) - entries.begin();
            entries.insert(entries.begin() + at, Entry{Entry::MakeKey(cx, cy), id});
            // Also when checks are skipped: a cell without its bit would hide the element from the
            // look-ups until the plan is read again.
            if (IsInside(CKyPoint(cx, cy))) SetBit(cx, cy, index, true);
        }
    }
    return true;
}

bool CNorvastPlan::RemoveElement(const IMapElement* element, bool skipChecks) {
    PlanPlace place;
    if (!PlanPlaceOf(element, place)) return false;
    const CNorvastID& id = place.id;
    const EIndex index = place.index;
    const PlanRect& r = place.rect;
    if (!skipChecks && !PlanRectInside(r, m_side)) return false;
    KyVector<Entry>& entries = EntriesOf(index);
    for (int64_t y = r.y0; y < r.y1; ++y) {
        for (int64_t x = r.x0; x < r.x1; ++x) {
            const auto cx = static_cast<int32_t>(x), cy = static_cast<int32_t>(y);
            const uint32_t key = Entry::MakeKey(cx, cy);
            for (auto it = LowerBound(entries, cx, cy); it != entries.end() && it->key == key; ++it) {
                if (it->element == id) {
                    entries.erase(it);
                    break;
                }
            }
            // Also when checks are skipped: a removed element must not answer from its old cells.
            if (IsInside(CKyPoint(cx, cy)) && !HasCellEntry(entries, cx, cy)) SetBit(cx, cy, index, false);
        }
    }
    return true;
}

void CNorvastPlan::RebuildBits() {
    std::memset(m_bits, 0, sizeof m_bits);
    for (EIndex index : {kAreaIndex, kPointIndex})
        for (const Entry& entry : GetEntries(index))
            if (IsInside(CKyPoint(entry.GetX(), entry.GetY())))
                SetBit(entry.GetX(), entry.GetY(), index, true);
}

void CNorvastPlan::Stream(INorvastObjectMap*, INorvastStreamEnv* env) {
    StreamOpener opener(env, scenstream::kMapElements, CStreamKeys());
    if (opener.HasFailed()) ThrowInvalidStream("");
    INorvastStream& s = *opener;
    StreamListCount(env, kCountMapElementSize, m_id, &m_side);
    if (!IsMapSide(m_side)) {
        const int32_t side = m_side;
        if (s.IsReading()) m_side = 0;
        ThrowScenarioFormatted("MapElementPlan: Invalid size '%d'", side);
    }
    int32_t count = static_cast<int32_t>(m_area.size() + m_point.size());
    StreamListLength(env, kCountMapElementCount, m_id, &count);

    // Checked before a record is written, and after it is read.
    auto check = [this](int32_t x, int32_t y, const CNorvastID& id) {
        if (x < 0 || x >= m_side || y < 0 || y >= m_side)
            ThrowScenarioFormatted("MapElementPlan: Invalid pos '%d:%d'", x, y);
        if (GetIndexOfType(id.GetType()) == kNoIndex)
            ThrowScenarioFormatted("MapElementPlan: Invalid id at pos '%d:%d'", x, y);
    };
    auto streamEntry = [&s](uint8_t& x, uint8_t& y, CNorvastID& id) {
        s.BegRecord();
        s.StreamByte("POS_X", &x);
        s.StreamByte("POS_Y", &y);
        s.StreamId("ELEMENT", &id);
        s.EndRecord();
    };
    if (s.IsWriting()) {
        if (auto* net = dynamic_cast<CNorStreamEnvNet*>(env)) {
            // A message carries the plan with every refresh that moves a stack: its records, as the
            // loop below writes them (x, y, the identifier in little-endian order), go out in one move.
            std::vector<uint8_t> bytes;
            bytes.reserve(static_cast<size_t>(count) * 6);
            for (const KyVector<Entry>* entries : {&m_area, &m_point}) {
                for (const Entry& entry : *entries) {
                    check(entry.GetX(), entry.GetY(), entry.element);
                    const uint32_t raw = entry.element.GetRaw();
                    bytes.insert(bytes.end(),
                                 {static_cast<uint8_t>(entry.GetX()), static_cast<uint8_t>(entry.GetY()),
                                  static_cast<uint8_t>(raw), static_cast<uint8_t>(raw >> 8),
                                  static_cast<uint8_t>(raw >> 16), static_cast<uint8_t>(raw >> 24)});
                }
            }
            net->WriteBytes("POS_X", bytes);
            opener.Close();
            return;
        }
        if (auto* file = dynamic_cast<CNorStreamEnvFile*>(env)) {
            // A save holds many of these records: each is laid out as the loop below writes it (the
            // two bytes as int32 fields, the identifier as the string field of its text) and they go
            // to the file in blocks.
            constexpr size_t kRecordSize = 40;
            constexpr uint8_t kRecord[kRecordSize] = {
                'P', 'O', 'S', '_', 'X', 0,   0,   0,   0,   'P', 'O', 'S', '_',
                'Y', 0,   0,   0,   0,   'E', 'L', 'E', 'M', 'E', 'N', 'T', CNorvastID::kTextSize};
            constexpr size_t kBlockRecords = 256;
            uint8_t block[kBlockRecords * kRecordSize];
            size_t held = 0;
            for (const KyVector<Entry>* entries : {&m_area, &m_point}) {
                for (const Entry& entry : *entries) {
                    check(entry.GetX(), entry.GetY(), entry.element);
                    if (held > 0 && (held == kBlockRecords || entry.element.IsInvalid())) {
                        file->WriteFieldBytes(block, held * kRecordSize);
                        held = 0;
                    }
                    uint8_t x = static_cast<uint8_t>(entry.GetX()), y = static_cast<uint8_t>(entry.GetY());
                    if (entry.element.IsInvalid()) {
                        // The field write gives the error an invalid identifier has.
                        CNorvastID id = entry.element;
                        streamEntry(x, y, id);
                        continue;
                    }
                    uint8_t* record = block + held++ * kRecordSize;
                    std::memcpy(record, kRecord, kRecordSize);
                    ky::PutLe32(record + 5, x);
                    ky::PutLe32(record + 14, y);
                    entry.element.ToString(reinterpret_cast<char*>(record + 29));
                }
            }
            if (held > 0) file->WriteFieldBytes(block, held * kRecordSize);
            opener.Close();
            return;
        }
        for (const KyVector<Entry>* entries : {&m_area, &m_point}) {
            for (const Entry& entry : *entries) {
                check(entry.GetX(), entry.GetY(), entry.element);
                uint8_t x = static_cast<uint8_t>(entry.GetX()), y = static_cast<uint8_t>(entry.GetY());
                CNorvastID id = entry.element;
                streamEntry(x, y, id);
            }
        }
    } else {
        m_area.clear();
        m_point.clear();
        RebuildBits();
        // The count comes from the file or the peer: room is reserved for no more entries than one
        // per cell; the vectors grow beyond that as records really come.
        const int64_t reserve = std::clamp<int64_t>(count, 0, int64_t{m_side} * m_side);
        m_area.reserve(static_cast<size_t>(reserve * 9 / 10));
        m_point.reserve(static_cast<size_t>(reserve / 10));
        for (int32_t i = 0; i < count; ++i) {
            uint8_t x = 0, y = 0;
            CNorvastID id;
            streamEntry(x, y, id);
            check(x, y, id);
            EntriesOf(GetIndexOfType(id.GetType())).push_back(Entry{Entry::MakeKey(x, y), id});
        }
        // Stable: the entries of one cell keep the order they were written in. A plan written by
        // this routine comes sorted already.
        for (KyVector<Entry>* entries : {&m_area, &m_point})
            if (!std::is_sorted(entries->begin(), entries->end(), PlanCellBefore))
                std::stable_sort(entries->begin(), entries->end(), PlanCellBefore);
        RebuildBits();
    }
    opener.Close();
}

bool CNorvastPlan::CopyFrom(const CNorvastPlan& other) {
    if (!IsMapSide(other.m_side)) return false;
    for (EIndex index : {kAreaIndex, kPointIndex}) {
        const KyVector<Entry>& entries = other.GetEntries(index);
        for (const Entry& entry : entries)
            if (entry.GetX() < 0 || entry.GetX() >= other.m_side || entry.GetY() < 0 ||
                entry.GetY() >= other.m_side || GetIndexOfType(entry.element.GetType()) != index)
                return false;
        if (!std::is_sorted(entries.begin(), entries.end(), PlanCellBefore)) return false;
    }
    if (&other == this) return true;
    m_side = other.m_side;
    m_area = other.m_area;
    m_point = other.m_point;
    RebuildBits();
    return true;
}

void CNorvastPlan::FillSchemaSample() {
    m_side = CNorvastMap::kMinSide;
    m_point.push_back(Entry{0, CNorvastID::FromParts(m_id.GetCategory(), m_id.GetNumber(), kIdTypeStack, 1)});
}

bool CNorvastPlan::IsValid(INorvastObjectMap* map) {
    if (!map) return false;
    // An element's cells lie side by side in the area list: look each element up once per run.
    CNorvastID lastId;
    const IMapElement* element = nullptr;
    for (const Entry& entry : m_area) {
        if (!element || entry.element != lastId) {
            lastId = entry.element;
            const INorScenarioObject* object = map->FindObject(entry.element);
            element = object ? object->GetMapElement() : nullptr;
        }
        if (!element || !IsPointInElement(CKyPoint(entry.GetX(), entry.GetY()), *element)) return false;
    }
    for (const Entry& entry : m_point) {
        if (entry.element.IsEmpty()) continue;
        const INorScenarioObject* object = map->FindObject(entry.element);
        const IMapElement* element = object ? object->GetMapElement() : nullptr;
        if (!element || element->GetPosition() != CKyPoint(entry.GetX(), entry.GetY())) return false;
    }
    return true;
}

CNorvastID GetNorvastPlanId(const CNorvastID& scenarioId) {
    return CNorvastID::FromParts(scenarioId.GetCategory(), scenarioId.GetNumber(), kIdTypePlan, 0);
}

CNorvastPlan* GetNorvastPlan(const INorvastObjectMap* map) {
    return map ? ScenarioObjectCast<CNorvastPlan>(map->FindObject(GetNorvastPlanId(map->GetId()))) : nullptr;
}

CNorvastPlan* GetNorvastPlanForChange(INorvastObjectMap* map) {
    if (!GetNorvastPlan(map)) return nullptr;
    return static_cast<CNorvastPlan*>(map->FindObjectForChange(GetNorvastPlanId(map->GetId())));
}

bool IsElementOnPlanCell(const INorvastObjectMap* map, const CNorvastID& id, const IMapElement& element) {
    const CNorvastPlan* plan = GetNorvastPlan(map);
    return plan && plan->IsObjectAt(element.GetPosition(), id);
}

bool IsElementOnPlanRect(const INorvastObjectMap* map, const CNorvastID& id, const IMapElement& element) {
    const CNorvastPlan* plan = GetNorvastPlan(map);
    const CKyPoint& position = element.GetPosition();
    const CKyPoint& size = element.GetSize();
    return plan && size.x >= 1 && size.y >= 1 && plan->IsObjectOnRect(position, size, id);
}
