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
    // The conditions "=" of a valid filter, in their order: a record passes only when the field at
    // `offset` of `width` characters, without trailing blanks (upper-cased when `upper`), is `value`.
    struct Equality {
        int offset;
        int width;
        bool upper;
        std::string_view value;
    };
    std::vector<Equality> Equalities() const;
    const std::string& Text() const { return m_text; }

private:
    struct Condition {
        int offset = 0;
        int width = 0;
        bool upper = false;
        bool notEqual = false;
        std::string value; // without its trailing blanks
    };
    std::string m_text;
    std::vector<Condition> m_conditions;
    bool m_valid = false;
};

} // namespace ky
