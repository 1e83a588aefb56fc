/*
 * Writes small dBASE tables from raw field texts for the tests of the readers. The writers for
 * identifier-and-text tables, text tables and the enumeration set turn their rows into plain texts
 * and end in WriteTable, which creates, fills and closes the file and throws on the first step
 * that fails.
 */
#include "TableWriterHelpers.h"

#include "GlobalData/LEnumerations.h"

#include <stdexcept>

namespace gdtest {

void WriteTable(const std::string& path, const std::vector<ky::DbfField>& fields,
                const std::vector<Row>& rows) {
    ky::DbfTable table;
    if (!table.Create(path, fields, true))
        throw std::runtime_error("create " + path + ": " + table.ErrorText());
    for (const Row& row : rows) {
        if (!table.AppendBlank()) throw std::runtime_error(std::string("append: ") + table.ErrorText());
        // The shorter of row and field list decides: surplus texts are ignored, and fields without
        // a text stay as AppendBlank left them.
        for (size_t i = 0; i < row.size() && i < fields.size(); ++i) {
            const ky::DbfField& f = fields[i];
            std::string text = row[i];
            // Numbers are right-aligned as the engine writes them; the raw text is kept otherwise.
            if (f.type == 'N' && text.size() < static_cast<size_t>(f.width))
                text.insert(0, static_cast<size_t>(f.width) - text.size(), ' ');
            if (!table.SetRaw(static_cast<int>(i), text))
                throw std::runtime_error("field " + f.name + ": " + table.ErrorText());
        }
    }
    // Closing is checked too, because a write can still fail at this point.
    if (!table.Close()) throw std::runtime_error(std::string("close: ") + table.ErrorText());
}

void WriteIdTextTable(const std::string& path, const std::vector<IdText>& rows) {
    std::vector<Row> raw;
    for (const IdText& r : rows)
        raw.push_back({std::to_string(r.value), r.text});
    WriteTable(path, {{"ID", 'N', 11, 0}, {"TEXT", 'C', 40, 0}}, raw);
}

int32_t EnumValue(int slot, int index) {
    // The resource types need fixed values, listed by constant index, so orange at index 2 gets 3
    // and yellow at index 3 gets 2. The index must be 0 to 4.
    if (slot == LResourceType::kSlot) {
        static const int32_t kFixed[] = {0, 1, 3, 2, 4}; // gold, red, orange, yellow, white
        return kFixed[index];
    }
    // Slot 1 gives 4, 11, 18 and so on. With slots from 1 the smallest value is 4, and the step of
    // 7 keeps the values of one table apart.
    return 3 + slot + index * 7;
}

void WriteEnumTables(const std::string& folder) {
    for (int slot = 1; slot <= 31; ++slot) {
        const EnumerationInfo* info = GetEnumerationInfo(slot);
        std::vector<IdText> rows;
        for (int i = info->builtInCount - 1; i >= 0; --i)
            rows.push_back({EnumValue(slot, i), info->builtInText(i)});
        WriteIdTextTable(folder + "/" + info->fileName, rows);
    }
}

void WriteTextTable(const std::string& path, const std::vector<std::pair<std::string, std::string>>& rows) {
    std::vector<Row> raw;
    for (const auto& [id, text] : rows)
        raw.push_back({id, text});
    WriteTable(path, {{"TXT_ID", 'C', 10, 0}, {"TEXT", 'C', 200, 0}}, raw);
}

} // namespace gdtest
