/*
 * Resolves a text identifier through its table at each call, so the reference itself stores no
 * text and must not outlive the table.
 */
#include "GlobalData/CTextRef.h"

#include "GlobalData/CTextTable.h"
#include "GlobalData/GlobalDbRead.h"
#include "GlobalData/KyDbException.h"
#include "KyDbf/CDBTable.h"

const char* CTextRef::GetText() const {
    return m_table ? m_table->GetText(m_id) : "";
}

void DbReadTextRef(CTextRef& out, CDBTable& table, const char* field, const CTextTable* texts) {
    CNorvastID id;
    DbReadId(id, table, field);
    if (!texts || texts->Find(id) == texts->End()) {
        char idText[CNorvastID::kTextSize];
        ThrowDbFormatted("DB: Error missing requested text '%s', field '%s', table '%s'", id.ToString(idText),
                         field, table.GetName());
    }
    // Assigned only after the check, so a throw leaves `out` unchanged.
    out = CTextRef(texts, id);
}
