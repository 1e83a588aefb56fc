#pragma once
// The diplomacy texts of the computer players ("TAiMsg.dbf"), grouped by race and message
// category. Every race must have at least one text of every category; the link pass checks it.
#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"
#include "KyBase/KyVector.h"

#include <array>
#include <cstdint>
#include <memory>

class CDBTable;
class CGlobalData;
class CGlobalDataTables;
class IDBenvironment;

// The texts of one race for one message category, in table order.
class CAiMessageCategory {
public:
    // A slot holds at most 128 characters and the terminating zero.
    static constexpr size_t kSlotSize = 129;
    static constexpr size_t kMaxLength = kSlotSize - 1;

    CAiMessageCategory(const CNorvastID& race, const LAiMsgCategory& category);
    virtual ~CAiMessageCategory();

    const CNorvastID& GetRaceId() const { return m_r->race; }
    const LAiMsgCategory& GetCategory() const { return m_r->category; }
    int GetCount() const { return static_cast<int>(m_r->messages.size()); }
    // The text of message `index` (0..GetCount()-1); the empty text outside.
    const char* GetMessage(int index) const;
    // Appends a text in a new slot, cut to kMaxLength characters.
    void AddMessage(const char* text);

private:
    struct Record {
        CNorvastID race;
        LAiMsgCategory category;
        KyVector<std::array<char, kSlotSize>> messages;
    };
    std::unique_ptr<Record> m_r;
};

// The groups in the order in which each pair of race and category is first met.
class CAiMessagesTable {
public:
    static constexpr const char* kFileName = "TAiMsg.dbf";

    CAiMessagesTable() = default;
    // Reads "TAiMsg.dbf" in `folder`; texts are converted from the OEM to the ANSI code page. An
    // empty text or one longer than 128 characters throws "DB: Error string. Table '%s'. Query '%s'".
    CAiMessagesTable(const char* folder, IDBenvironment* env, const CGlobalData& holder);
    CAiMessagesTable(const CAiMessagesTable&) = delete;
    CAiMessagesTable& operator=(const CAiMessagesTable&) = delete;
    ~CAiMessagesTable();

    // The group of that race and category, or null.
    const CAiMessageCategory* Find(const CNorvastID& race, const LAiMsgCategory& category) const;
    size_t GetCount() const { return m_groups.size(); }
    const CAiMessageCategory* GetAt(size_t index) const { return m_groups[index].get(); }

    // Every race of the races table (identifier order) must have at least one text of every category
    // of "LAiMsg.dbf" (table order), else "Missing AI message category %s for race '%s'". Nothing is
    // checked while no races table is loaded.
    void Link(const CGlobalData& holder) const;

private:
    CAiMessageCategory& FindOrAdd(const CNorvastID& race, const LAiMsgCategory& category);

    KyVector<std::unique_ptr<CAiMessageCategory>> m_groups;
};

// The loader of slot 47.
std::unique_ptr<CAiMessagesTable> LoadAiMessages(CGlobalDataTables& tables, const char* folder,
                                                 IDBenvironment* env, CGlobalData& holder);
