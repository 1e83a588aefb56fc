/*
 * Reads a variant, a text of "key: value" lines that lists changes to the sample tables and the
 * outcome expected from loading them, and carries those changes out. Parse checks the form of each
 * line and stores the changes in order; names of tables, fields and rows are resolved only in
 * Apply, against the tables as the earlier changes left them. Apply works in place and stops at
 * the first error without undoing what came before, so a caller who still needs the original
 * tables must pass a copy. Parse adds to the changes already held, so each variant needs a fresh
 * object.
 */
#include "SampleData/CSampleVariant.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <utility>
#include <vector>

namespace {

// Walks the text once, so an escaped backslash is used up before the next character is looked at:
// two backslashes followed by n give one backslash and the letter n, not a line break. A single
// backslash at the end, or one before another character, is an error.
bool Unescape(const std::string& in, std::string& out) {
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '\\') {
            out += in[i];
            continue;
        }
        if (++i >= in.size()) return false;
        if (in[i] == 'n')
            out += '\n';
        else if (in[i] == '\\')
            out += '\\';
        else
            return false;
    }
    return true;
}

// Splits off the first word (up to a blank) of `rest`.
std::string TakeWord(std::string& rest) {
    size_t begin = rest.find_first_not_of(' ');
    if (begin == std::string::npos) {
        rest.clear();
        return std::string();
    }
    size_t end = rest.find(' ', begin);
    std::string word = rest.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    // Exactly one blank is dropped after the word and further ones stay in rest. This matters to
    // "add", whose record begins right there: a second blank would become part of its first value.
    rest = end == std::string::npos ? std::string() : rest.substr(end + 1);
    return word;
}

// Splits off a row selector: "#N", FIELD=value, or FIELD="value with blanks" (a quote inside
// written twice); the selector comes back without its quotes. Empty when a quote is not closed.
std::string TakeSelector(std::string& rest) {
    size_t begin = rest.find_first_not_of(' ');
    if (begin == std::string::npos) {
        rest.clear();
        return std::string();
    }
    size_t eq = rest.find('=', begin);
    size_t blank = rest.find(' ', begin);
    // Without a quote directly after the first '=', the selector ends at the next blank. In "#3
    // NAME=x" the blank comes before the '=', which therefore belongs to the assignment, and "#3"
    // is taken as the selector.
    if (eq == std::string::npos || (blank != std::string::npos && blank < eq) || eq + 1 >= rest.size() ||
        rest[eq + 1] != '"')
        return TakeWord(rest);
    std::string selector = rest.substr(begin, eq + 1 - begin);
    for (size_t i = eq + 2; i < rest.size(); ++i) {
        if (rest[i] != '"') {
            selector += rest[i];
            continue;
        }
        if (i + 1 < rest.size() && rest[i + 1] == '"') {
            selector += '"';
            ++i;
            continue;
        }
        // What follows the closing quote is kept with its leading blank: NAME="two words" COST=5
        // returns NAME=two words and leaves " COST=5", which is why the callers strip blanks
        // before they read the field.
        rest = rest.substr(i + 1);
        return selector;
    }
    rest.clear();
    return std::string();
}

// The whole text must be a number: an empty text or anything after the digits fails, and out is
// then left untouched.
bool ParseInt(const std::string& text, int& out) {
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end) return false;
    out = static_cast<int>(value);
    return true;
}

// The index of the row a selector names, or -1 with a note. A selector of conditions joined by '&'
// (FIELD=value&FIELD=value) selects the one row that meets them all.
int SelectRow(const CSampleTable& table, const std::string& selector, std::string& error) {
    // Row numbers count from 1 in the table as it stands now, so after row 2 is deleted the former
    // row 3 is "#2". The returned index counts from 0.
    if (!selector.empty() && selector[0] == '#') {
        int number = 0;
        if (!ParseInt(selector.substr(1), number) || number < 1 ||
            number > static_cast<int>(table.rows.size())) {
            error = "no row " + selector;
            return -1;
        }
        return number - 1;
    }
    std::vector<std::pair<size_t, std::string>> conditions;
    // "A=1&B=2" is cut into "A=1" and "B=2". The <= lets a selector that is empty or ends in '&'
    // produce an empty condition, which is refused for want of a '='. A value that itself holds
    // '&' cannot be matched this way; "#N" can still reach its row.
    for (size_t begin = 0; begin <= selector.size();) {
        const size_t end = selector.find('&', begin);
        const std::string condition = selector.substr(begin, end == std::string::npos ? end : end - begin);
        const size_t eq = condition.find('=');
        const int field = eq == std::string::npos ? -1 : table.FieldIndex(condition.substr(0, eq));
        if (field < 0) {
            error = "bad row selector \"" + selector + "\"";
            return -1;
        }
        std::string wanted;
        // The wanted value gets the same form as parsed cells, so RATE=3.5 finds a cell holding
        // "3.50" in a field with two decimals.
        if (!table.CanonicalValue(field, condition.substr(eq + 1), wanted, error)) return -1;
        conditions.emplace_back(static_cast<size_t>(field), wanted);
        if (end == std::string::npos) break;
        begin = end + 1;
    }
    int found = -1;
    for (size_t i = 0; i < table.rows.size(); ++i) {
        bool match = true;
        for (const auto& [field, wanted] : conditions)
            match = match && table.rows[i][field] == wanted;
        if (!match) continue;
        // A second match is an error rather than a silent choice of the first, so a change cannot
        // land on an unintended row.
        if (found >= 0) {
            error = "\"" + selector + "\" selects more than one row";
            return -1;
        }
        found = static_cast<int>(i);
    }
    if (found < 0) error = "\"" + selector + "\" selects no row";
    return found;
}

} // namespace

bool CSampleVariant::Parse(const std::string& text, const std::string& source, std::string& error) {
    std::stringstream in(text);
    std::string line;
    int number = 0;
    bool haveStep = false, haveResult = false, haveMessage = false;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::string where = source + " line " + std::to_string(number) + ": ";
        // The first colon followed by a blank ends the key; later ones belong to the value, so a
        // message may contain ": " itself.
        size_t colon = line.find(": ");
        if (colon == std::string::npos) {
            error = where + "not \"key: value\"";
            return false;
        }
        std::string key = line.substr(0, colon);
        std::string rest = line.substr(colon + 2);
        if (key == "description") {
            description = rest;
        } else if (key == "loader") {
            loader = rest;
        } else if (key == "step" || key == "result") {
            int value = 0;
            if (!ParseInt(rest, value)) {
                error = where + "not a number";
                return false;
            }
            (key == "step" ? step : result) = value;
            (key == "step" ? haveStep : haveResult) = true;
        } else if (key == "message") {
            if (!Unescape(rest, message)) {
                error = where + "bad escape (only \\n and \\\\)";
                return false;
            }
            // Recorded apart from the text, so an empty message counts as given.
            haveMessage = true;
        } else if (key == "set" || key == "set-raw" || key == "delete" || key == "add" || key == "remove" ||
                   key == "drop-field" || key == "overwrite" || key == "cut") {
            Change change;
            change.kind = key;
            change.line = number;
            change.table = TakeWord(rest);
            if (key == "set" || key == "set-raw") {
                change.selector = TakeSelector(rest);
                // When only blanks are left, find_first_not_of returns npos and min turns it into
                // the full length, which empties the text; the lack of a '=' is then reported
                // below.
                rest.erase(0, std::min(rest.size(), rest.find_first_not_of(' ')));
                size_t eq = rest.find('=');
                if (change.selector.empty()) {
                    error = where + "incomplete change";
                    return false;
                }
                if (eq == std::string::npos) {
                    error = where + "set needs FIELD=value";
                    return false;
                }
                // For "RACE_ID=X SCOUT=5" the selector is RACE_ID=X, the field SCOUT and the value
                // 5. The value runs to the end of the line, so blanks in it need no quotes, and
                // quotes would become part of it.
                change.field = rest.substr(0, eq);
                change.value = rest.substr(eq + 1);
            } else if (key == "overwrite" || key == "cut") {
                // FIELD@POS=text, or FIELD@POS for a cut: a place in the value, counted from 0.
                change.selector = TakeSelector(rest);
                rest.erase(0, std::min(rest.size(), rest.find_first_not_of(' ')));
                const size_t at = rest.find('@');
                // A cut has no '=', so its position runs to the end of the text. In "NAME@3=ab"
                // the '@' is at 4 and the '=' at 6, which leaves "3" as the position. A '=' before
                // the '@' is refused, because the '@' would then be part of the text.
                const size_t eq = key == "cut" ? rest.size() : rest.find('=');
                if (change.selector.empty()) {
                    error = where + "incomplete change";
                    return false;
                }
                if (at == std::string::npos || eq == std::string::npos || eq < at ||
                    !ParseInt(rest.substr(at + 1, eq - at - 1), change.position) || change.position < 0) {
                    error = where + key + (key == "cut" ? " needs FIELD@POS" : " needs FIELD@POS=text");
                    return false;
                }
                change.field = rest.substr(0, at);
                if (key == "overwrite") change.value = rest.substr(eq + 1);
            } else if (key == "delete") {
                // The rest of the line: a value may hold blanks.
                size_t begin = rest.find_first_not_of(' ');
                change.selector = begin == std::string::npos ? std::string() : rest.substr(begin);
                // Quotes are optional here, as nothing follows the selector, but when present they
                // must be removed. An unclosed quote yields an empty selector, reported below as
                // an incomplete change.
                if (change.selector.find("=\"") != std::string::npos) change.selector = TakeSelector(rest);
            } else if (key == "add") {
                change.value = rest;
            } else if (key == "drop-field") {
                change.field = TakeWord(rest);
            }
            // The "add" record is not looked at here; its values can be checked only against the
            // fields of the table, in Apply.
            bool incomplete =
                change.table.empty() ||
                ((key == "set" || key == "set-raw" || key == "delete") && change.selector.empty()) ||
                (key == "drop-field" && change.field.empty());
            if (incomplete) {
                error = where + "incomplete change";
                return false;
            }
            changes.push_back(change);
        } else {
            error = where + "unknown key \"" + key + "\"";
            return false;
        }
    }
    // Only the global data's loader runs in steps.
    if (loader != "globals") {
        if (changes.empty() || !haveMessage) {
            error = source + ": a variant needs at least one change and a message";
            return false;
        }
    } else if (changes.empty() || !haveStep || !haveResult || !haveMessage) {
        error = source + ": a variant needs at least one change, a step, a result and a message";
        return false;
    }
    return true;
}

bool CSampleVariant::Read(const std::string& path, std::string& error) {
    std::string text;
    if (!ReadSourceFile(path, text, error)) return false;
    // The variant is named after its file, without folder and last extension: "x/a.b.txt" gives
    // "a.b". Only '/' is taken as a separator. Apply puts this name in front of its errors.
    size_t slash = path.find_last_of('/');
    std::string file_name = slash == std::string::npos ? path : path.substr(slash + 1);
    name = file_name.substr(0, file_name.rfind('.'));
    return Parse(text, path, error);
}

bool CSampleVariant::Apply(std::map<std::string, CSampleTable>& tables, std::string& error) const {
    for (const Change& change : changes) {
        std::string where = name + " line " + std::to_string(change.line) + ": ";
        auto it = tables.find(change.table);
        if (it == tables.end()) {
            error = where + "no table " + change.table;
            return false;
        }
        CSampleTable& table = it->second;
        std::string note;
        if (change.kind == "remove") {
            // Erasing the entry ends the life of the table that the reference above points to, so
            // nothing may use it afterwards. A later change that names this table fails with "no
            // table".
            tables.erase(it);
            continue;
        }
        if (change.kind == "add") {
            CSampleTable::Row row;
            // The record is matched to the fields as they are now: after a "drop-field" it must
            // have one value fewer.
            if (!table.ParseRow(change.value, row, note)) {
                error = where + note;
                return false;
            }
            table.rows.push_back(std::move(row));
            continue;
        }
        if (change.kind == "drop-field") {
            int field = table.FieldIndex(change.field);
            if (field < 0) {
                error = where + "no field " + change.field;
                return false;
            }
            // The field and its cell in every row go together; otherwise the cells behind it would
            // belong to the wrong fields.
            table.fields.erase(table.fields.begin() + field);
            for (CSampleTable::Row& row : table.rows)
                row.erase(row.begin() + field);
            continue;
        }
        int row = SelectRow(table, change.selector, note);
        if (row < 0) {
            error = where + note;
            return false;
        }
        if (change.kind == "delete") {
            table.rows.erase(table.rows.begin() + row);
            continue;
        }
        int field = table.FieldIndex(change.field);
        std::string value;
        if (field < 0) {
            error = where + "no field " + change.field;
            return false;
        }
        if (change.kind == "overwrite" || change.kind == "cut") {
            const SampleField& f = table.fields[static_cast<size_t>(field)];
            value = table.rows[static_cast<size_t>(row)][static_cast<size_t>(field)];
            const size_t at = static_cast<size_t>(change.position);
            // A position equal to the length is allowed: an overwrite then appends and a cut
            // changes nothing. The position counts bytes of the UTF-8 text, not characters.
            if (at > value.size()) {
                error = where + "@" + std::to_string(at) + " lies beyond the value of " + f.name;
                return false;
            }
            // A cut of "ABCDE" at 2 leaves "AB". An overwrite may run past the old end: "xyz" at 3
            // gives "ABCxyz". The result is not brought to canonical form.
            if (change.kind == "cut")
                value.resize(at);
            else
                value.replace(at, change.value.size(), change.value);
            if (static_cast<int>(value.size()) > f.width) {
                error = where + "the value is wider than " + f.name;
                return false;
            }
        } else if (change.kind == "set-raw") {
            // Only the width is checked, so a number or logical field can be given text that
            // CanonicalValue would refuse.
            const SampleField& f = table.fields[static_cast<size_t>(field)];
            value = change.value;
            if (static_cast<int>(value.size()) > f.width) {
                error = where + "the value is wider than " + f.name;
                return false;
            }
        } else if (!table.CanonicalValue(field, change.value, value, note)) {
            error = where + note;
            return false;
        }
        // The cell is written after all checks, so a refused change leaves it as it was.
        table.rows[static_cast<size_t>(row)][static_cast<size_t>(field)] = value;
    }
    return true;
}

// Puts the folder in place of each tag in the message. The search goes on behind the inserted
// folder, so a tag inside the folder's own name is not replaced again, which would never end: with
// tag "@" and folder "a@b", "x@y" becomes "xa@by" and the search resumes at "y". The tag must not
// be empty, since an empty text is found at every position.
std::string CSampleVariant::ExpectedMessage(const std::string& folder, const std::string& tag) const {
    std::string out = message;
    for (size_t at = out.find(tag); at != std::string::npos; at = out.find(tag, at + folder.size()))
        out.replace(at, tag.size(), folder);
    return out;
}
