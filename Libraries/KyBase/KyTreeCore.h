#pragma once
// The red-black tree routines on which every ordered map, multimap and set of the engine is built.
// They are written once for a bare node; the element lies behind the node's links in the container's
// own node type. Every routine takes the tree's nil node, because each tree has its own: every
// missing child points to it. The header node is end(): it is red, its parent is the root (nil
// while empty), its left the smallest and its right the largest node (itself while empty).
#include "KyBase/KyHeap.h"

#include <cstddef>

enum : int { kTreeRed = 0, kTreeBlack = 1 };

struct KyTreeNode {
    int colour;
    KyTreeNode* parent;
    KyTreeNode* left;
    KyTreeNode* right;
};

// The part of an ordered container that the routines work on.
struct KyTree {
    KyTreeNode* header = nullptr;
    KyTreeNode* nil = nullptr;
    size_t count = 0;
    bool multi = false; // several elements with equal keys allowed
    IKyAllocator* alloc = nullptr;
};

// Black, no links.
void TreeNodeInit(KyTreeNode* node);
// Allocates the header (red) and the nil node through the tree's allocator and makes the tree empty.
void TreeInitEmpty(KyTree& tree);
// Frees the header and nil node of a tree whose elements are gone.
void TreeFreeEmpty(KyTree& tree);

// In-order successor; the largest node's successor is the header (end).
KyTreeNode* TreeNext(KyTreeNode* node, KyTreeNode* nil);
// In-order predecessor; the header's predecessor is the largest node.
KyTreeNode* TreePrev(KyTreeNode* node, KyTreeNode* nil);
KyTreeNode* TreeMin(KyTreeNode* node, KyTreeNode* nil);
KyTreeNode* TreeMax(KyTreeNode* node, KyTreeNode* nil);

// Rotations around `node`; `root` is the header's root link.
void TreeRotateLeft(KyTreeNode* node, KyTreeNode*& root, KyTreeNode* nil);
void TreeRotateRight(KyTreeNode* node, KyTreeNode*& root, KyTreeNode* nil);

// Links `node` as the left (insertLeft) or right child of `parent`, keeps the header's root,
// leftmost and rightmost links right, and repairs the colours.
void TreeInsertRebalance(bool insertLeft, KyTreeNode* parent, KyTreeNode* node, KyTreeNode* header,
                         KyTreeNode* nil);
// Makes the whole of an empty tree from `count` nodes chained in the tree's order through their right
// links: a balanced tree at once, with no comparison and no rotation. The median of each run is its
// subtree's root, so every leaf lies on the deepest level or the one above; the nodes of the deepest
// level are red (but a lone root), the others black, which gives every path as many black nodes.
void TreeBuildFromChain(KyTreeNode* chain, size_t count, KyTreeNode* header, KyTreeNode* nil);
// Unlinks `node` from the tree, keeps the header right and repairs the colours; answers the node the
// caller frees (always `node`).
KyTreeNode* TreeEraseRebalance(KyTreeNode* node, KyTreeNode* header, KyTreeNode* nil);
