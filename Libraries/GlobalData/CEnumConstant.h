#pragma once
// Enumerations whose values come from the data: each enumeration is a class L derived from
// CEnumConstant<L>, with built-in named constants whose numbers are read at load from a two-column
// dBASE table ("ID", "TEXT") of the Globals folder. A constant is a table reference and a value;
// it is unresolved (no table, value -1) until its table is loaded. Constants compare by value
// alone, so code compares against the named constants, never against raw numbers.
#include "GlobalData/GlobalDbRead.h"
#include "GlobalData/KyDbException.h"
#include "KyBase/KyVector.h"
#include "KyBase/b_s.h"
#include "KyDbf/CDBTable.h"
#include "KyDbf/ReadIdTextTable.h"

#include <cstdint>
#include <cstring>

class IDBenvironment;
template <class L>
class CEnumConstantTable;

// The common base of the enumeration tables, so that one owner can hold and delete any of them.
class CEnumTableBase {
public:
    virtual ~CEnumTableBase();
};

// Counts the resolutions of built-in constants; caches keyed by constants rebuild when it moves.
uint32_t EnumResolutionGeneration();
void AdvanceEnumResolutionGeneration();

template <class L>
class CEnumConstant {
public:
    constexpr CEnumConstant() = default;
    // A constant of `table` with `value`; what look-ups and the field readers hand out.
    constexpr CEnumConstant(const CEnumConstantTable<L>* table, int32_t value)
        : m_table(table), m_value(value) {}
    constexpr CEnumConstant(const CEnumConstant&) = default;
    constexpr CEnumConstant& operator=(const CEnumConstant&) = default;
    virtual ~CEnumConstant() = default;

    // The text of built-in constant 0..L::kBuiltInCount-1 in resolution order; null outside.
    static const char* BuiltInText(int index) {
        return index >= 0 && index < L::kBuiltInCount ? L::BuiltIns()[index].text : nullptr;
    }

    constexpr int32_t GetValue() const { return m_value; }
    constexpr const CEnumConstantTable<L>* GetTable() const { return m_table; }
    constexpr bool IsResolved() const { return m_table != nullptr; }
    // The text of the row of the constant's value in its table; the empty text for an unresolved
    // constant or a value without a row.
    const char* GetText() const {
        const char* text = m_table ? m_table->TextOf(m_value) : nullptr;
        return text ? text : "";
    }

    // The table reference takes no part: every unresolved constant equals every other one.
    friend constexpr bool operator==(const CEnumConstant& a, const CEnumConstant& b) {
        return a.m_value == b.m_value;
    }
    friend constexpr bool operator<(const CEnumConstant& a, const CEnumConstant& b) {
        return a.m_value < b.m_value;
    }

private:
    friend class CEnumConstantTable<L>;

    const CEnumConstantTable<L>* m_table = nullptr;
    int32_t m_value = -1;
};

// A built-in constant of an enumeration: its text and the object the table resolves.
template <class L>
struct CEnumBuiltIn {
    const char* text;
    L* constant;
};

// The number of names in a stringized list of names ("L_PLAIN, L_FOREST" holds 2).
constexpr int CountListedNames(const char* list) {
    int count = 1;
    for (; *list; ++list)
        if (*list == ',') ++count;
    return count;
}

// Sees the values that the built-in constants of L are about to take, in resolution order, and
// throws to refuse them. Nothing by default; an enumeration whose values the program relies on
// specialises it.
template <class L>
void CheckBuiltInValues(const KyVector<int32_t>&) {}

// Sees the rows of L's table once they are read and the built-in constants found, and throws to
// refuse them. Nothing by default; an enumeration whose every row the program must know specialises it.
template <class L>
void CheckTableRows(const IdTextPairList&) {}

// The rows of one enumeration table in file order; no two rows share a value or a text. Building
// it resolves the enumeration's built-in constants. The look-ups are linear: the tables are small.
template <class L>
class CEnumConstantTable : public CEnumTableBase {
public:
    using Row = IdTextPair;

    // Opens L's table file in `folder` through `env`, reads its rows and resolves every built-in
    // constant. Failures throw a KyDbException:
    // - the file does not open: "DB: Error opening '%s': %s" (path, environment's text);
    // - a field cannot be read, a value or a text repeats, or a row holds the value -1 (which
    //   would equal every unresolved constant): "DB: Error with file '%s'" (the file name);
    // - a built-in constant's text is in no row: "DB: Missing '%s' from '%s'".
    // - CheckBuiltInValues<L> refuses the values the built-in constants would take, or
    //   CheckTableRows<L> the rows.
    // On failure no built-in constant changes.
    CEnumConstantTable(const char* folder, IDBenvironment* env);
    // Built-in constants bound to this table keep their values and lose the table reference.
    ~CEnumConstantTable() override;
    CEnumConstantTable(const CEnumConstantTable&) = delete;
    CEnumConstantTable& operator=(const CEnumConstantTable&) = delete;

    // The constant of the row whose text equals `text` byte for byte; unresolved when none.
    L FindByText(const char* text) const {
        for (const Row& row : m_rows)
            if (text && row.text == text) return L(this, row.value);
        return L();
    }
    // The constant of the row with `value`; unresolved when none.
    L Find(int32_t value) const {
        for (const Row& row : m_rows)
            if (row.value == value) return L(this, row.value);
        return L();
    }
    // The text of the row with `value`, or null.
    const char* TextOf(int32_t value) const {
        for (const Row& row : m_rows)
            if (row.value == value) return row.text.c_str();
        return nullptr;
    }
    size_t GetCount() const { return m_rows.size(); }
    const Row& GetRow(size_t index) const { return m_rows[index]; }
    const Row* Begin() const { return m_rows.begin(); }
    const Row* End() const { return m_rows.end(); }

private:
    IdTextPairList m_rows;
};

// Reads the numeric field `field` of the current row (any 32-bit value) and answers the constant of
// that value in `enumTable`; a value without a row throws
// "DB: Error finding lookup '%d'. field '%s', table '%s'" with the record table's name.
template <class L>
void ReadEnumField(L& out, CDBTable& table, const char* field, const CEnumConstantTable<L>* enumTable) {
    int32_t value = 0;
    DbReadInt(value, table, field);
    L found = enumTable ? enumTable->Find(value) : L();
    if (!found.IsResolved()) ThrowDbLookupError(table.GetName(), field, value);
    out = found;
}
