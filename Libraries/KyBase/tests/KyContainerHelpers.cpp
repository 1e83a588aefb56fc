/*
 * Supports container tests with an allocator that keeps counts, a value type whose copies fail on
 * demand, and a checker for red-black trees. Problems are reported through counters, exceptions or
 * a message, and the calling test decides what to expect.
 */
#include "KyContainerHelpers.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <stdexcept>

namespace kytest {

namespace {
// Maps each live block to the size it was requested with. The map is shared by all callers and is
// built on first use.
std::map<void*, size_t>& Blocks() {
    static std::map<void*, size_t> blocks;
    return blocks;
}
} // namespace

void* CountingAllocator::Allocate(size_t size) {
    // malloc(0) may return null, so an empty request takes one byte and gets an address of its own
    // as map key. The recorded size stays 0.
    void* p = std::malloc(size ? size : 1);
    ++liveBlocks;
    ++allocations;
    liveBytes += static_cast<long>(size);
    Blocks()[p] = size;
    return p;
}

void CountingAllocator::Deallocate(void* block, size_t size) {
    auto it = Blocks().find(block);
    if (it != Blocks().end()) {
        // A block allocated with 24 bytes and given back with 16 counts as a mismatch, and
        // liveBytes then stays 8 too high.
        if (it->second != size) ++sizeMismatches;
        Blocks().erase(it);
    }
    --liveBlocks;
    liveBytes -= static_cast<long>(size);
    std::free(block);
}

// Negative means copies never fail, 0 means the next copy throws, and a positive n lets n copies
// succeed first. Construction and assignment draw on the same countdown.
int Fragile::countdown = -1;
int Fragile::live = 0;

Fragile::Fragile(const Fragile& other) : value(other.value) {
    // Throws before live is raised, because no destructor runs for an object whose constructor
    // threw.
    if (countdown == 0) throw std::runtime_error("copy refused");
    if (countdown > 0) --countdown;
    ++live;
}

Fragile& Fragile::operator=(const Fragile& other) {
    // Throws before the value is written, so the target keeps its old one.
    if (countdown == 0) throw std::runtime_error("copy refused");
    if (countdown > 0) --countdown;
    value = other.value;
    return *this;
}

namespace {

struct Walk {
    const KyTree& tree;
    size_t nodes = 0;
    int maxDepth = 0;
    std::string error;

    // Answers the black height of the subtree, or -1 after an error.
    int Visit(const KyTreeNode* n, const KyTreeNode* parent, int depth) {
        if (n == tree.nil) return 1;
        if (!n) {
            error = "null link";
            return -1;
        }
        // One node beyond the count is let through and reported later as a count difference. The
        // next one stops the walk, so a cycle cannot recurse forever.
        if (++nodes > tree.count + 1) {
            error = "more nodes than the count (or a cycle)";
            return -1;
        }
        if (depth > maxDepth) maxDepth = depth;
        if (n->parent != parent) {
            error = "wrong parent link";
            return -1;
        }
        if (n->colour != kTreeRed && n->colour != kTreeBlack) {
            error = "bad colour value";
            return -1;
        }
        if (n->colour == kTreeRed && (n->left->colour == kTreeRed || n->right->colour == kTreeRed)) {
            error = "red node with a red child";
            return -1;
        }
        int l = Visit(n->left, n, depth + 1);
        if (l < 0) return -1;
        int r = Visit(n->right, n, depth + 1);
        if (r < 0) return -1;
        if (l != r) {
            error = "unequal black heights";
            return -1;
        }
        // The nil node counts as 1, so a single black root answers 2.
        return l + (n->colour == kTreeBlack ? 1 : 0);
    }
};

} // namespace

// Answers an empty text for a valid tree, otherwise the first broken rule. The height is 0 unless
// the whole check passes.
std::string CheckTree(const KyTree& tree, int* height) {
    if (height) *height = 0;
    const KyTreeNode* header = tree.header;
    const KyTreeNode* nil = tree.nil;
    if (!header || !nil) return "no header or nil node";
    if (header->colour != kTreeRed) return "header not red";
    if (nil->colour != kTreeBlack) return "nil not black";
    const KyTreeNode* root = header->parent;
    if (root == nil) {
        if (tree.count != 0) return "empty tree with a count";
        if (header->left != header || header->right != header) return "empty tree: header links not itself";
        return {};
    }
    if (root->colour != kTreeBlack) return "root not black";
    Walk walk{tree, 0, 0, {}};
    if (walk.Visit(root, header, 1) < 0) return walk.error;
    if (walk.nodes != tree.count) return "count differs from the nodes";
    // These descents come after the walk because it has proved that the links end at nil.
    const KyTreeNode* min = root;
    while (min->left != nil)
        min = min->left;
    const KyTreeNode* max = root;
    while (max->right != nil)
        max = max->right;
    if (header->left != min) return "header left is not the smallest node";
    if (header->right != max) return "header right is not the largest node";
    // A red-black tree of n nodes has at most 2 * log2(n + 1) levels, so 7 nodes allow 6. The
    // small addition absorbs rounding.
    if (walk.maxDepth > 2 * std::log2(static_cast<double>(tree.count) + 1) + 1e-9) return "tree too high";
    if (height) *height = walk.maxDepth;
    return {};
}

} // namespace kytest
