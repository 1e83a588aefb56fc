#pragma once
// The identity interface of the engine's interface objects (display surfaces, network sessions):
// every interface derives from it, answers QueryInterface by interface id and is reference counted.
// Asking any interface of an object for IID_IKyUnknown yields the same pointer for the whole object.
#include <cstdint>

// An interface id: 128 bits, compared as a whole.
struct KyIID {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];

    friend bool operator==(const KyIID& a, const KyIID& b);
    friend bool operator!=(const KyIID& a, const KyIID& b) { return !(a == b); }
};

// Results of QueryInterface and of the interface stand-ins: 0 succeeds, negative values fail.
using KyResult = int32_t;
constexpr KyResult KY_S_OK = 0;
constexpr KyResult KY_E_NOINTERFACE = static_cast<KyResult>(0x80004002u);
constexpr KyResult KY_E_POINTER = static_cast<KyResult>(0x80004003u);
constexpr bool KySucceeded(KyResult r) {
    return r >= 0;
}
constexpr bool KyFailed(KyResult r) {
    return r < 0;
}

extern const KyIID IID_IKyUnknown;

class IKyUnknown {
public:
    // Stores the requested interface pointer (with one reference added) in *out and answers KY_S_OK,
    // or stores null and answers KY_E_NOINTERFACE (KY_E_POINTER for a null `out`).
    virtual KyResult QueryInterface(const KyIID& iid, void** out) = 0;
    virtual uint32_t AddRef() = 0;
    // Drops one reference; the object deletes itself with the last. Answers the references left.
    virtual uint32_t Release() = 0;

protected:
    virtual ~IKyUnknown() = default;
};

// Whether two interface pointers belong to the same object: false when exactly one is null, true for
// the same pointer (both null included); otherwise compares the identity interfaces of both. An
// object that does not answer its identity interface is taken for a different object.
bool SameComObject(IKyUnknown* first, IKyUnknown* second);
