#pragma once
// An open campaign package: a named-record container holding "Header.cpn" (340 bytes: format
// marker 1, name, description, author, race, level, save flag), the optional "Order.cpn" (an int32
// count, then that many zero-terminated quest names, 8192 bytes at most) and one member per quest.
// Save flag 0 marks a campaign, 1 a campaign save. The container stays open while the object lives;
// the writing operations change the file at once.
#include "GlobalData/CNorvastID.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CNamedRecordDb;

class CCampaignFile {
public:
    static constexpr uint32_t kHeaderSize = 340;
    static constexpr uint32_t kMaxOrderSize = 8192;
    static constexpr int32_t kMarker = 0;
    static constexpr int32_t kName = 4;
    static constexpr int32_t kNameSize = 33;
    static constexpr int32_t kDescription = 37;
    static constexpr int32_t kDescriptionSize = 256;
    static constexpr int32_t kAuthor = 293;
    static constexpr int32_t kAuthorSize = 35;
    static constexpr int32_t kRace = 328;
    static constexpr int32_t kLevel = 332;
    static constexpr int32_t kSaveFlag = 336;

    static constexpr char kHeaderMember[] = "Header.cpn";
    static constexpr char kOrderMember[] = "Order.cpn";

    ~CCampaignFile();
    CCampaignFile(const CCampaignFile&) = delete;
    CCampaignFile& operator=(const CCampaignFile&) = delete;

    // The package at `path`, or null when the container does not open, "Header.cpn" is missing or
    // shorter than 340 bytes, the format marker is not 1, or "Order.cpn" cannot be read whole or
    // does not hold what it must (more than 8192 bytes, a count below 0 or beyond its bytes, a name
    // without its zero, an empty name or one longer than a member name may be).
    static std::unique_ptr<CCampaignFile> Open(const std::string& path);

    bool IsLoaded() const { return m_loaded; }
    const std::string& GetPath() const { return m_path; }
    int32_t GetQuestCount() const { return int32_t(m_questNames.size()); }
    const std::vector<std::string>& GetQuestNames() const { return m_questNames; }
    std::string GetName() const { return HeaderText(kName, kNameSize); }
    std::string GetDescription() const { return HeaderText(kDescription, kDescriptionSize); }
    std::string GetAuthor() const { return HeaderText(kAuthor, kAuthorSize); }
    CNorvastID GetRaceId() const;
    int32_t GetLevel() const { return HeaderInt(kLevel); }
    uint8_t IsSave() const { return m_header[kSaveFlag]; }
    const uint8_t* GetHeader() const { return m_header; }

    // On the header in memory; texts are cut to their fields.
    void SetName(const std::string& name) { SetHeaderText(kName, kNameSize, name); }
    void SetDescription(const std::string& text) { SetHeaderText(kDescription, kDescriptionSize, text); }
    void SetAuthor(const std::string& author) { SetHeaderText(kAuthor, kAuthorSize, author); }
    void SetLevel(int32_t level) { SetHeaderInt(kLevel, level); }
    void SetRaceId(const CNorvastID& race);

    // Adds a quest member from the bytes of a file, or from bytes; on success the name joins the
    // quest names in memory (WriteOrder writes them).
    bool AddQuestFromFile(const std::string& member, const std::string& file);
    bool AddQuest(const std::string& member, const void* bytes, uint32_t size);
    // Replaces "Order.cpn" and the quest names in memory by `names`; false, nothing changed, when
    // the names need more than 8192 bytes or one is empty.
    bool WriteOrder(const std::vector<std::string>& names);
    // Writes the header in memory over "Header.cpn".
    bool WriteHeader();

    // A read-only descriptor positioned at the member's bytes (close it with KyPackCloseFile), or -1;
    // its size is GetMemberSize.
    int OpenMember(const std::string& member) const;
    uint32_t GetMemberSize(const std::string& member) const;
    bool HasMember(const std::string& member) const;

    // Parses "Order.cpn" bytes; false for anything Open refuses.
    static bool ParseOrder(const uint8_t* bytes, size_t size, std::vector<std::string>& names);
    // The bytes of "Order.cpn" for `names`; false when they would not fit 8192 bytes or a name is
    // empty or too long for a member name.
    static bool BuildOrder(const std::vector<std::string>& names, std::vector<uint8_t>& bytes);

private:
    friend int CreateCampaignFile(const std::string&, const std::string&, uint8_t);
    CCampaignFile();
    std::string HeaderText(int32_t offset, int32_t size) const;
    void SetHeaderText(int32_t offset, int32_t size, const std::string& text);
    int32_t HeaderInt(int32_t offset) const;
    void SetHeaderInt(int32_t offset, int32_t value);

    bool m_loaded = false;
    std::string m_path;
    std::unique_ptr<CNamedRecordDb> m_db;
    uint8_t m_header[kHeaderSize] = {};
    std::vector<std::string> m_questNames;
};

// Makes a new package at `path` holding only its header: marker 1, `name` and `saveFlag`. 0 on
// success; 1 when no empty container could be made there, 2 when it did not open, 3 when the header
// was not written.
int CreateCampaignFile(const std::string& name, const std::string& path, uint8_t saveFlag);
