/*
 * Loads the spells one lord can research, each paired with its cost. Find serves both the
 * duplicate check while loading and later cost queries; Link then checks the spells against the
 * global data.
 */
#include "GlobalData/CLordSpellResearch.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalDbRead.h"
#include "GlobalData/GlobalRecords.h"
#include "GlobalData/KyDbException.h"

CLordSpellResearch::CLordSpellResearch(const CNorvastID& lord, const char* folder, IDBenvironment* env)
    : m_lord(lord) {
    if (lord.IsInvalid()) ThrowDbInvalidParent(kFileName, lord);
    CDBTable table = OpenOwnedRows(env, folder, kFileName, "LORD_ID", lord);
    for (; !table.Eof(); table.Next()) {
        CNorvastID spell;
        DbReadId(spell, table, "SPELL_ID");
        // A repeated spell throws here, before its RESEARCH field is read.
        if (Find(spell)) ThrowDbDuplicateRecord(table.GetName(), spell);
        CCurrency cost;
        DbReadCurrency(cost, table, "RESEARCH");
        m_spells.push_back(Pair(spell, cost));
    }
}

const CCurrency* CLordSpellResearch::Find(const CNorvastID& spell) const {
    // The result points into m_spells, so a zero cost is still distinct from null, which means not
    // listed.
    for (const Pair& pair : m_spells)
        if (pair.first == spell) return &pair.second;
    return nullptr;
}

void CLordSpellResearch::Link(const CGlobalData& holder) const {
    // Checked only when the spells are part of the loaded data.
    const CGlobalObjectTable* spells = holder.GetSpells();
    if (!spells) return;
    for (const Pair& pair : m_spells)
        if (!spells->Find(pair.first)) ThrowGlobalLinkError(m_lord, pair.first, kFileName);
}
