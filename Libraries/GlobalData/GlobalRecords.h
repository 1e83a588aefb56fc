#pragma once
// The common ground of the global record tables: the record base, the identifier-keyed record
// table, the whole-table row reader, the link check and the builders of dBASE filter expressions.
#include "GlobalData/CNorvastID.h"
#include "GlobalData/ky_o_c_s.h"
#include "KyBase/b_s.h"
#include "KyDbf/CDBTable.h"

#include <memory>
#include <utility>

class CGlobalData;
class IDBenvironment;
class LLordCategory;
class LRaceCategory;
class TLordType;
class TRaceType;

// The base of every global record and of every scenario object: its identifier, the empty one
// until set.
class INorObject {
public:
    INorObject() = default;
    virtual ~INorObject();

    const CNorvastID& GetId() const { return m_id; }
    void SetId(const CNorvastID& id) { m_id = id; }

protected:
    CNorvastID m_id;
};

// A record of global data: after every table is loaded, Link resolves and checks the identifiers
// the record holds against the other tables of the holder it is given (never through
// GlobalDataGet, which answers null while loading runs). A record with nothing to check keeps the
// empty Link.
class CGlobalRecord : public INorObject {
public:
    virtual void Link(const CGlobalData& holder);
};

// One table of global records keyed by identifier: (identifier, record) pairs sorted by the
// identifier as an unsigned 32-bit value, no two alike. The table owns its records.
class CGlobalObjectTable {
public:
    using Pair = std::pair<CNorvastID, INorObject*>;
    using const_iterator = const Pair*;

    CGlobalObjectTable() = default;
    CGlobalObjectTable(const CGlobalObjectTable&) = delete;
    CGlobalObjectTable& operator=(const CGlobalObjectTable&) = delete;
    ~CGlobalObjectTable();

    // False for a null record or when a record of the same identifier is present (the record then
    // stays the caller's); otherwise the table takes the record.
    bool Add(CGlobalRecord* record);
    // The record of that identifier, or null.
    INorObject* Find(const CNorvastID& id) const;
    const_iterator Begin() const { return m_items.begin(); }
    const_iterator End() const { return m_items.end(); }
    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }
    size_t Size() const { return m_items.size(); }
    // Link of every record, in key order.
    void LinkAll(const CGlobalData& holder) const;
    // Keeps exactly the present pairs (called after the last row is read).
    void Compact();
    // Deletes every record.
    void Clear();

    // Look-ups of the race table (records TRaceType): the first race in key order whose category
    // equals `category`, or null.
    TRaceType* FindRaceByCategory(const LRaceCategory& category) const;
    // Look-ups of the lord table (records TLordType), walking the lords in key order: the first of
    // category `lordCategory` whose race has the category `raceCategory` (races looked up in the
    // loaded global data, or in `holder`), or the first of that category whose race is `race`;
    // null when none.
    TLordType* FindLordByRaceAndCategory(const LRaceCategory& raceCategory,
                                         const LLordCategory& lordCategory) const;
    TLordType* FindLordByRaceAndCategory(const LRaceCategory& raceCategory, const LLordCategory& lordCategory,
                                         const CGlobalData& holder) const;
    TLordType* FindLordByRaceAndCategory(const CNorvastID& race, const LLordCategory& lordCategory) const;

private:
    ky_o_c_s<Pair> m_items;
};

// Reads every row of `file` in `folder` (an empty filter: every record, in table order) into
// `out`: `readRow` builds one record from the current row and returns it as a
// std::unique_ptr<R> (R derived from CGlobalRecord); a second record of one identifier throws
// "DB: Error duplicate record. id '%s', table '%s'". The table is compacted after the last row.
// The rows read before a failure stay in `out`, which the caller deletes with them.
template <class ReadRow>
void ReadGlobalObjectTable(CGlobalObjectTable& out, IDBenvironment* env, const char* folder, const char* file,
                           ReadRow&& readRow);

// The link check: the empty identifier needs no target; any other must be found in `target`
// (a missing table finds nothing), else "GLOBAL: Error linking '%s' to '%s' in file '%s'" with the
// record's identifier, the field's value and the record's file.
void CheckGlobalLink(const CNorvastID& record, const CNorvastID& value, const CGlobalObjectTable* target,
                     const char* file);

// UPPER(field) = "value" (or <> with notEqual), all upper-cased. A value holding a double quote
// would end the literal early and change the expression: it is refused with
// "DB: Invalid value '%s' in field '%s'" (a KyDbException).
void BuildFieldCondition(b_s& out, const char* field, const char* value, bool notEqual = false);
// a, then " .AND. " when both parts are non-empty, then b.
void AndConditions(b_s& out, const char* a, const char* b);
// Opens `file` in `folder` on the rows that belong to `owner`: those whose `field` holds its
// identifier (the filter of BuildFieldCondition).
CDBTable OpenOwnedRows(IDBenvironment* env, const char* folder, const char* file, const char* field,
                       const CNorvastID& owner);

// The throw of a duplicate row, out of line so the template stays small.
[[noreturn]] void ThrowDuplicateGlobalRecord(const CDBTable& table, const CNorvastID& id);
CDBTable OpenGlobalDbTableAll(IDBenvironment* env, const char* folder, const char* file);

template <class ReadRow>
void ReadGlobalObjectTable(CGlobalObjectTable& out, IDBenvironment* env, const char* folder, const char* file,
                           ReadRow&& readRow) {
    CDBTable table = OpenGlobalDbTableAll(env, folder, file);
    for (; !table.Eof(); table.Next()) {
        auto record = readRow(table);
        if (!record) continue;
        CNorvastID id = record->GetId();
        if (!out.Add(record.get())) ThrowDuplicateGlobalRecord(table, id);
        record.release();
    }
    out.Compact();
}
