/*
 * Collects the message texts of the computer players into groups, one per pair of race and
 * category, and can verify that no pair lacks a text. The constructor converts each row's text,
 * finds or opens the group of its pair and appends the text there. Groups are searched one after
 * the other in a vector. Link is a separate pass because it compares the groups with the races
 * table, which must be loaded by then for the check to take place.
 */
#include "GlobalData/CAiMessagesTable.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalDbRead.h"
#include "GlobalData/GlobalRecords.h"
#include "GlobalData/KyDbException.h"
#include "GlobalData/OemAnsi.h"
#include "GlobalData/TRaceType.h"
#include "KyBase/KyStrUtil.h"

#include <cstring>
#include <string>

CAiMessageCategory::CAiMessageCategory(const CNorvastID& race, const LAiMsgCategory& category)
    : m_r(std::make_unique<Record>()) {
    m_r->race = race;
    m_r->category = category;
}

CAiMessageCategory::~CAiMessageCategory() = default;

const char* CAiMessageCategory::GetMessage(int index) const {
    if (index < 0 || index >= GetCount()) return "";
    // The pointer leads into the vector's own storage, so a later AddMessage on this group may
    // invalidate it.
    return m_r->messages[static_cast<size_t>(index)].data();
}

void CAiMessageCategory::AddMessage(const char* text) {
    std::array<char, kSlotSize> slot{};
    // A null text is stored as an empty one. The size passed counts the terminating zero.
    StrCopyN(slot.data(), text ? text : "", slot.size());
    m_r->messages.push_back(slot);
}

CAiMessagesTable::CAiMessagesTable(const char* folder, IDBenvironment* env, const CGlobalData& holder) {
    CDBTable table = OpenGlobalDbTable(env, folder, kFileName, "");
    for (; !table.Eof(); table.Next()) {
        CNorvastID race;
        LAiMsgCategory category;
        DbReadId(race, table, "RACE_ID");
        ReadEnumField(category, table, "MSG_CAT", holder.GetEnumTable<LAiMsgCategory>());
        b_s field;
        if (!table.ReadString("TEXT", field)) ThrowDbFieldReadError("TEXT", table);
        std::string text = field.str();
        // Converted in place before the text is measured and stored, so the groups hold ANSI text
        // only.
        OemToAnsi(text.data(), text.size());
        CAiMessageCategory& group = FindOrAdd(race, category);
        // Measured up to the first zero, as the slot would hold it.
        size_t length = strnlen(text.c_str(), text.size());
        // A text of 128 characters passes and one of 129 throws, so AddMessage never has to cut a
        // text that comes from the table.
        if (length == 0 || length > CAiMessageCategory::kMaxLength)
            ThrowDbFormatted("DB: Error string. Table '%s'. Query '%s'", table.GetName(), table.GetFilter());
        group.AddMessage(text.c_str());
    }
}

CAiMessagesTable::~CAiMessagesTable() = default;

const CAiMessageCategory* CAiMessagesTable::Find(const CNorvastID& race,
                                                 const LAiMsgCategory& category) const {
    for (const std::unique_ptr<CAiMessageCategory>& group : m_groups)
        if (group->GetRaceId() == race && group->GetCategory() == category) return group.get();
    return nullptr;
}

// Each group is allocated on its own, so a returned reference stays valid when the vector grows.
CAiMessageCategory& CAiMessagesTable::FindOrAdd(const CNorvastID& race, const LAiMsgCategory& category) {
    for (std::unique_ptr<CAiMessageCategory>& group : m_groups)
        if (group->GetRaceId() == race && group->GetCategory() == category) return *group;
    m_groups.push_back(std::make_unique<CAiMessageCategory>(race, category));
    return *m_groups.back();
}

void CAiMessagesTable::Link(const CGlobalData& holder) const {
    const CGlobalObjectTable* races = holder.GetRaces();
    const LAiMsgCategoryTable* categories = holder.GetAiMsgCategoryTable();
    // A missing category table also skips the check.
    if (!races || !categories) return;
    for (const CGlobalObjectTable::Pair& pair : *races) {
        for (const LAiMsgCategoryTable::Row* row = categories->Begin(); row != categories->End(); ++row) {
            // Groups are keyed by the category constant, so the row's value is turned into one
            // before the search.
            LAiMsgCategory category = categories->Find(row->value);
            const CAiMessageCategory* group = Find(pair.first, category);
            if (group && group->GetCount() > 0) continue;
            // Needed only for the error text; an object of another type leaves the name empty.
            const TRaceType* race = dynamic_cast<const TRaceType*>(pair.second);
            ThrowDbFormatted("Missing AI message category %s for race '%s'", category.GetText(),
                             race ? race->GetName() : "");
        }
    }
}

std::unique_ptr<CAiMessagesTable> LoadAiMessages(CGlobalDataTables&, const char* folder, IDBenvironment* env,
                                                 CGlobalData& holder) {
    return std::make_unique<CAiMessagesTable>(folder, env, holder);
}
