#pragma once
// The sound information of the unit types: the container "battle.wdt" with its members
// "LstIds.dat" (the sorted identifiers of the unit types that have sounds) and "SndInfo.dat" (one
// 192-byte record per identifier: five sound names and four integers), and the ".lst" members that
// list the variants of a sound, one of which a name slot answers at random. One store per process,
// made by the media start-up and held by a counted handle. UI thread only.
#include "GlobalData/CNorvastID.h"
#include "KyBase/b_s.h"
#include "KyBase/refcount_ptr.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CLogFile;
class CNamedRecordDb;

class CBattleSoundInfo {
public:
    static constexpr uint32_t kRecordSize = 192;
    static constexpr int kNameSlots = 5;
    static constexpr int kValues = 4;
    static constexpr const char* kIdsMember = "LstIds.dat";
    static constexpr const char* kRecordsMember = "SndInfo.dat";

    ~CBattleSoundInfo();
    CBattleSoundInfo(const CBattleSoundInfo&) = delete;
    CBattleSoundInfo& operator=(const CBattleSoundInfo&) = delete;

    // Reads both members of the container (owned from here on). A missing member counts 0; a
    // member too short for its count, a count beyond its member, or fewer records than identifiers
    // refuse the whole container: null, and `error` names the member.
    static std::unique_ptr<CBattleSoundInfo> Load(std::unique_ptr<CNamedRecordDb> db, CLogFile* log,
                                                  std::string* error = nullptr);

    // The record of the unit type (kRecordSize bytes), found by lower bound among the sorted
    // identifiers; null when the identifier is absent.
    const uint8_t* GetSoundInfo(const CNorvastID& unitType) const;
    // Name slot 1..5 of the unit type's record, read no further than its field. A name ending in
    // ".lst" (any case) answers one of that list's names, drawn with RandomModulo; empty without a
    // record, for another slot, or when the list cannot be read or is empty.
    b_s GetSoundName(const CNorvastID& unitType, int slot);
    b_s GetSoundName1(const CNorvastID& unitType) { return GetSoundName(unitType, 1); }
    b_s GetSoundName2(const CNorvastID& unitType) { return GetSoundName(unitType, 2); }
    b_s GetSoundName3(const CNorvastID& unitType) { return GetSoundName(unitType, 3); }
    b_s GetSoundName4(const CNorvastID& unitType) { return GetSoundName(unitType, 4); }
    b_s GetSoundName5(const CNorvastID& unitType) { return GetSoundName(unitType, 5); }
    // Integer 0..3 (A, B, C, D) of the record; 1 without a record or for another index.
    int32_t GetSoundValue(const CNorvastID& unitType, int index) const;
    int32_t GetValueA(const CNorvastID& unitType) const { return GetSoundValue(unitType, 0); }
    int32_t GetValueB(const CNorvastID& unitType) const { return GetSoundValue(unitType, 1); }
    int32_t GetValueC(const CNorvastID& unitType) const { return GetSoundValue(unitType, 2); }
    int32_t GetValueD(const CNorvastID& unitType) const { return GetSoundValue(unitType, 3); }

    // The names of a ".lst" member, read once and kept under the list's base name (a list that
    // cannot be read is kept empty, so it is not read again).
    const std::vector<b_s>& GetSoundList(const char* listName);
    // How often a list member was read from the container (for the tests).
    int32_t GetListReads() const { return m_listReads; }
    int32_t GetIdCount() const { return static_cast<int32_t>(m_ids.size()); }
    int32_t GetRecordCount() const { return static_cast<int32_t>(m_records.size() / kRecordSize); }
    CLogFile* GetLog() const { return m_log; }

    // Splits the bytes of a list record: a terminated text, a 32-bit count, then that many
    // terminated names, all inside the record; false for anything else.
    static bool ParseSoundList(const uint8_t* bytes, size_t size, std::vector<b_s>& names);
    // Whether the name ends in ".lst", letter case ignored.
    static bool IsListName(const char* name);

private:
    CBattleSoundInfo(std::unique_ptr<CNamedRecordDb> db, CLogFile* log);
    bool ReadMembers(std::string& error);

    std::unique_ptr<CNamedRecordDb> m_db;
    CLogFile* m_log;
    std::vector<uint32_t> m_ids;
    std::vector<uint8_t> m_records;
    std::map<std::string, std::vector<b_s>> m_lists;
    int32_t m_listReads = 0;
};

// Opens the container at `path` and makes it the process-wide store. False when a store exists
// already (nothing changes), or when the container does not open or its members do not fit their
// counts (no store is made).
bool InitBattleSoundInfo(const char* path, CLogFile* log);
// A counted copy of the process-wide store; empty before InitBattleSoundInfo.
refcount_ptr<CBattleSoundInfo> GetBattleSoundInfo();
// Drops the process-wide store (program end).
void ReleaseBattleSoundInfo();
