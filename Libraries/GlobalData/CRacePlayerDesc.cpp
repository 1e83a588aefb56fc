/*
 * Loads the player descriptions of one race for one sex and serves them by index. The constructor
 * takes each row through the same steps: read, reject if empty, convert, compare with the texts
 * already kept, store.
 */
#include "GlobalData/CRacePlayerDesc.h"

#include "GlobalData/GlobalDbRead.h"
#include "GlobalData/GlobalRecords.h"
#include "GlobalData/KyDbException.h"
#include "GlobalData/OemAnsi.h"

#include <cstring>

CRacePlayerDesc::CRacePlayerDesc(const CNorvastID& race, bool male, const char* folder, IDBenvironment* env)
    : m_race(race), m_male(male) {
    CDBTable table = OpenOwnedRows(env, folder, "TPlayer.dbf", "RACE_ID", race);
    const char* field = male ? "TEXT_M" : "TEXT_F";
    for (; !table.Eof(); table.Next()) {
        b_s text;
        if (!table.ReadString(field, text))
            ThrowDbFormatted("DB: Error reading field '%s'. Table '%s'. Query '%s'", field, table.GetName(),
                             table.GetFilter());
        if (text.empty())
            ThrowDbFormatted("DB: Error empty string. Table '%s'. Query '%s'", table.GetName(),
                             table.GetFilter());
        // Converted before the comparison, since the kept texts are already converted and strcmp
        // compares bytes.
        OemToAnsi(text.writable(), text.size());
        for (const b_s& known : m_texts)
            if (std::strcmp(known.c_str(), text.c_str()) == 0)
                ThrowDbFormatted("DB: Error duplicate record. '%s'. Table '%s', Query '%s'", text.c_str(),
                                 table.GetName(), table.GetFilter());
        m_texts.push_back(std::move(text));
    }
    if (m_texts.empty()) ThrowDbFormatted("DB: List is empty. Table '%s'", table.GetName());
}

// The pointer refers to the text held in the list, so it must not outlive this object.
const char* CRacePlayerDesc::Get(int index) const {
    return index >= 0 && index < Count() ? m_texts[static_cast<size_t>(index)].c_str() : "";
}
