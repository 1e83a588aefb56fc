#pragma once
// A text table: texts looked up by their text identifier. All texts share one memory block sized
// to fit exactly, and the look-up is a binary search over (identifier, text) pairs kept sorted by
// identifier. Texts are held in the ANSI code page, converted from the OEM code page of the table.
#include "GlobalData/CNorvastID.h"
#include "GlobalData/ky_o_c_s.h"
#include "KyBase/RawBuffer.h"
#include "KyBase/b_s.h"

#include <memory>
#include <utility>

class IDBenvironment;

class CTextTable {
public:
    using Entry = std::pair<CNorvastID, char*>;
    using const_iterator = ky_o_c_s<Entry>::const_iterator;

    // Takes the sorted entries and the block their texts point into.
    CTextTable(ky_o_c_s<Entry>&& entries, std::unique_ptr<RawBuffer> block);
    ~CTextTable();
    CTextTable(const CTextTable&) = delete;
    CTextTable& operator=(const CTextTable&) = delete;

    // The entry of that identifier, or End().
    const_iterator Find(const CNorvastID& id) const { return m_entries.find(id); }
    const_iterator Begin() const { return m_entries.begin(); }
    const_iterator End() const { return m_entries.end(); }
    size_t Size() const { return m_entries.size(); }
    // The text, or the empty text when the identifier is absent.
    const char* GetText(const CNorvastID& id) const;

private:
    ky_o_c_s<Entry> m_entries;
    std::unique_ptr<RawBuffer> m_block;
};

// Reads a whole text table (fields "TXT_ID" and "TEXT") from `file` in `folder`. On success the
// table and an empty message; on any failure null and the failure's message.
std::unique_ptr<CTextTable> LoadTextTable(const char* file, const char* folder, IDBenvironment* env,
                                          b_s& message);
