/*
 * Gathers rows in a local list, testing each against those before it, then appends them to the
 * caller's list.
 */
#include "KyDbf/ReadIdTextTable.h"

bool ReadIdTextTable(IdTextPairList& out, CDBTable& table, const char* intField, const char* textField) {
    IdTextPairList rows;
    rows.reserve(4096);
    bool ok = table.IsOpen();
    while (ok && !table.Eof()) {
        IdTextPair row;
        // Text fields hold at most 255 characters.
        char text[256];
        if (!table.ReadInt(intField, row.value) || !table.ReadString(textField, text)) {
            ok = false;
            break;
        }
        row.text = text;
        // Only rows of this call are compared, so a value already in `out` may come again.
        for (const IdTextPair& seen : rows) {
            if (seen.value == row.value || seen.text == row.text) {
                ok = false;
                break;
            }
        }
        if (!ok) break;
        rows.push_back(std::move(row));
        ok = table.Next();
    }
    // Reached after a failure too, so the rows gathered before it are kept.
    out.reserve(out.size() + rows.size());
    for (const IdTextPair& row : rows)
        out.push_back(row);
    return ok;
}
