#include "KyBase/OwnedPtr.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

struct OwnedRecord {
    static int live;
    int value;
    explicit OwnedRecord(int v = 0) : value(v) { ++live; }
    virtual ~OwnedRecord() { --live; }
};
int OwnedRecord::live = 0;

struct OwnedRecordDerived : OwnedRecord {
    using OwnedRecord::OwnedRecord;
};

// Looks at its holder while it is being deleted.
struct OwnedRecordWatcher : OwnedRecord {
    OwnedPtr<OwnedRecord>* holder = nullptr;
    OwnedRecord** seen = nullptr;
    ~OwnedRecordWatcher() override { *seen = holder->get(); }
};

// The pattern the holder is made for: the record's type is complete only where the class's
// constructor and destructor are defined.
class OwnedRecordUser {
public:
    explicit OwnedRecordUser(int value);
    ~OwnedRecordUser();
    int Value() const;

private:
    struct Record;
    OwnedPtr<Record> m_record;
};

struct OwnedRecordUser::Record : OwnedRecord {
    using OwnedRecord::OwnedRecord;
};

OwnedRecordUser::OwnedRecordUser(int value) {
    OwnedPtrReset(m_record, new Record(value));
}

OwnedRecordUser::~OwnedRecordUser() {
    OwnedPtrRelease(m_record);
}

int OwnedRecordUser::Value() const {
    return m_record->value;
}

class OwnedPtrTest : public ::testing::Test {
protected:
    void SetUp() override { OwnedRecord::live = 0; }
    void TearDown() override { EXPECT_EQ(OwnedRecord::live, 0); }
};

TEST_F(OwnedPtrTest, ResetDeletesThePreviousObjectOnly) {
    OwnedPtr<OwnedRecord> p;
    EXPECT_FALSE(p);
    OwnedPtrReset(p, new OwnedRecord(1));
    OwnedRecord* first = p.get();
    EXPECT_EQ(p->value, 1);

    OwnedPtrReset(p, first); // the same object again: kept
    EXPECT_EQ(OwnedRecord::live, 1);
    EXPECT_EQ(p.get(), first);

    OwnedPtrReset(p, new OwnedRecordDerived(2)); // the old one goes, a derived one is held
    EXPECT_EQ(OwnedRecord::live, 1);
    EXPECT_EQ((*p).value, 2);

    OwnedPtrReset(p, nullptr);
    EXPECT_FALSE(p);
    EXPECT_EQ(OwnedRecord::live, 0);
}

TEST_F(OwnedPtrTest, ReleaseDeletesOnceWhateverFollows) {
    OwnedPtr<OwnedRecord> empty;
    OwnedPtrRelease(empty); // nothing held: nothing happens
    EXPECT_FALSE(empty);
    {
        OwnedPtr<OwnedRecord> p(new OwnedRecord(3));
        OwnedPtrRelease(p);
        EXPECT_FALSE(p);
        EXPECT_EQ(OwnedRecord::live, 0);
        OwnedPtrRelease(p);
    } // the holder's own end deletes nothing more
    {
        OwnedPtr<OwnedRecord> p(new OwnedRecord(4));
        EXPECT_EQ(OwnedRecord::live, 1);
    } // a holder that still owns its object deletes it
    EXPECT_EQ(OwnedRecord::live, 0);
    {
        OwnedRecordUser user(5);
        EXPECT_EQ(user.Value(), 5);
        EXPECT_EQ(OwnedRecord::live, 1);
    }
}

TEST_F(OwnedPtrTest, MovingHandsTheObjectOn) {
    OwnedPtr<OwnedRecord> a(new OwnedRecord(6));
    OwnedRecord* object = a.get();
    OwnedPtr<OwnedRecord> b(std::move(a));
    EXPECT_FALSE(a);
    EXPECT_EQ(b.get(), object);

    OwnedPtr<OwnedRecord> c(new OwnedRecord(7));
    c = std::move(b); // c's own object goes
    EXPECT_EQ(OwnedRecord::live, 1);
    EXPECT_EQ(c.get(), object);
    OwnedPtr<OwnedRecord>& self = c;
    c = std::move(self);
    EXPECT_EQ(c.get(), object);
}

TEST_F(OwnedPtrTest, ADeletedObjectSeesTheNewValue) {
    OwnedPtr<OwnedRecord> p;
    OwnedRecord sentinel; // anything but the expected values
    OwnedRecord* seen = &sentinel;
    auto* watcher = new OwnedRecordWatcher;
    watcher->holder = &p;
    watcher->seen = &seen;
    OwnedPtrReset(p, static_cast<OwnedRecord*>(watcher));
    auto* next = new OwnedRecord(8);
    OwnedPtrReset(p, next);
    EXPECT_EQ(seen, next);

    watcher = new OwnedRecordWatcher;
    watcher->holder = &p;
    watcher->seen = &seen;
    OwnedPtrReset(p, static_cast<OwnedRecord*>(watcher));
    OwnedPtrRelease(p);
    EXPECT_EQ(seen, nullptr);
}

} // namespace
