/*
 * Loads one lord's leader upgrades into a list that keeps table order. The constructor relies on
 * Find to refuse a modifier listed twice, and Link later looks each modifier up in the global
 * data.
 */
#include "GlobalData/CLordLeaderUpg.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalDbRead.h"
#include "GlobalData/GlobalRecords.h"
#include "GlobalData/KyDbException.h"

CLordLeaderUpg::CLordLeaderUpg(const CNorvastID& lord, const char* folder, IDBenvironment* env,
                               const CGlobalData& holder)
    : m_lord(lord) {
    CDBTable table = OpenOwnedRows(env, folder, kFileName, "BELONGS_TO", lord);
    for (; !table.Eof(); table.Next()) {
        LeaderUpgrade entry;
        DbReadId(entry.modifier, table, "MODIF_ID");
        DbReadInt(entry.minLevel, table, "MIN_LEVEL", 1, 99);
        DbReadInt(entry.priority, table, "PRIORITY", 0, 99);
        DbReadTextRef(entry.name, table, "NAME_TXT", holder.GetTexts());
        DbReadTextRef(entry.description, table, "DESC_TXT", holder.GetTexts());
        // The check comes before push_back, since an entry already stored would find itself.
        if (Find(entry.modifier)) ThrowDbDuplicateRecord(table.GetName(), entry.modifier);
        m_entries.push_back(entry);
    }
}

CLordLeaderUpg::~CLordLeaderUpg() = default;

const LeaderUpgrade* CLordLeaderUpg::Find(const CNorvastID& modifier) const {
    // A linear scan, which during loading covers the rows read so far; the pointer returned refers
    // into m_entries, which only the constructor fills.
    for (const LeaderUpgrade& entry : m_entries)
        if (entry.modifier == modifier) return &entry;
    return nullptr;
}

void CLordLeaderUpg::Link(const CGlobalData& holder) const {
    // Checked only when the modifiers are part of the loaded data.
    const CGlobalObjectTable* modifiers = holder.GetModifiers();
    if (!modifiers) return;
    for (const LeaderUpgrade& entry : m_entries)
        if (!modifiers->Find(entry.modifier)) ThrowGlobalLinkError(m_lord, entry.modifier, kFileName);
}
