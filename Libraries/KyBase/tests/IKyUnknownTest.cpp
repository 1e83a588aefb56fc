/*
 * Compares interface pointers by object identity and interface IDs by value. A test object with
 * two interfaces counts its references, so each comparison is checked both for its answer and for
 * leaving the counts as they were.
 */
#include "KyBase/IKyUnknown.h"

#include <gtest/gtest.h>

namespace {

const KyIID IID_TestDraw = {0x11111111u, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}};
// Differs from the ID above in the first field only.
const KyIID IID_TestSound = {0x22222222u, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}};

class ITestDraw : public IKyUnknown {
public:
    virtual int Draw() = 0;
};
class ITestSound : public IKyUnknown {
public:
    virtual int Play() = 0;
};

// One object offering two interfaces; its identity is the ITestDraw base. Counts its references.
class TestObject final : public ITestDraw, public ITestSound {
public:
    // With false the object refuses the identity request but still answers for its two own
    // interfaces.
    explicit TestObject(bool answersIdentity = true) : m_answersIdentity(answersIdentity) {}
    KyResult QueryInterface(const KyIID& iid, void** out) override {
        if (!out) return KY_E_POINTER;
        *out = nullptr;
        // Both requests give the IKyUnknown inside ITestDraw, so the identity is the same address
        // whichever interface was asked. The cast names ITestDraw because the object holds two
        // IKyUnknown bases and a direct cast would be ambiguous.
        if ((iid == IID_IKyUnknown && m_answersIdentity) || iid == IID_TestDraw)
            *out = static_cast<IKyUnknown*>(static_cast<ITestDraw*>(this));
        else if (iid == IID_TestSound)
            *out = static_cast<ITestSound*>(this);
        else
            return KY_E_NOINTERFACE;
        // Only a successful query adds a reference, which the caller must release.
        AddRef();
        return KY_S_OK;
    }
    uint32_t AddRef() override { return ++refs; }
    uint32_t Release() override { return --refs; } // lives on the stack in these tests
    int Draw() override { return 1; }
    int Play() override { return 2; }

    uint32_t refs = 1;

private:
    bool m_answersIdentity;
};

} // namespace

TEST(SameComObject, ComparesIdentityAndGivesBackEveryReference) {
    TestObject one, two, mute(false);
    IKyUnknown* oneDraw = static_cast<ITestDraw*>(&one);
    IKyUnknown* oneSound = static_cast<ITestSound*>(&one);
    IKyUnknown* twoSound = static_cast<ITestSound*>(&two);
    IKyUnknown* muteDraw = static_cast<ITestDraw*>(&mute);
    // The two bases must lie at different addresses, or the case with two interfaces would pass on
    // plain pointer equality.
    ASSERT_NE(static_cast<void*>(oneDraw), static_cast<void*>(oneSound));

    struct Case {
        const char* name;
        IKyUnknown* a;
        IKyUnknown* b;
        bool same;
    };
    const Case cases[] = {
        {"both null", nullptr, nullptr, true},
        {"first null", nullptr, oneDraw, false},
        {"second null", oneSound, nullptr, false},
        {"same pointer", oneSound, oneSound, true},
        {"two interfaces of one object", oneDraw, oneSound, true},
        {"two objects", oneSound, twoSound, false},
        {"no identity answered", muteDraw, oneDraw, false},
        {"no identity answered, second", oneDraw, muteDraw, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SameComObject(c.a, c.b), c.same);
        // The counts must be back at their starting value in every case, including those where one
        // object refuses its identity.
        EXPECT_EQ(one.refs, 1u);
        EXPECT_EQ(two.refs, 1u);
        EXPECT_EQ(mute.refs, 1u);
    }
}

TEST(KyIID, ComparesAllBits) {
    KyIID a = IID_TestDraw;
    EXPECT_EQ(a, IID_TestDraw);
    // Flips the lowest bit of the last byte, 8 to 9, so a comparison that stops early would miss
    // it.
    a.data4[7] ^= 1;
    EXPECT_NE(a, IID_TestDraw);
    EXPECT_NE(IID_TestDraw, IID_IKyUnknown);
}
