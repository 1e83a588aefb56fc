#include "KyDbf/CDBTable.h"

#include "KyDbf/IDBTable.h"
#include "KyDbf/IDBenvironment.h"

CDBTable::CDBTable(IDBenvironment* env, IDBTable* table) : m_env(env), m_table(table) {
    if (m_env) m_env->AddRef(this, m_table);
}

CDBTable::CDBTable(const CDBTable& other) : m_env(other.m_env), m_table(other.m_table) {
    if (m_env) m_env->AddRef(this, m_table);
}

CDBTable& CDBTable::operator=(const CDBTable& other) {
    if (this == &other) return *this;
    if (m_env) m_env->Release(this, m_table);
    m_env = other.m_env;
    m_table = other.m_table;
    if (m_env) m_env->AddRef(this, m_table);
    return *this;
}

CDBTable::~CDBTable() {
    Close();
}

bool CDBTable::Close() {
    if (IsOpen()) m_env->Release(this, m_table);
    m_env = nullptr;
    m_table = nullptr;
    return true;
}

IDBTable* CDBTable::Target() const {
    if (!m_env || !m_table) return nullptr;
    return m_env->Resolve(m_table);
}

bool CDBTable::IsOpen() const {
    return Target() != nullptr;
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

// A handle that is not open stands at the end, so that a reading loop over it ends.
bool CDBTable::Eof() const {
    IDBTable* t = Target();
    return !t || t->Eof();
}

bool CDBTable::Next() {
    IDBTable* t = Target();
    return t && t->Next();
}

bool CDBTable::BeginEdit() {
    IDBTable* t = Target();
    return t && t->BeginEdit();
}

bool CDBTable::EndEdit() {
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

bool CDBTable::ReadBool(const char* field, bool& out) {
    IDBTable* t = Target();
    return t && t->ReadBool(field, out);
}

bool CDBTable::ReadInt(const char* field, int32_t& out) {
    IDBTable* t = Target();
    return t && t->ReadInt(field, out);
}

bool CDBTable::ReadString(const char* field, char* buffer, size_t size) {
    IDBTable* t = Target();
    return t && t->ReadString(field, buffer, size);
}

bool CDBTable::ReadString(const char* field, b_s& out) {
    IDBTable* t = Target();
    return t && t->ReadString(field, out);
}

bool CDBTable::IsEmpty(const char* field) {
    IDBTable* t = Target();
    return t && t->IsEmpty(field);
}

const char* CDBTable::GetErrorText() const {
    IDBTable* t = Target();
    return t ? t->ErrorText() : nullptr;
}
