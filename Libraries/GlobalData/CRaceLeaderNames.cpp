/*
 * Loads the leader names of one race and serves them by index or by a search for a sex that wraps
 * round the list. The constructor throws unless it has read names of both sexes, so PickName finds
 * an entry for either sex from every valid start. The lookups leave the list unchanged.
 */
#include "GlobalData/CRaceLeaderNames.h"

#include "GlobalData/GlobalDbRead.h"
#include "GlobalData/GlobalRecords.h"
#include "GlobalData/KyDbException.h"
#include "GlobalData/OemAnsi.h"
#include "KyBase/KyStrUtil.h"

CRaceLeaderNames::CRaceLeaderNames(const CNorvastID& race, const char* folder, IDBenvironment* env)
    : m_race(race) {
    CDBTable table = OpenOwnedRows(env, folder, "TLeader.dbf", "RACE_ID", race);
    bool male = false;
    bool female = false;
    for (; !table.Eof(); table.Next()) {
        b_s text;
        if (!table.ReadString("TEXT", text))
            ThrowDbFormatted("DB: Error reading field '%s'. Table '%s'. Query '%s'", "TEXT", table.GetName(),
                             table.GetFilter());
        if (text.empty())
            ThrowDbFormatted("DB: Error empty string. Table '%s'. Query '%s'", table.GetName(),
                             table.GetFilter());
        // Checked before the copy, which would otherwise have to cut the name: 30 characters and
        // the terminating zero exactly fill the 31 bytes of the entry.
        if (text.size() > static_cast<size_t>(kMaxNameLength))
            ThrowDbFormatted("DB: Name too long. Table '%s'. Query '%s'", table.GetName(), table.GetFilter());
        Entry entry{};
        StrCopyN(entry.name, text.c_str(), sizeof entry.name);
        OemToAnsi(entry.name);
        bool isMale = false;
        DbReadBool(isMale, table, "SEX_M");
        entry.sex = isMale ? 1 : 0;
        m_entries.push_back(entry);
        (isMale ? male : female) = true;
    }
    // Tested before the sexes, because an empty list would also fail that test and be reported
    // with the less exact message.
    if (m_entries.empty()) ThrowDbFormatted("DB: List is empty. Table '%s'", table.GetName());
    if (!male || !female)
        ThrowDbFormatted("DB: List must contain male and female names. Table '%s'", table.GetName());
}

const CRaceLeaderNames::Entry* CRaceLeaderNames::Get(int index) const {
    return index >= 0 && index < Count() ? &m_entries[static_cast<size_t>(index)] : nullptr;
}

const char* CRaceLeaderNames::GetName(int index) const {
    const Entry* entry = Get(index);
    return entry ? entry->name : "";
}

bool CRaceLeaderNames::IsMale(int index) const {
    const Entry* entry = Get(index);
    return entry && entry->sex == 1;
}

int CRaceLeaderNames::PickName(int start, bool male) const {
    const int count = Count();
    // Count() is one past the last index, so Get answers null for this failure result.
    if (start < 0 || start >= count) return count;
    const uint8_t sex = male ? 1 : 0;
    // With sexes 1, 0, 0 and a start of 1, a search for a male passes 1 and 2 here, then the
    // second loop returns 0.
    for (int i = start; i < count; ++i)
        if (m_entries[static_cast<size_t>(i)].sex == sex) return i;
    for (int i = 0; i < start; ++i)
        if (m_entries[static_cast<size_t>(i)].sex == sex) return i;
    return count;
}
