/*
 * Forwards a handle's operations to its table through Target, which is null for an unbound handle,
 * so each method has an answer ready for that case. Bind sets the three pointers and registers the
 * handle's own address with the environment; copying and assigning go through it, and Close undoes
 * it. The inline methods of the header try Engine first and reach the Other methods here only when
 * it is null, for an unbound handle or a table of another kind.
 */
#include "KyDbf/CDBTable.h"

#include "KyDbf/IDBTable.h"
#include "KyDbf/IDBHandleRegistry.h"

#include <typeinfo>

CDBTable::CDBTable(IDBHandleRegistry* env, IDBTable* table) {
    Bind(env, table);
}

// Copying an unbound handle carries over the table pointer but registers nothing, and Target still
// answers null because the environment is null.
CDBTable::CDBTable(const CDBTable& other) {
    Bind(other.m_env, other.m_table);
}

CDBTable& CDBTable::operator=(const CDBTable& other) {
    // CDBcodeBaseEnv::Release clears the handle's environment, so on self-assignment Bind would
    // read back a null one and leave the handle unbound.
    if (this == &other) return *this;
    // The old registration goes before Bind overwrites m_env and m_table, which name what to
    // release.
    if (m_env) m_env->Release(this, m_table);
    Bind(other.m_env, other.m_table);
    return *this;
}

CDBTable::~CDBTable() {
    Close();
}

void CDBTable::Bind(IDBHandleRegistry* env, IDBTable* table) {
    m_env = env;
    m_table = table;
    // Only the exact class: a class derived from it may override what the inline calls bypass. An
    // unbound handle's table may be gone.
    m_engine = env && table && typeid(*table) == typeid(CDBcodeBaseTable)
                   ? static_cast<CDBcodeBaseTable*>(table)
                   : nullptr;
    if (m_env) m_env->AddRef(this, m_table);
}

bool CDBTable::Close() {
    // Release is called only while the environment still resolves the table; a second Close finds
    // null pointers and just answers true.
    if (IsOpen()) m_env->Release(this, m_table);
    m_env = nullptr;
    // ClearEnvironment leaves m_table set, so it is dropped here.
    m_table = nullptr;
    m_engine = nullptr;
    return true;
}

bool CDBTable::IsOpen() const {
    return m_env && m_table && m_env->Resolve(m_table) != nullptr;
}

const char* CDBTable::GetName() const {
    IDBTable* t = Target();
    return t ? t->GetName() : nullptr;
}

const char* CDBTable::GetFilter() const {
    IDBTable* t = Target();
    return t ? t->GetFilter() : nullptr;
}

bool CDBTable::AppendBlank() {
    IDBTable* t = Target();
    return t && t->AppendBlank();
}

bool CDBTable::Delete() {
    IDBTable* t = Target();
    return t && t->Delete();
}

bool CDBTable::BeginEditOther() {
    IDBTable* t = Target();
    return t && t->BeginEdit();
}

bool CDBTable::HoldWrites(bool hold) {
    IDBTable* t = Target();
    return t && t->HoldWrites(hold);
}

void CDBTable::ReadAhead() {
    if (IDBTable* t = Target()) t->ReadAhead();
}

bool CDBTable::EndEditOther() {
    IDBTable* t = Target();
    return t && t->EndEdit();
}

bool CDBTable::WriteInt(const char* field, int32_t value) {
    IDBTable* t = Target();
    return t && t->WriteInt(field, value);
}

bool CDBTable::WriteString(const char* field, const char* text) {
    IDBTable* t = Target();
    return t && t->WriteString(field, text);
}

bool CDBTable::WriteBool(const char* field, bool value) {
    IDBTable* t = Target();
    return t && t->WriteBool(field, value);
}

bool CDBTable::CanWriteInt(const char* field, int32_t value) {
    IDBTable* t = Target();
    return t && t->CanWriteInt(field, value);
}

bool CDBTable::CanWriteString(const char* field, const char* text) {
    IDBTable* t = Target();
    return t && t->CanWriteString(field, text);
}

bool CDBTable::CanWriteBool(const char* field) {
    IDBTable* t = Target();
    return t && t->CanWriteBool(field);
}

bool CDBTable::CanWriteInt(const char* field, int32_t value, int& number) {
    // Set before the kinds part, so a table of another kind can answer true and still leave -1,
    // telling the caller to write by field name.
    number = -1;
    if (CDBcodeBaseTable* t = Engine()) return t->CanWriteInt(field, value, number);
    return CanWriteInt(field, value);
}

bool CDBTable::CanWriteString(const char* field, const char* text, int& number) {
    number = -1;
    if (CDBcodeBaseTable* t = Engine()) return t->CanWriteString(field, text, number);
    return CanWriteString(field, text);
}

bool CDBTable::CanWriteBool(const char* field, int& number) {
    number = -1;
    if (CDBcodeBaseTable* t = Engine()) return t->CanWriteBool(field, number);
    return CanWriteBool(field);
}

bool CDBTable::ReadString(const char* field, b_s& out) {
    IDBTable* t = Target();
    return t && t->ReadString(field, out);
}

bool CDBTable::IsEmpty(const char* field) {
    IDBTable* t = Target();
    // False also for an unbound handle, so it does not prove that the field holds something.
    return t && t->IsEmpty(field);
}

const char* CDBTable::GetErrorText() const {
    IDBTable* t = Target();
    return t ? t->ErrorText() : nullptr;
}

// A handle that is not open stands at the end, so that a reading loop over it ends.
bool CDBTable::EofOther() const {
    IDBTable* t = Target();
    return !t || t->Eof();
}

bool CDBTable::NextOther() {
    IDBTable* t = Target();
    return t && t->Next();
}

bool CDBTable::GoOther(uint32_t number) {
    IDBTable* t = Target();
    return t && t->Go(number);
}

uint32_t CDBTable::RecordNumberOther() const {
    IDBTable* t = Target();
    // An unbound handle answers 0 here.
    return t ? t->RecordNumber() : 0;
}

bool CDBTable::ReadBoolOther(const char* field, bool& out) {
    IDBTable* t = Target();
    return t && t->ReadBool(field, out);
}

bool CDBTable::ReadIntOther(const char* field, int32_t& out) {
    IDBTable* t = Target();
    return t && t->ReadInt(field, out);
}

bool CDBTable::ReadStringOther(const char* field, char* buffer, size_t size) {
    IDBTable* t = Target();
    return t && t->ReadString(field, buffer, size);
}
