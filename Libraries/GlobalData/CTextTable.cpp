/*
 * Loads a text table into one block of zero-terminated strings and answers look-ups with pointers
 * into it. LoadTextTable wraps ReadTextTable and turns its database exceptions into a message. The
 * texts therefore live exactly as long as the table that owns the block.
 */
#include "GlobalData/CTextTable.h"

#include "GlobalData/GlobalDbRead.h"
#include "GlobalData/KyDbException.h"
#include "GlobalData/OemAnsi.h"
#include "KyDbf/CDBTable.h"

#include <cstdint>
#include <cstring>

CTextTable::CTextTable(ky_o_c_s<Entry>&& entries, std::unique_ptr<RawBuffer> block)
    : m_entries(std::move(entries)), m_block(std::move(block)) {}

CTextTable::~CTextTable() = default;

const char* CTextTable::GetText(const CNorvastID& id) const {
    const_iterator it = m_entries.find(id);
    return it != m_entries.end() ? it->second : "";
}

namespace {

std::unique_ptr<CTextTable> ReadTextTable(const char* file, const char* folder, IDBenvironment* env) {
    CDBTable table = OpenGlobalDbTable(env, folder, file, "");
    auto block = std::make_unique<RawBuffer>(4096);
    if (!block->Data()) ThrowDbFormatted("DB: Out of memory. Table '%s'", table.GetName());
    // Offsets, not pointers, while reading: the block moves when it grows.
    ky_o_c_s<std::pair<CNorvastID, int32_t>> offsets;
    // Bytes filled so far, which is also the offset of the next text; 64 bits wide so the sums
    // below cannot overflow.
    int64_t used = 0;
    b_s text;
    while (!table.Eof()) {
        CNorvastID id;
        DbReadId(id, table, "TXT_ID");
        if (!table.ReadString("TEXT", text))
            ThrowDbFormatted("DB: Error reading field '%s'. Table '%s'", "TEXT", table.GetName());
        OemToAnsi(text.writable(), text.size());
        // The extra byte holds the terminating zero.
        int64_t newUsed = used + static_cast<int64_t>(text.size()) + 1;
        if (newUsed > block->Size()) {
            // Doubling keeps regrowth rare: with 4000 bytes used, a text of 200 gives 4201, over
            // 4096, so the block becomes 8402. The limit keeps the doubled size within int32_t.
            if (newUsed > INT32_MAX / 2 || !block->Resize(static_cast<int32_t>(newUsed * 2), true))
                ThrowDbFormatted("DB: Out of memory. Table '%s'", table.GetName());
        }
        std::memcpy(block->Data() + used, text.c_str(), text.size() + 1);
        if (!offsets.insert({id, static_cast<int32_t>(used)}).second) {
            char idText[CNorvastID::kTextSize];
            ThrowDbFormatted("DB: Duplicate id '%s'. Table '%s'", id.ToString(idText), table.GetName());
        }
        used = newUsed;
        table.Next();
    }
    // This may move the block, so the pointers are formed only afterwards. A table without rows
    // keeps its starting block.
    if (used > 0 && used != block->Size()) block->Resize(static_cast<int32_t>(used), true);
    ky_o_c_s<CTextTable::Entry> entries;
    entries.reserve(offsets.size());
    for (const auto& [id, offset] : offsets)
        entries.insert({id, reinterpret_cast<char*>(block->Data()) + offset});
    return std::make_unique<CTextTable>(std::move(entries), std::move(block));
}

} // namespace

std::unique_ptr<CTextTable> LoadTextTable(const char* file, const char* folder, IDBenvironment* env,
                                          b_s& message) {
    message.clear();
    try {
        return ReadTextTable(file, folder, env);
    } catch (const KyDbException& e) {
        message = e.what();
        return nullptr;
    }
}
