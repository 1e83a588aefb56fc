#include "KyBase/CKyLock.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace {

// Whether another thread can take the section right now (it is free of this thread's holds).
bool FreeForOthers(ky::CriticalSection* cs) {
    bool got = false;
    std::thread probe([&] {
        got = cs->mutex.try_lock();
        if (got) cs->mutex.unlock();
    });
    probe.join();
    return got;
}

} // namespace

TEST(CKyLock, EntersAtMostOnceAndLeavesOnEveryExit) {
    ky::CriticalSection* cs = ky::CreateCriticalSection();
    {
        CKyLock lock(cs);
        EXPECT_FALSE(lock.IsEntered());
        lock.Enter();
        lock.Enter(); // no second hold
        EXPECT_TRUE(lock.IsEntered());
        EXPECT_FALSE(FreeForOthers(cs));
        lock.Leave();
        EXPECT_FALSE(lock.IsEntered());
        EXPECT_TRUE(FreeForOthers(cs));
        lock.Leave(); // not entered: nothing to leave
        lock.Enter();
    }
    EXPECT_TRUE(FreeForOthers(cs)); // the destructor left

    try {
        CKyLock lock(cs);
        lock.Enter();
        throw std::runtime_error("passes through");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(FreeForOthers(cs));

    // The section is recursive: two locks of one thread nest.
    {
        CKyLock outer(cs), inner(cs);
        outer.Enter();
        inner.Enter();
        inner.Leave();
        EXPECT_FALSE(FreeForOthers(cs));
    }
    EXPECT_TRUE(FreeForOthers(cs));
    ky::DeleteCriticalSection(cs);

    CKyLock none(nullptr);
    none.Enter();
    EXPECT_FALSE(none.IsEntered());
}
