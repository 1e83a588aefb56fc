/*
 * Reads and writes a campaign package kept in a named-record container. Opening copies the header
 * record into a fixed byte array and parses the quest order into a name list; the getters and
 * setters then work on those copies. Adding a quest writes its record at once, but header edits
 * reach the container through WriteHeader and the quest order through WriteOrder, so callers must
 * finish with the matching call.
 */
#include "Campaign/CCampaignFile.h"

#include "KyPack/CNamedRecordDb.h"
#include "KyPack/KyPackFile.h"

#include <algorithm>
#include <cstring>

// Defined here because the header only forward-declares CNamedRecordDb, and unique_ptr needs the
// complete type to delete it.
CCampaignFile::CCampaignFile() = default;
CCampaignFile::~CCampaignFile() = default;

std::unique_ptr<CCampaignFile> CCampaignFile::Open(const std::string& path) {
    std::unique_ptr<CCampaignFile> file(new CCampaignFile());
    file->m_db.reset(CNamedRecordDb::Open(path.c_str()));
    if (!file->m_db) return nullptr;
    file->m_path = path;
    // A header shorter than its 340 bytes is no header: nothing of it is guessed.
    if (!file->m_db->HasName(kHeaderMember) || file->m_db->GetRecordSize(kHeaderMember) < kHeaderSize ||
        !file->m_db->ReadRecord(kHeaderMember, file->m_header, kHeaderSize))
        return nullptr;
    // A package without an order record opens with no quests. A record that is present must parse,
    // so even a zero-length one fails for lack of its 4-byte count.
    if (file->m_db->HasName(kOrderMember)) {
        const uint32_t size = file->m_db->GetRecordSize(kOrderMember);
        if (size > kMaxOrderSize) return nullptr;
        std::vector<uint8_t> bytes(size);
        if (size && !file->m_db->ReadRecord(kOrderMember, bytes.data(), size)) return nullptr;
        if (!ParseOrder(bytes.data(), bytes.size(), file->m_questNames)) return nullptr;
    }
    if (file->HeaderInt(kMarker) != 1) return nullptr;
    file->m_loaded = true;
    return file;
}

// Collects into a local list, so a failure part-way leaves names untouched; success appends to
// what names already held. Bytes after the last counted name are ignored.
bool CCampaignFile::ParseOrder(const uint8_t* bytes, size_t size, std::vector<std::string>& names) {
    std::vector<std::string> read;
    if (size < 4 || size > kMaxOrderSize) return false;
    int32_t count = 0;
    std::memcpy(&count, bytes, 4);
    // Every name takes at least two bytes (a character and its zero).
    if (count < 0 || size_t(count) > (size - 4) / 2) return false;
    size_t at = 4;
    for (int32_t i = 0; i < count; ++i) {
        // The search is bounded by the bytes left, so it also fails when at has reached size and
        // names are still due.
        const uint8_t* end = static_cast<const uint8_t*>(std::memchr(bytes + at, 0, size - at));
        if (!end) return false;
        const size_t length = size_t(end - (bytes + at));
        if (length == 0 || length > CNamedRecordDb::kNameLength) return false;
        read.emplace_back(reinterpret_cast<const char*>(bytes + at), length);
        // Steps over the name and its zero: a two-character name at 4 puts the next one at 7.
        at += length + 1;
    }
    names.insert(names.end(), read.begin(), read.end());
    return true;
}

bool CCampaignFile::BuildOrder(const std::vector<std::string>& names, std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> out(4);
    // The clamp keeps the cast in range and never reaches a caller: at two bytes or more per name,
    // anything above (8192 - 4) / 2 = 4094 names makes the loop return false.
    const int32_t count = int32_t(std::min<size_t>(names.size(), kMaxOrderSize));
    std::memcpy(out.data(), &count, 4);
    for (const std::string& name : names) {
        if (name.empty() || name.size() > CNamedRecordDb::kNameLength ||
            name.find('\0') != std::string::npos || out.size() + name.size() + 1 > kMaxOrderSize)
            return false;
        out.insert(out.end(), name.begin(), name.end());
        out.push_back(0);
    }
    bytes = std::move(out);
    return true;
}

CNorvastID CCampaignFile::GetRaceId() const {
    return CNorvastID(uint32_t(HeaderInt(kRace)));
}

void CCampaignFile::SetRaceId(const CNorvastID& race) {
    SetHeaderInt(kRace, int32_t(race.GetRaw()));
}

// Reads at most size - 1 characters, 32 for the 33-byte name, so a field without a zero cannot run
// into the next.
std::string CCampaignFile::HeaderText(int32_t offset, int32_t size) const {
    const char* text = reinterpret_cast<const char*>(m_header + offset);
    return std::string(text, strnlen(text, size_t(size - 1)));
}

// Clearing the whole field first removes the tail of a longer old text and keeps the last byte
// zero.
void CCampaignFile::SetHeaderText(int32_t offset, int32_t size, const std::string& text) {
    std::memset(m_header + offset, 0, size_t(size));
    std::memcpy(m_header + offset, text.data(), std::min(text.size(), size_t(size - 1)));
}

int32_t CCampaignFile::HeaderInt(int32_t offset) const {
    int32_t value = 0;
    std::memcpy(&value, m_header + offset, 4);
    return value;
}

void CCampaignFile::SetHeaderInt(int32_t offset, int32_t value) {
    std::memcpy(m_header + offset, &value, 4);
}

// The name is listed once the container has taken the record; the stored order stays as it was
// until WriteOrder.
bool CCampaignFile::AddQuestFromFile(const std::string& member, const std::string& file) {
    if (!m_db || !m_db->AddRecordFromFile(member.c_str(), file.c_str())) return false;
    m_questNames.push_back(member);
    return true;
}

bool CCampaignFile::AddQuest(const std::string& member, const void* bytes, uint32_t size) {
    if (!m_db || !m_db->AddRecord(member.c_str(), bytes, size)) return false;
    m_questNames.push_back(member);
    return true;
}

// BuildOrder runs before anything is touched, so a refused list leaves the names in memory and the
// stored record alone.
bool CCampaignFile::WriteOrder(const std::vector<std::string>& names) {
    std::vector<uint8_t> bytes;
    if (!m_db || !BuildOrder(names, bytes)) return false;
    m_questNames = names;
    if (m_db->HasName(kOrderMember)) m_db->DeleteRecord(kOrderMember);
    return m_db->AddRecord(kOrderMember, bytes.data(), uint32_t(bytes.size()));
}

bool CCampaignFile::WriteHeader() {
    if (!m_db) return false;
    if (m_db->HasName(kHeaderMember)) m_db->DeleteRecord(kHeaderMember);
    return m_db->AddRecord(kHeaderMember, m_header, kHeaderSize);
}

int CCampaignFile::OpenMember(const std::string& member) const {
    return m_db ? m_db->OpenRecordFile(member.c_str()) : -1;
}

uint32_t CCampaignFile::GetMemberSize(const std::string& member) const {
    return m_db ? m_db->GetRecordSize(member.c_str()) : 0;
}

bool CCampaignFile::HasMember(const std::string& member) const {
    return m_db && m_db->HasName(member.c_str());
}

// The header array starts zeroed, so description and author are empty and race and level are 0. No
// order record is written, which Open accepts.
int CreateCampaignFile(const std::string& name, const std::string& path, uint8_t saveFlag) {
    if (!CNamedRecordDb::Create(path.c_str())) return 1;
    std::unique_ptr<CCampaignFile> file(new CCampaignFile());
    file->m_db.reset(CNamedRecordDb::Open(path.c_str()));
    if (!file->m_db) return 2;
    file->SetHeaderInt(CCampaignFile::kMarker, 1);
    file->SetName(name);
    file->m_header[CCampaignFile::kSaveFlag] = saveFlag;
    return file->WriteHeader() ? 0 : 3;
}
