#pragma once
// One table of the sample data set in memory: its dBASE fields and its rows as UTF-8 texts. It is
// read from a readable CSV source (the header names each field with its type and width:
// "RACE_ID:C:10,SCOUT:N:2,PLAYABLE:L:1", a numeric field may add its decimals: "RATE:N:6:2"),
// changed by a variant, written as a dBASE table in the data's code page, and read back from one.
//
// CSV rules: one record per line; fields separated by commas; a field holding a comma or a double
// quote is put in double quotes, a quote inside written twice; blank lines and lines starting with
// '#' are skipped. Values are kept canonical, so a table read back from dBASE compares equal to
// its source: character values without trailing blanks, numbers as the table stores them, logical
// values as "T", "F" or empty.
#include <string>
#include <vector>

struct SampleField {
    std::string name;
    char type = 'C';
    int width = 0;
    int decimals = 0;

    friend bool operator==(const SampleField&, const SampleField&) = default;
};

class CSampleTable {
public:
    using Row = std::vector<std::string>;

    // The file name without folder, such as "LRes.dbf".
    std::string name;
    std::vector<SampleField> fields;
    std::vector<Row> rows;

    // The index of a field (exact name), or -1.
    int FieldIndex(const std::string& field) const;

    // Parses CSV text; `source` names it in errors ("Globals/LRes.csv line 4: ...").
    bool ParseCsv(const std::string& text, const std::string& source, std::string& error);
    bool ReadCsv(const std::string& path, std::string& error);
    // Parses one CSV record into the canonical values of this table's fields.
    bool ParseRow(const std::string& line, Row& row, std::string& error) const;
    // Checks and canonicalises one value for field `index`.
    bool CanonicalValue(int index, const std::string& in, std::string& out, std::string& error) const;

    // Writes the table (replacing a file of that name) through the project's dBASE engine.
    bool WriteDbf(const std::string& path, std::string& error) const;
    // Reads a whole dBASE table back (fields and every record that is not deleted).
    bool ReadDbf(const std::string& path, std::string& error);

    friend bool operator==(const CSampleTable& a, const CSampleTable& b) {
        return a.name == b.name && a.fields == b.fields && a.rows == b.rows;
    }
};

// Splits one CSV record into its fields (quotes removed); false for a broken quote.
bool SplitCsvRecord(const std::string& line, std::vector<std::string>& out);

// The whole content of a source file, as bytes; false with "cannot read <path>" in `error`.
bool ReadSourceFile(const std::string& path, std::string& text, std::string& error);
