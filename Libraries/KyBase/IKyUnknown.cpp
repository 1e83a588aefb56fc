/*
 * Compares interface ids field by field, and decides object identity by asking both pointers for
 * the identity interface and comparing the answers.
 */
#include "KyBase/IKyUnknown.h"

#include <cstring>

const KyIID IID_IKyUnknown = {
    0x4B590001u, 0x0000u, 0x0000u, {0x4B, 0x59, 0x42, 0x41, 0x53, 0x45, 0x00, 0x01}};

bool operator==(const KyIID& a, const KyIID& b) {
    return a.data1 == b.data1 && a.data2 == b.data2 && a.data3 == b.data3 &&
           std::memcmp(a.data4, b.data4, sizeof a.data4) == 0;
}

bool SameComObject(IKyUnknown* first, IKyUnknown* second) {
    if (first == second) return true;
    if (!first || !second) return false;
    void* a = nullptr;
    void* b = nullptr;
    // Only a successful answer carries a reference to give back.
    const bool gotA = KySucceeded(first->QueryInterface(IID_IKyUnknown, &a)) && a;
    const bool gotB = KySucceeded(second->QueryInterface(IID_IKyUnknown, &b)) && b;
    // A failed query on either side gives false. The comparison comes before the releases, while
    // the references just gained are still held.
    const bool same = gotA && gotB && a == b;
    if (gotA) static_cast<IKyUnknown*>(a)->Release();
    if (gotB) static_cast<IKyUnknown*>(b)->Release();
    return same;
}
