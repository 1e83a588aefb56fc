#pragma once
// Fixtures shared by the container tests: an allocator that counts what is live, an element type
// that can be told to throw, and a full check of a red-black tree's structure.
#include "KyBase/KyHeap.h"
#include "KyBase/KyTreeCore.h"

#include <cstddef>
#include <string>

namespace kytest {

// Counts live blocks and bytes; a test ends with both at zero when nothing leaked.
class CountingAllocator final : public IKyAllocator {
public:
    void* Allocate(size_t size) override;
    void Deallocate(void* block, size_t size) override;
    long liveBlocks = 0;
    long liveBytes = 0;
    long allocations = 0;
    long sizeMismatches = 0; // Deallocate called with another size than the block was made with
};

// An element whose copy throws once the shared countdown reaches zero; counts live instances.
struct Fragile {
    static int countdown; // copies left before one throws; negative: never
    static int live;
    int value = 0;
    Fragile(int v = 0) : value(v) { ++live; }
    Fragile(const Fragile& other);
    Fragile& operator=(const Fragile& other);
    ~Fragile() { --live; }
    friend bool operator==(const Fragile& a, const Fragile& b) { return a.value == b.value; }
};

// Checks every structural rule of a tree built on the core: header and nil links, parent links,
// colours (red nodes have black children, equal black height), the count, and that the height is
// at most 2 log2(n + 1). Answers an empty text when sound, else what is wrong. `height` gets the
// longest root-to-leaf path in nodes.
std::string CheckTree(const KyTree& tree, int* height = nullptr);

} // namespace kytest
