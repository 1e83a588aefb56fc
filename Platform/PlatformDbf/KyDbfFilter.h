#pragma once
// A table filter, parsed once when the table opens and then tested on each record. The forms the
// system builds are understood: ".T." (every record), comparisons of a character field, bare or
// as UPPER(field), with "=" or "<>" against a quoted text, and conjunctions of these with .AND.
// Anything else is refused.
#include "PlatformDbf/KyDbfError.h"
#include "PlatformDbf/KyDbfFile.h"

#include <string>
#include <string_view>
#include <vector>

namespace ky {

class DbfFilter {
public:
    // The filter text that selects every record.
    static constexpr std::string_view kTrue = ".T.";

    // Parses `text` against the fields of a table. On failure the filter is left selecting
    // nothing and `detail` tells what was wrong.
    DbfError Parse(std::string_view text, const std::vector<DbfField>& fields, std::string& detail);
    // Whether a whole record (deleted flag first) passes. Trailing blanks of the field and of the
    // text are ignored, the comparison is exact otherwise, and UPPER changes ASCII letters only.
    bool Matches(const uint8_t* record) const;
    bool SelectsAll() const { return m_valid && m_conditions.empty(); }
    // A condition "=" of a valid filter: a record passes only when the field at `offset` of `width`
    // characters, without trailing blanks (upper-cased when `upper`), is `value`.
    struct Equality {
        int offset;
        int width;
        bool upper;
        std::string_view value;
    };
    // The last condition "=" of a valid filter; false when it has none.
    bool LastEquality(Equality& equality) const;
    // A valid filter of one condition "=" whose value fits its field: the field's offset, what a
    // field equal to the value holds (the value filled with blanks to the width), and whether the
    // field is upper-cased before the comparison. A record passes exactly when its field holds
    // these characters, upper-cased first when `upper` says. False for any other filter.
    bool SoleEquality(int& offset, std::string_view& field, bool& upper) const;
    const std::string& Text() const { return m_text; }

private:
    struct Condition {
        int offset = 0;
        int width = 0;
        bool upper = false;
        bool notEqual = false;
        // Whether the value fits the field; one that does not equals no record's field.
        bool fits = false;
        std::string value; // without its trailing blanks
        // The value filled with blanks to the field's width: what a field equal to it holds, so a
        // record's field is compared whole, a word at a time.
        std::string field;
    };
    std::string m_text;
    std::vector<Condition> m_conditions;
    bool m_valid = false;
};

} // namespace ky
