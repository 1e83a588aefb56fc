/*
 * Turns CSV text into typed fields and rows, checks each value against its field, and moves the
 * table to and from a dBASE file. A CSV line is cut by SplitCsvRecord, then goes through
 * ParseFieldSpec if it is the header, or through ParseRow and CanonicalValue if it is a record.
 * Cell i of a row belongs to field i, and the writing code relies on this without testing it. A
 * failure returns false with the reason in the error text and may leave the table partly filled.
 * Neither the CSV nor the dBASE reader sets the table's name, though equality compares it, so the
 * caller has to.
 */
#include "SampleData/CSampleTable.h"

#include "PlatformDbf/KyDbfTable.h"
#include "SampleData/SampleText.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Only blanks at the end go; leading blanks and tabs stay. A text of nothing but blanks becomes
// empty.
std::string TrimRight(const std::string& s) {
    size_t end = s.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

std::string Trim(const std::string& s) {
    size_t begin = s.find_first_not_of(' ');
    if (begin == std::string::npos) return std::string();
    return s.substr(begin, s.find_last_not_of(' ') - begin + 1);
}

bool ParseFieldSpec(const std::string& spec, SampleField& field, std::string& error) {
    std::vector<std::string> parts;
    std::stringstream in(spec);
    for (std::string part; std::getline(in, part, ':');)
        parts.push_back(part);
    // "RATE:N:6:2" gives four parts and "SCOUT:N:2" three; with three, the decimals are taken as
    // 0.
    if (parts.size() < 3 || parts.size() > 4) {
        error = "field \"" + spec + "\" is not NAME:TYPE:WIDTH[:DECIMALS]";
        return false;
    }
    field.name = parts[0];
    bool nameOk = !field.name.empty() && field.name.size() <= 10;
    for (char c : field.name)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) nameOk = false;
    if (!nameOk) {
        error = "field name \"" + field.name + "\" is not 1..10 of A-Z, 0-9, _";
        return false;
    }
    if (parts[1].size() != 1 || (parts[1][0] != 'C' && parts[1][0] != 'N' && parts[1][0] != 'L')) {
        error = "field " + field.name + " has a type other than C, N or L";
        return false;
    }
    field.type = parts[1][0];
    // strtol leaves end at the first character it cannot use, so a width such as "6x" is caught
    // below by *end, and an empty width reads as 0 and falls under the minimum of 1.
    char* end = nullptr;
    field.width = static_cast<int>(std::strtol(parts[2].c_str(), &end, 10));
    field.decimals = parts.size() == 4 ? static_cast<int>(std::strtol(parts[3].c_str(), nullptr, 10)) : 0;
    // A logical field is one character wide. Decimals must leave room for the point and one digit
    // before it: with width 6 at most 4 are allowed, as in "0.1234", which fills all six
    // characters.
    int maxWidth = field.type == 'C' ? 254 : field.type == 'N' ? 19 : 1;
    if (*end || field.width < 1 || field.width > maxWidth || field.decimals < 0 ||
        (field.decimals > 0 && (field.type != 'N' || field.decimals > field.width - 2))) {
        error = "field " + field.name + " has a bad width or decimals";
        return false;
    }
    return true;
}

} // namespace

// Each pass of the outer loop reads one value and stops on a comma or at the end of the line. A
// comma at the end therefore still yields a last empty value: "a," gives two values, and an empty
// line gives one. On a false return, out holds just the values finished before the broken one.
bool SplitCsvRecord(const std::string& line, std::vector<std::string>& out) {
    out.clear();
    std::string value;
    size_t i = 0;
    for (;;) {
        value.clear();
        if (i < line.size() && line[i] == '"') {
            ++i;
            for (;;) {
                if (i >= line.size()) return false;
                if (line[i] == '"') {
                    // A doubled quote stands for one quote and does not end the value: "a""b",c
                    // gives a"b and then c.
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        value += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += line[i++];
            }
            // After the closing quote nothing but a comma or the end of the line may follow, so
            // "a"b is refused.
            if (i < line.size() && line[i] != ',') return false;
        } else {
            while (i < line.size() && line[i] != ',') {
                if (line[i] == '"') return false;
                value += line[i++];
            }
        }
        out.push_back(value);
        if (i >= line.size()) return true;
        ++i; // the comma
    }
}

int CSampleTable::FieldIndex(const std::string& field) const {
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name == field) return static_cast<int>(i);
    return -1;
}

// The index must be a valid one, as it is used unchecked; a -1 from FieldIndex has to be caught by
// the caller. On failure out may already have been changed.
bool CSampleTable::CanonicalValue(int index, const std::string& in, std::string& out,
                                  std::string& error) const {
    const SampleField& f = fields[static_cast<size_t>(index)];
    switch (f.type) {
    case 'C': {
        out = TrimRight(in);
        // The width counts bytes in the data's code page, so the text is converted to measure it,
        // while out keeps the UTF-8 form. A character without a counterpart there is left to the
        // conversion to report.
        std::string oem;
        if (!SampleUtf8ToOem(out, oem, error)) return false;
        if (static_cast<int>(oem.size()) > f.width) {
            error = "\"" + out + "\" is longer than " + f.name + " (" + std::to_string(f.width) + ")";
            return false;
        }
        return true;
    }
    case 'N': {
        std::string text = Trim(in);
        if (text.empty()) {
            out.clear();
            return true;
        }
        char* end = nullptr;
        errno = 0;
        double value = std::strtod(text.c_str(), &end);
        // strtod alone would also take "1e3", "inf" or hexadecimal text; this check limits the
        // value to plain decimal notation. errno catches numbers out of range for a double.
        bool digitsOnly = text.find_first_not_of("+-.0123456789") == std::string::npos;
        if (*end || errno || !digitsOnly) {
            error = "\"" + in + "\" is not a number for " + f.name;
            return false;
        }
        char buffer[64];
        // Formatting with the field's decimals gives equal numbers equal text: with two decimals
        // "3.5" and "03.50" both become "3.50", and "0.129" is rounded to "0.13". The width is
        // tested afterwards, because the added decimals count too.
        std::snprintf(buffer, sizeof buffer, "%.*f", f.decimals, value);
        out = buffer;
        if (static_cast<int>(out.size()) > f.width) {
            error = "\"" + in + "\" does not fit " + f.name + " (" + std::to_string(f.width) + ")";
            return false;
        }
        return true;
    }
    default: {
        std::string text = Trim(in);
        if (text.empty()) {
            out.clear();
        } else if (text == "T" || text == "t" || text == "Y" || text == "y") {
            out = "T";
        } else if (text == "F" || text == "f" || text == "N" || text == "n") {
            out = "F";
        } else {
            error = "\"" + in + "\" is not a logical value for " + f.name;
            return false;
        }
        return true;
    }
    }
}

bool CSampleTable::ParseRow(const std::string& line, Row& row, std::string& error) const {
    std::vector<std::string> values;
    if (!SplitCsvRecord(line, values)) {
        error = "broken quotes";
        return false;
    }
    // Too few values are refused as well as too many, which keeps every parsed row as long as the
    // field list.
    if (values.size() != fields.size()) {
        error = std::to_string(values.size()) + " values for " + std::to_string(fields.size()) + " fields";
        return false;
    }
    row.assign(values.size(), std::string());
    for (size_t i = 0; i < values.size(); ++i)
        if (!CanonicalValue(static_cast<int>(i), values[i], row[i], error)) return false;
    return true;
}

bool CSampleTable::ParseCsv(const std::string& text, const std::string& source, std::string& error) {
    fields.clear();
    rows.clear();
    std::stringstream in(text);
    std::string line;
    // Counts skipped lines too, so that the number in an error is the line's place in the source.
    int number = 0;
    bool haveHeader = false;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The test looks at the raw line, so a record whose first value starts with '#' must have
        // that value in quotes. In a table with a single field, an empty value has to be written
        // as "" or its line is passed over as blank.
        if (line.empty() || line[0] == '#') continue;
        std::string note;
        if (!haveHeader) {
            std::vector<std::string> specs;
            if (!SplitCsvRecord(line, specs)) note = "broken quotes";
            for (size_t i = 0; note.empty() && i < specs.size(); ++i) {
                SampleField field;
                if (!ParseFieldSpec(specs[i], field, note)) break;
                // The name is looked up before the field is added, otherwise it would find itself.
                // Setting the note also ends the loop.
                if (FieldIndex(field.name) >= 0) note = "field " + field.name + " twice";
                fields.push_back(field);
            }
            haveHeader = true;
        } else {
            Row row;
            if (ParseRow(line, row, note)) rows.push_back(std::move(row));
        }
        if (!note.empty()) {
            error = source + " line " + std::to_string(number) + ": " + note;
            return false;
        }
    }
    if (!haveHeader) {
        error = source + ": no header line";
        return false;
    }
    return true;
}

bool ReadSourceFile(const std::string& path, std::string& text, std::string& error) {
    // Binary mode keeps the bytes as they are, so carriage returns reach the parsers, which strip
    // them from the line ends. An empty file is read successfully as an empty text; ParseCsv then
    // reports the lacking header.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read " + path;
        return false;
    }
    std::stringstream content;
    content << file.rdbuf();
    text = content.str();
    return true;
}

bool CSampleTable::ReadCsv(const std::string& path, std::string& error) {
    std::string text;
    return ReadSourceFile(path, text, error) && ParseCsv(text, path, error);
}

bool CSampleTable::WriteDbf(const std::string& path, std::string& error) const {
    std::vector<ky::DbfField> list;
    // A table read back may hold a character field of the width byte's whole range.
    bool wide = false;
    for (const SampleField& f : fields) {
        wide = wide || (f.type == 'C' && f.width > 254);
        ky::DbfField field;
        field.name = f.name;
        field.type = f.type;
        field.width = f.width;
        field.decimals = f.decimals;
        list.push_back(field);
    }
    ky::DbfTable table;
    // The message is put together before Close is called, so that it describes the call that
    // failed.
    auto fail = [&](const std::string& what) {
        error = path + ": " + what + ": " + table.ErrorText() + " " + table.ErrorDetail();
        table.Close();
        return false;
    };
    if (!table.Create(path, list, true, wide)) return fail("create");
    for (const Row& row : rows) {
        if (!table.AppendBlank()) return fail("append");
        for (size_t i = 0; i < fields.size(); ++i) {
            const SampleField& f = fields[i];
            const std::string& value = row[i];
            // Stays true when nothing is stored: an empty number or logical value leaves the field
            // as AppendBlank made it.
            bool ok = true;
            if (f.type == 'C') {
                std::string oem;
                if (!SampleUtf8ToOem(value, oem, error)) return false;
                ok = table.SetString(f.name, oem);
            } else if (f.type == 'N') {
                // The canonical text is already right for the field: stored right-aligned.
                ok =
                    value.empty() || (static_cast<int>(value.size()) <= f.width &&
                                      table.SetRaw(f.name, std::string(f.width - value.size(), ' ') + value));
            } else if (value == "T" || value == "F") {
                ok = table.SetLogical(f.name, value == "T");
            } else if (!value.empty()) {
                // Reached by texts other than "T" and "F", such as one a variant put there
                // unchecked; they are stored as they are.
                ok = table.SetRaw(f.name, value);
            }
            if (!ok) return fail("field " + f.name);
        }
    }
    // The table counts as written only once Close has succeeded too.
    if (!table.Close()) return fail("close");
    return true;
}

bool CSampleTable::ReadDbf(const std::string& path, std::string& error) {
    ky::DbfTable table;
    if (!table.Open(path, ".T.")) {
        error = path + ": " + table.ErrorText() + " " + table.ErrorDetail();
        return false;
    }
    // Cleared only after the file was opened, so a failed open leaves the table's former content
    // in place.
    fields.clear();
    rows.clear();
    for (int i = 0; i < table.FieldCount(); ++i) {
        const ky::DbfField* f = table.Field(i);
        fields.push_back(SampleField{f->name, f->type, f->width, f->decimals});
    }
    for (; !table.Eof(); table.Next()) {
        Row row;
        for (int i = 0; i < table.FieldCount(); ++i) {
            std::string_view raw;
            if (!table.GetRaw(i, raw)) {
                error = path + ": " + table.ErrorText();
                return false;
            }
            std::string value(raw);
            // Numbers lose the leading blanks that WriteDbf added to align them, so "  3.50"
            // becomes "3.50" again. Character values keep theirs, since leading blanks are part of
            // the value.
            row.push_back(fields[static_cast<size_t>(i)].type == 'C' ? SampleOemToUtf8(TrimRight(value))
                                                                     : Trim(value));
        }
        rows.push_back(std::move(row));
    }
    table.Close();
    return true;
}
