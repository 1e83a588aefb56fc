// The slots of the global data holder: ownership, replacement, typed access and the order of
// destruction.
#include "GlobalData/CGlobalData.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Appends its name to the log when destroyed, which makes the moment and the order of each
// deletion visible. It keeps only a pointer, so the log has to outlive the object.
struct Logged {
    Logged(std::vector<std::string>* log, std::string name) : log(log), name(std::move(name)) {}
    ~Logged() { log->push_back(name); }
    std::vector<std::string>* log;
    std::string name;
};
// Never stored in a slot; it only serves to ask for content by the wrong type.
struct OtherType {};

} // namespace

TEST(CGlobalDataTables, SlotsOwnTheirContent) {
    // Declared outside the inner block, so the log is still there after the holder has been
    // destroyed.
    std::vector<std::string> log;
    {
        CGlobalDataTables tables;
        EXPECT_TRUE(tables.IsEmpty(kSlotRaces));
        tables.Set(kSlotTexts, std::make_unique<Logged>(&log, "texts"));
        tables.Set(kSlotRaces, std::make_unique<Logged>(&log, "races"));
        tables.Set(kSlotUnitGenerator, std::make_unique<Logged>(&log, "generator"));
        tables.Set(7, std::make_unique<Logged>(&log, "old ground"));
        // Replacing deletes the previous content at once.
        tables.Set(7, std::make_unique<Logged>(&log, "ground"));
        EXPECT_EQ(log, std::vector<std::string>{"old ground"});
        // Out-of-range slots take nothing (the object is deleted, not leaked).
        tables.Set(kGlobalSlotCount, std::make_unique<Logged>(&log, "nowhere"));
        tables.Set(-1, std::make_unique<Logged>(&log, "nowhere either"));
        // One replaced object and the two refused ones have been deleted so far.
        EXPECT_EQ(log.size(), 3u);

        ASSERT_NE(tables.Get<Logged>(kSlotRaces), nullptr);
        EXPECT_EQ(tables.Get<Logged>(kSlotRaces)->name, "races");
        EXPECT_EQ(tables.Get<OtherType>(kSlotRaces), nullptr); // asked for another type
        EXPECT_EQ(tables.Get<Logged>(kSlotLords), nullptr);
        EXPECT_EQ(tables.Get<Logged>(kGlobalSlotCount), nullptr);
        EXPECT_TRUE(tables.IsEmpty(kGlobalSlotCount));
        // Setting a null pointer is allowed and leaves the slot empty.
        tables.Set(kSlotLords, std::unique_ptr<Logged>());
        EXPECT_TRUE(tables.IsEmpty(kSlotLords));
        // Cleared so that the log holds only what the holder deletes at the end of the block. The
        // slots were filled as texts, races, generator, ground, so the expected list shows that
        // slot numbers decide the order and not the time of filling.
        log.clear();
    }
    // Slot 49 first, slot 0 last.
    EXPECT_EQ(log, (std::vector<std::string>{"generator", "races", "ground", "texts"}));
}

// The typed getters can be called before anything is loaded and answer null, so callers have to
// check the pointer.
TEST(CGlobalData, AnEmptyHolderAnswersNullEverywhere) {
    CGlobalData holder;
    EXPECT_FALSE(holder.IsLoaded());
    EXPECT_EQ(holder.GetTexts(), nullptr);
    EXPECT_EQ(holder.GetAttackClassTable(), nullptr);
    EXPECT_EQ(holder.GetDeathAnimCategoryTable(), nullptr);
    EXPECT_EQ(holder.GetRaces(), nullptr);
    EXPECT_EQ(holder.GetGlobalVariables(), nullptr);
    for (int slot = 0; slot < kGlobalSlotCount; ++slot)
        EXPECT_TRUE(holder.Tables().IsEmpty(slot));
}
