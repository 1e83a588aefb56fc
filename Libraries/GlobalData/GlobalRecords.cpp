/*
 * Keeps records in sorted tables that own them, checks the references between tables and builds
 * the dBASE conditions that select rows. A table is filled row by row, then compacted, and its
 * records are linked later, once the tables they point to exist. Conditions made here go as
 * filters to OpenGlobalDbTable.
 */
#include "GlobalData/GlobalRecords.h"

#include "GlobalData/GlobalDbRead.h"
#include "GlobalData/KyDbException.h"
#include "KyBase/KyStrUtil.h"

#include <cstring>

INorObject::~INorObject() = default;

void CGlobalRecord::Link(const CGlobalData&) {}

CGlobalObjectTable::~CGlobalObjectTable() {
    Clear();
}

bool CGlobalObjectTable::Add(CGlobalRecord* record) {
    if (!record) return false;
    // The key is a copy of the record's identifier, so the identifier must be set before Add; a
    // later SetId would leave the record filed under the old one.
    return m_items.insert(Pair(record->GetId(), record)).second;
}

INorObject* CGlobalObjectTable::Find(const CNorvastID& id) const {
    const_iterator at = m_items.find(id);
    return at != m_items.end() ? at->second : nullptr;
}

void CGlobalObjectTable::LinkAll(const CGlobalData& holder) const {
    // Add accepts only CGlobalRecord, so every record offers Link.
    for (const Pair& pair : m_items)
        static_cast<CGlobalRecord*>(pair.second)->Link(holder);
}

void CGlobalObjectTable::Compact() {
    m_items.compact();
}

void CGlobalObjectTable::Clear() {
    // The records are deleted while the pairs still hold their pointers; clearing afterwards
    // leaves no pointer to a deleted record.
    for (Pair& pair : m_items)
        delete pair.second;
    m_items.clear();
    m_items.compact();
}

void CheckGlobalLink(const CNorvastID& record, const CNorvastID& value, const CGlobalObjectTable* target,
                     const char* file) {
    if (value.IsEmpty()) return;
    if (!target || !target->Find(value)) ThrowGlobalLinkError(record, value, file);
}

void BuildFieldCondition(b_s& out, const char* field, const char* value, bool notEqual) {
    if (!field) field = "";
    if (!value) value = "";
    if (std::strchr(value, '"')) ThrowDbFormatted("DB: Invalid value '%s' in field '%s'", value, field);
    b_s expression("UPPER(");
    expression += field;
    expression += ")";
    expression += notEqual ? " <> " : " = ";
    expression += '"';
    expression += value;
    expression += '"';
    // Upper-casing the value along with the rest matches the UPPER around the field, so case does
    // not matter: field "owner" and value "ab" give UPPER(OWNER) = "AB".
    StrUpper(expression);
    out = std::move(expression);
}

void AndConditions(b_s& out, const char* a, const char* b) {
    if (!a) a = "";
    if (!b) b = "";
    b_s expression(a);
    if (*a && *b) expression += " .AND. ";
    expression += b;
    // Assigned last, so a or b may point into the text of out itself.
    out = std::move(expression);
}

void ThrowDuplicateGlobalRecord(const CDBTable& table, const CNorvastID& id) {
    ThrowDbDuplicateRecord(table.GetName(), id);
}

CDBTable OpenOwnedRows(IDBenvironment* env, const char* folder, const char* file, const char* field,
                       const CNorvastID& owner) {
    char idText[CNorvastID::kTextSize];
    b_s filter;
    BuildFieldCondition(filter, field, owner.ToString(idText));
    return OpenGlobalDbTable(env, folder, file, filter.c_str());
}

CDBTable OpenGlobalDbTableAll(IDBenvironment* env, const char* folder, const char* file) {
    return OpenGlobalDbTable(env, folder, file, "");
}
