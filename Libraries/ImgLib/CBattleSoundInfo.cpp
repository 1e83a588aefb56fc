/*
 * Answers which sound names and integers belong to a unit type, out of a container of named
 * records. Load copies the identifiers and records into two parallel arrays, where the position of
 * an identifier selects its record. The name and value getters both go through GetSoundInfo; a
 * name that stands for a list takes a further step through GetSoundList, which reads the container
 * on first use and caches the result. The object therefore keeps the container for its whole life.
 * The free functions at the end hold one shared instance in a single slot.
 */
#include "ImgLib/CBattleSoundInfo.h"

#include "KyBase/KyRandom.h"
#include "KyFile/CLogFile.h"
#include "KyPack/CNamedRecordDb.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace {

// Where each name slot of a record lies (offset, width) and where the four integers stand.
struct SoundInfoField {
    uint32_t offset;
    uint32_t width;
};
// Names and integers interleave: the first name fills bytes 4 to 39, integers follow at 40 and 44,
// the second name starts at 48, integers follow at 84 and 88. The last name ends at 158 + 34 =
// 192, exactly kRecordSize, so a change here must stay within that size.
constexpr SoundInfoField kSoundInfoNames[CBattleSoundInfo::kNameSlots] = {
    {4, 36}, {48, 36}, {92, 33}, {125, 33}, {158, 34}};
constexpr uint32_t kSoundInfoValues[CBattleSoundInfo::kValues] = {40, 44, 84, 88};

// Assembled byte by byte, so neither the alignment of the pointer nor the byte order of the
// machine matters.
uint32_t SoundInfoLe32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The key of a list in the cache: its name without the extension, upper-cased.
std::string SoundListKey(const char* name) {
    std::string key(name ? name : "");
    // Cuts the last four characters whatever they are: "Hit.lst" becomes "HIT". A shorter name is
    // kept whole and null gives the empty key.
    if (key.size() >= 4) key.resize(key.size() - 4);
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return key;
}

refcount_ptr<CBattleSoundInfo>& BattleSoundInfoSlot() {
    static refcount_ptr<CBattleSoundInfo> info;
    return info;
}

} // namespace

CBattleSoundInfo::CBattleSoundInfo(std::unique_ptr<CNamedRecordDb> db, CLogFile* log)
    : m_db(std::move(db)), m_log(log) {}

CBattleSoundInfo::~CBattleSoundInfo() = default;

std::unique_ptr<CBattleSoundInfo> CBattleSoundInfo::Load(std::unique_ptr<CNamedRecordDb> db, CLogFile* log,
                                                         std::string* error) {
    std::string reason = "no container";
    std::unique_ptr<CBattleSoundInfo> info;
    if (db) {
        // The constructor is private, so make_unique cannot be used here. When ReadMembers fails,
        // the reset destroys the container along with the object.
        info.reset(new CBattleSoundInfo(std::move(db), log));
        if (!info->ReadMembers(reason)) info.reset();
    }
    if (!info && error) *error = reason;
    return info;
}

bool CBattleSoundInfo::ReadMembers(std::string& error) {
    // A member's count must be readable and its entries must all be inside the member; the
    // records are looked up by the index of an identifier, so there must be one for each.
    auto readMember = [&](const char* member, uint32_t entrySize, std::vector<uint8_t>& bytes,
                          uint32_t& count) {
        count = 0;
        bytes.clear();
        // A missing member is not an error here, but missing records still fail the later
        // comparison when there are identifiers.
        if (!m_db->HasName(member)) return true;
        const uint32_t size = m_db->GetRecordSize(member);
        uint8_t head[4];
        // Ruling out sizes below 4 also keeps the subtraction in the count check from wrapping
        // around.
        if (size < 4 || !m_db->ReadRecord(member, head, 4)) {
            error = std::string(member) + ": no count";
            return false;
        }
        const int32_t n = static_cast<int32_t>(SoundInfoLe32(head));
        // The product is taken in 64 bits so that a huge count cannot wrap and pass. Two records
        // of 192 bytes need 384 bytes after the count, so a member of at least 388; surplus bytes
        // are tolerated.
        if (n < 0 || uint64_t(n) * entrySize > size - 4u) {
            error = std::string(member) + ": count " + std::to_string(n) + " beyond the member";
            return false;
        }
        count = uint32_t(n);
        std::vector<uint8_t> all(size);
        if (!m_db->ReadRecord(member, all.data(), size)) {
            error = std::string(member) + ": cannot be read";
            return false;
        }
        // Leaves the count out, so entry i starts at i * entrySize.
        bytes.assign(all.begin() + 4, all.begin() + 4 + size_t(count) * entrySize);
        return true;
    };
    std::vector<uint8_t> idBytes;
    uint32_t n = 0, m = 0;
    if (!readMember(kIdsMember, 4, idBytes, n) || !readMember(kRecordsMember, kRecordSize, m_records, m))
        return false;
    // Surplus records are accepted: lookups index by identifier position and never reach them.
    if (m < n) {
        error = std::string(kRecordsMember) + ": " + std::to_string(m) + " records for " + std::to_string(n) +
                " identifiers";
        m_records.clear();
        return false;
    }
    m_ids.resize(n);
    // The order of the member is kept as it is; the binary search in GetSoundInfo relies on it
    // ascending as unsigned values.
    for (uint32_t i = 0; i < n; ++i)
        m_ids[i] = SoundInfoLe32(&idBytes[size_t(i) * 4]);
    return true;
}

const uint8_t* CBattleSoundInfo::GetSoundInfo(const CNorvastID& unitType) const {
    const uint32_t raw = unitType.GetRaw();
    const auto it = std::lower_bound(m_ids.begin(), m_ids.end(), raw);
    // lower_bound yields the first identifier not below the wanted one, so equality must still be
    // tested. A match at position 2 gives the record at byte 384.
    if (it == m_ids.end() || *it != raw) return nullptr;
    return &m_records[size_t(it - m_ids.begin()) * kRecordSize];
}

b_s CBattleSoundInfo::GetSoundName(const CNorvastID& unitType, int slot) {
    const uint8_t* record = GetSoundInfo(unitType);
    if (!record || slot < 1 || slot > kNameSlots) return b_s();
    const SoundInfoField& field = kSoundInfoNames[slot - 1];
    const char* text = reinterpret_cast<const char*>(record + field.offset);
    // A name may fill its field with no terminator, so the length is bounded by the field width.
    const b_s name(text, strnlen(text, field.width));
    if (!IsListName(name.c_str())) return name;
    const std::vector<b_s>& list = GetSoundList(name.c_str());
    // Leaving here on an empty list means RandomModulo is never asked for a number below 0
    // entries. The name drawn is returned as it is, even if it looks like a list itself.
    if (list.empty()) return b_s();
    return list[RandomModulo(static_cast<uint32_t>(list.size()))];
}

int32_t CBattleSoundInfo::GetSoundValue(const CNorvastID& unitType, int index) const {
    const uint8_t* record = GetSoundInfo(unitType);
    if (!record || index < 0 || index >= kValues) return 1;
    return static_cast<int32_t>(SoundInfoLe32(record + kSoundInfoValues[index]));
}

const std::vector<b_s>& CBattleSoundInfo::GetSoundList(const char* listName) {
    const std::string key = SoundListKey(listName);
    const auto found = m_lists.find(key);
    if (found != m_lists.end()) return found->second;
    // The empty entry goes in before any reading, which is how a failure is remembered. References
    // into a std::map survive later insertions, so the returned list stays valid as long as this
    // object.
    std::vector<b_s>& names = m_lists[key];
    const uint32_t size = listName ? m_db->GetRecordSize(listName) : 0;
    if (size == 0) return names;
    // Counts attempts, including those that fail below; cache hits and empty or absent members do
    // not count.
    ++m_listReads;
    std::vector<uint8_t> bytes(size);
    if (!m_db->ReadRecord(listName, bytes.data(), size) || !ParseSoundList(bytes.data(), size, names))
        names.clear();
    return names;
}

bool CBattleSoundInfo::ParseSoundList(const uint8_t* bytes, size_t size, std::vector<b_s>& names) {
    names.clear();
    if (!bytes || size == 0) return false;
    const uint8_t* end = bytes + size;
    const uint8_t* p = static_cast<const uint8_t*>(std::memchr(bytes, 0, size));
    // Steps over the terminator of the leading text, which is skipped unread, and requires four
    // bytes for the count after it.
    if (!p || end - ++p < 4) return false;
    const uint32_t count = SoundInfoLe32(p);
    p += 4;
    // Each name takes at least its terminator.
    if (count > size_t(end - p)) return false;
    // The check above bounds this reservation by the size of the record, so a corrupt count cannot
    // demand a huge allocation.
    names.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        // Once p reaches the end the search length is 0 and the result null, so a list with fewer
        // names than its count is refused.
        const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(p, 0, size_t(end - p)));
        if (!zero) {
            names.clear();
            return false;
        }
        names.emplace_back(reinterpret_cast<const char*>(p), size_t(zero - p));
        p = zero + 1;
    }
    return true;
}

bool CBattleSoundInfo::IsListName(const char* name) {
    const size_t n = name ? std::strlen(name) : 0;
    // The length test keeps the pointer from landing before the start of a short name.
    return n >= 4 && strncasecmp(name + n - 4, ".lst", 4) == 0;
}

bool InitBattleSoundInfo(const char* path, CLogFile* log) {
    refcount_ptr<CBattleSoundInfo>& slot = BattleSoundInfoSlot();
    if (slot || !path) return false;
    // A null container is passed on as it is; Load turns it into the "no container" reason.
    std::unique_ptr<CNamedRecordDb> db(CNamedRecordDb::Open(path));
    std::string error;
    std::unique_ptr<CBattleSoundInfo> info = CBattleSoundInfo::Load(std::move(db), log, &error);
    if (!info) {
        if (log) log->Write(("Battle sound data '" + std::string(path) + "': " + error).c_str());
        return false;
    }
    // Ownership moves from the unique pointer to the counted handle; from here the last handle
    // deletes the store.
    slot.reset(info.release());
    return true;
}

refcount_ptr<CBattleSoundInfo> GetBattleSoundInfo() {
    return BattleSoundInfoSlot();
}

void ReleaseBattleSoundInfo() {
    // Copies handed out earlier keep the store alive until they are dropped too.
    BattleSoundInfoSlot().reset();
}
