/*
 * Builds table files for tests and reads them back. Writing goes through the engine first and
 * patches deletion marks into the closed file afterwards, so the byte layout computed here has to
 * agree with what the engine wrote. Engine failures are thrown as std::runtime_error carrying the
 * path or field concerned.
 */
#include "KyDbfFixture.h"

#include "TestSupport/KyTestSupport.h"

#include <cstdio>
#include <stdexcept>

namespace kydbftest {

void WriteTable(const std::string& path, const std::vector<ky::DbfField>& fields,
                const std::vector<Row>& rows) {
    ky::DbfTable t;
    if (!t.Create(path, fields, true)) throw std::runtime_error("create " + path + ": " + t.ErrorDetail());
    for (const Row& row : rows) {
        bool ok = t.AppendBlank();
        // A row may give fewer values than there are fields; the rest stay as AppendBlank left
        // them.
        for (size_t i = 0; ok && i < row.values.size(); ++i)
            ok = t.SetRaw(int(i), row.values[i]);
        if (!ok) throw std::runtime_error("row of " + path + ": " + t.ErrorDetail());
    }
    if (!t.Close()) throw std::runtime_error("close " + path + ": " + t.ErrorDetail());
    // Deleting through the engine would pack the rows out at close; the marks go in by hand.
    std::vector<uint8_t> bytes = kytest::ReadBytes(path);
    // With fields of width 5 and 20 the header takes 32 + 64 + 1 = 97 bytes and a record 1 + 5 +
    // 20 = 26, so the mark of row 1 lies at byte 97 + 26 = 123.
    const size_t headerLength = 32 + 32 * fields.size() + 1;
    // Starts at one for the mark byte that precedes the fields of each record.
    size_t recordLength = 1;
    for (const ky::DbfField& f : fields)
        recordLength += size_t(f.width);
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].deleted) bytes.at(headerLength + i * recordLength) = '*';
    kytest::WriteBytes(path, bytes);
}

void ReplaceTable(const std::string& path, const std::vector<ky::DbfField>& fields,
                  const std::vector<Row>& rows) {
    const std::string fresh = path + ".fresh";
    WriteTable(fresh, fields, rows);
    if (std::rename(fresh.c_str(), path.c_str()) != 0) throw std::runtime_error("rename over " + path);
}

std::vector<std::string> RawColumn(const std::string& path, const std::string& field) {
    ky::DbfTable t;
    if (!t.Open(path, ".T.")) throw std::runtime_error("open " + path + ": " + t.ErrorDetail());
    std::vector<std::string> out;
    for (; !t.Eof(); t.Next()) {
        std::string_view raw;
        if (!t.GetRaw(field, raw)) throw std::runtime_error("field " + field + ": " + t.ErrorDetail());
        out.emplace_back(raw);
    }
    return out;
}

uint32_t RecordCount(const std::string& path) {
    ky::DbfTable t;
    if (!t.Open(path, ".T.")) throw std::runtime_error("open " + path + ": " + t.ErrorDetail());
    return t.RecordCount();
}

std::vector<std::string> Column(CDBTable& table, const char* field) {
    std::vector<std::string> out;
    // An unbound handle yields an empty result, and a bound one is left at its end.
    while (table.IsOpen() && !table.Eof()) {
        b_s text;
        if (!table.ReadString(field, text)) throw std::runtime_error(std::string("read ") + field);
        out.push_back(text.str());
        table.Next();
    }
    return out;
}

} // namespace kydbftest
