/*
 * Keeps a red-black tree balanced by working on links and colours alone, without looking at keys.
 * A header node ties the tree together: its parent is the root, its left the smallest node and its
 * right the largest, and TreeNext reaches it after the largest. One black nil node per tree stands
 * for a missing child, so colours can be read without a null test. Inserting, erasing and chain
 * building keep the header links current; counting elements and freeing their nodes is left to the
 * caller.
 */
#include "KyBase/KyTreeCore.h"

#include <new>
#include <utility>

void TreeNodeInit(KyTreeNode* node) {
    node->colour = kTreeBlack;
    node->parent = node->left = node->right = nullptr;
}

void TreeInitEmpty(KyTree& tree) {
    if (!tree.alloc) tree.alloc = KyDefaultAllocator();
    // Header and nil share one block: two nodes, allocated and freed together.
    void* block = tree.alloc->Allocate(2 * sizeof(KyTreeNode));
    if (!block) throw std::bad_alloc();
    KyTreeNode* nodes = static_cast<KyTreeNode*>(block);
    KyTreeNode* header = &nodes[0];
    KyTreeNode* nil = &nodes[1];
    TreeNodeInit(nil);
    TreeNodeInit(header);
    // The root is black between operations, so a red header is what lets TreePrev tell the two
    // apart.
    header->colour = kTreeRed;
    header->parent = nil;
    header->left = header->right = header;
    tree.header = header;
    tree.nil = nil;
    tree.count = 0;
}

// Frees only the block of header and nil, so the element nodes must be gone already; a second call
// finds a null header and frees nothing.
void TreeFreeEmpty(KyTree& tree) {
    if (tree.header) tree.alloc->Deallocate(tree.header, 2 * sizeof(KyTreeNode));
    tree.header = tree.nil = nullptr;
    tree.count = 0;
}

KyTreeNode* TreeMin(KyTreeNode* node, KyTreeNode* nil) {
    while (node->left != nil)
        node = node->left;
    return node;
}

KyTreeNode* TreeMax(KyTreeNode* node, KyTreeNode* nil) {
    while (node->right != nil)
        node = node->right;
    return node;
}

// Without a right subtree the successor is the first ancestor reached from its left side. The
// header must not be passed in: it has no successor.
KyTreeNode* TreeNext(KyTreeNode* node, KyTreeNode* nil) {
    if (node->right != nil) return TreeMin(node->right, nil);
    KyTreeNode* up = node->parent;
    while (node == up->right) {
        node = up;
        up = up->parent;
    }
    // Stepping from the root of a tree whose root is also the largest node climbs to the header,
    // whose right link is the root itself: the header is the answer then.
    if (node->right != up) node = up;
    return node;
}

// Stepping back from the header gives the largest node, or the header itself in an empty tree. The
// root is its own grandparent too, through the header, so the colour test is needed as well.
KyTreeNode* TreePrev(KyTreeNode* node, KyTreeNode* nil) {
    // The header is the red node whose grandparent is itself; in an empty tree its parent is nil.
    if (node->colour == kTreeRed && (node->parent == nil || node->parent->parent == node)) return node->right;
    if (node->left != nil) return TreeMax(node->left, nil);
    KyTreeNode* up = node->parent;
    while (node == up->left) {
        node = up;
        up = up->parent;
    }
    return up;
}

void TreeRotateLeft(KyTreeNode* x, KyTreeNode*& root, KyTreeNode* nil) {
    KyTreeNode* y = x->right;
    x->right = y->left;
    if (y->left != nil) y->left->parent = x;
    y->parent = x->parent;
    // The root is tested first because its parent is the header, whose left and right are the
    // smallest and largest nodes, not child links.
    if (x == root)
        root = y;
    else if (x == x->parent->left)
        x->parent->left = y;
    else
        x->parent->right = y;
    y->left = x;
    x->parent = y;
}

void TreeRotateRight(KyTreeNode* x, KyTreeNode*& root, KyTreeNode* nil) {
    KyTreeNode* y = x->left;
    x->left = y->right;
    if (y->right != nil) y->right->parent = x;
    y->parent = x->parent;
    if (x == root)
        root = y;
    else if (x == x->parent->right)
        x->parent->right = y;
    else
        x->parent->left = y;
    y->right = x;
    x->parent = y;
}

namespace {

// Links the next `count` nodes of the chain as a subtree whose root lies at `depth`; answers its root.
KyTreeNode* BuildChainSubtree(KyTreeNode*& chain, size_t count, int depth, int redDepth, KyTreeNode* nil) {
    if (count == 0) return nil;
    // Halving keeps sibling subtrees within one node of each other: 6 nodes give 2 on the left,
    // the node itself and 3 on the right.
    const size_t leftCount = (count - 1) / 2;
    KyTreeNode* left = BuildChainSubtree(chain, leftCount, depth + 1, redDepth, nil);
    KyTreeNode* node = chain;
    // The chain runs through the right links, so it must advance before node->right is overwritten
    // below.
    chain = chain->right;
    KyTreeNode* right = BuildChainSubtree(chain, count - 1 - leftCount, depth + 1, redDepth, nil);
    node->left = left;
    node->right = right;
    if (left != nil) left->parent = node;
    if (right != nil) right->parent = node;
    node->colour = depth == redDepth ? kTreeRed : kTreeBlack;
    return node;
}

} // namespace

void TreeBuildFromChain(KyTreeNode* chain, size_t count, KyTreeNode* header, KyTreeNode* nil) {
    if (count == 0) return;
    KyTreeNode* smallest = chain;
    int deepest = 0;
    // Counts the halvings: 6 goes to 3, then 1, so deepest is 2. The levels above that one are
    // full, and colouring only it red keeps the black count equal on every path. A single node
    // passes -1 below and stays black.
    for (size_t n = count; n > 1; n /= 2)
        ++deepest;
    KyTreeNode* root = BuildChainSubtree(chain, count, 0, deepest > 0 ? deepest : -1, nil);
    root->parent = header;
    header->parent = root;
    header->left = smallest;
    header->right = TreeMax(root, nil);
}

void TreeInsertRebalance(bool insertLeft, KyTreeNode* parent, KyTreeNode* x, KyTreeNode* header,
                         KyTreeNode* nil) {
    KyTreeNode*& root = header->parent;
    x->parent = parent;
    x->left = x->right = nil;
    // A red node leaves the black count of every path as it was; only a red parent can now break
    // the rules.
    x->colour = kTreeRed;
    if (parent == header) {
        root = x;
        header->left = header->right = x;
    } else if (insertLeft) {
        parent->left = x;
        if (parent == header->left) header->left = x;
    } else {
        parent->right = x;
        if (parent == header->right) header->right = x;
    }

    while (x != root && x->parent->colour == kTreeRed) {
        KyTreeNode* xpp = x->parent->parent; // a red parent is never the root: xpp is a node
        if (x->parent == xpp->left) {
            KyTreeNode* uncle = xpp->right;
            if (uncle->colour == kTreeRed) {
                x->parent->colour = kTreeBlack;
                uncle->colour = kTreeBlack;
                xpp->colour = kTreeRed;
                x = xpp;
            } else {
                // An inner grandchild is first turned into an outer one, so that rotating xpp
                // leaves a black node above two red ones and the loop ends.
                if (x == x->parent->right) {
                    x = x->parent;
                    TreeRotateLeft(x, root, nil);
                }
                x->parent->colour = kTreeBlack;
                xpp->colour = kTreeRed;
                TreeRotateRight(xpp, root, nil);
            }
        } else {
            // The mirror case. Adding 1, 2, 3 in order ends here: nil is the black uncle, 2 turns
            // black, 1 red, and the left rotation makes 2 the root.
            KyTreeNode* uncle = xpp->left;
            if (uncle->colour == kTreeRed) {
                x->parent->colour = kTreeBlack;
                uncle->colour = kTreeBlack;
                xpp->colour = kTreeRed;
                x = xpp;
            } else {
                if (x == x->parent->left) {
                    x = x->parent;
                    TreeRotateRight(x, root, nil);
                }
                x->parent->colour = kTreeBlack;
                xpp->colour = kTreeRed;
                TreeRotateLeft(xpp, root, nil);
            }
        }
    }
    root->colour = kTreeBlack;
}

// Unlinks z and returns it. With two children the successor node itself is moved into z's place,
// not its contents, so pointers to the other nodes stay valid.
KyTreeNode* TreeEraseRebalance(KyTreeNode* z, KyTreeNode* header, KyTreeNode* nil) {
    KyTreeNode*& root = header->parent;
    KyTreeNode*& leftmost = header->left;
    KyTreeNode*& rightmost = header->right;
    KyTreeNode* y = z; // the node that actually leaves its place
    KyTreeNode* x;     // the child that takes y's place (may be nil)
    KyTreeNode* xParent;

    if (y->left == nil) {
        x = y->right;
    } else if (y->right == nil) {
        x = y->left;
    } else {
        y = TreeMin(y->right, nil);
        x = y->right;
    }

    if (y != z) {
        // Two children: the successor y takes z's place and colour. The nil node's links are never
        // written, so x's new parent is tracked apart.
        z->left->parent = y;
        y->left = z->left;
        if (y != z->right) {
            xParent = y->parent;
            if (x != nil) x->parent = y->parent;
            y->parent->left = x;
            y->right = z->right;
            z->right->parent = y;
        } else {
            xParent = y;
        }
        if (root == z)
            root = y;
        else if (z->parent->left == z)
            z->parent->left = y;
        else
            z->parent->right = y;
        y->parent = z->parent;
        std::swap(y->colour, z->colour);
        y = z; // z leaves the tree with the successor's old colour
    } else {
        xParent = y->parent;
        if (x != nil) x->parent = y->parent;
        if (root == z)
            root = x;
        else if (z->parent->left == z)
            z->parent->left = x;
        else
            z->parent->right = x;
        // A smallest node has no left child, so the next smallest lies in its right subtree or is
        // its parent; the line for rightmost mirrors this.
        if (leftmost == z) leftmost = z->right == nil ? z->parent : TreeMin(x, nil);
        if (rightmost == z) rightmost = z->left == nil ? z->parent : TreeMax(x, nil);
        if (root == nil) leftmost = rightmost = header;
    }

    // Losing a red node changes no black count. After a black one, paths through x are one black
    // short, which the loop repairs or moves upwards.
    if (y->colour != kTreeRed) {
        while (x != root && x->colour == kTreeBlack) {
            if (x == xParent->left) {
                KyTreeNode* w = xParent->right;
                if (w->colour == kTreeRed) {
                    w->colour = kTreeBlack;
                    xParent->colour = kTreeRed;
                    TreeRotateLeft(xParent, root, nil);
                    w = xParent->right;
                }
                // With both its children black, w can turn red: both sides are then equally short,
                // and the shortage moves to the parent.
                if (w->left->colour == kTreeBlack && w->right->colour == kTreeBlack) {
                    w->colour = kTreeRed;
                    x = xParent;
                    xParent = xParent->parent;
                } else {
                    // Only the inner child of w is red here: this rotation makes the outer one
                    // red, which the final rotation needs.
                    if (w->right->colour == kTreeBlack) {
                        w->left->colour = kTreeBlack;
                        w->colour = kTreeRed;
                        TreeRotateRight(w, root, nil);
                        w = xParent->right;
                    }
                    w->colour = xParent->colour;
                    xParent->colour = kTreeBlack;
                    w->right->colour = kTreeBlack;
                    TreeRotateLeft(xParent, root, nil);
                    break;
                }
            } else {
                KyTreeNode* w = xParent->left;
                if (w->colour == kTreeRed) {
                    w->colour = kTreeBlack;
                    xParent->colour = kTreeRed;
                    TreeRotateRight(xParent, root, nil);
                    w = xParent->left;
                }
                if (w->right->colour == kTreeBlack && w->left->colour == kTreeBlack) {
                    w->colour = kTreeRed;
                    x = xParent;
                    xParent = xParent->parent;
                } else {
                    if (w->left->colour == kTreeBlack) {
                        w->right->colour = kTreeBlack;
                        w->colour = kTreeRed;
                        TreeRotateLeft(w, root, nil);
                        w = xParent->left;
                    }
                    w->colour = xParent->colour;
                    xParent->colour = kTreeBlack;
                    w->left->colour = kTreeBlack;
                    TreeRotateRight(xParent, root, nil);
                    break;
                }
            }
        }
        // A red x takes the missing black here, which restores the count. nil is skipped because
        // it is black already.
        if (x != nil) x->colour = kTreeBlack;
    }
    return y;
}
