/*
 * Walks a key byte by byte through nodes that branch three ways: lower and higher try another node
 * for the same byte, equal moves on to the next one. Insert and Find follow the same path and end
 * at a node with split 0, which holds the value. Clear frees the nodes for the destructor and for
 * move assignment.
 */
#include "KyBase/StringTree.h"

#include <vector>

StringTree::~StringTree() {
    Clear();
}

StringTree& StringTree::operator=(StringTree&& other) noexcept {
    if (this != &other) {
        Clear();
        m_root = other.m_root;
        other.m_root = nullptr;
    }
    return *this;
}

bool StringTree::Insert(const char* key, int32_t value) {
    if (!key) return false;
    // link is the address of the pointer just followed, so a new node is hung the same way at the
    // root and below.
    Node** link = &m_root;
    for (;;) {
        const int8_t c = static_cast<int8_t>(*key);
        Node* node = *link;
        const bool fresh = node == nullptr;
        if (fresh) {
            node = new Node{c, nullptr, nullptr, nullptr, 0};
            *link = node;
        }
        // Storing "a" after "ab" puts the 0 node into lower of the 'b' node, as 0 is less than 98.
        if (c < node->split) {
            link = &node->lower;
        } else if (c > node->split) {
            link = &node->higher;
        } else if (c == 0) {
            // End nodes are only made here, with their value: one that existed means the key did.
            if (!fresh) return false;
            node->value = value;
            return true;
        } else {
            link = &node->equal;
            ++key;
        }
    }
}

bool StringTree::Find(const char* key, int32_t* value) const {
    if (!key) return false;
    const Node* node = m_root;
    while (node) {
        const int8_t c = static_cast<int8_t>(*key);
        if (c < node->split) {
            node = node->lower;
        } else if (c > node->split) {
            node = node->higher;
        } else if (c == 0) {
            if (value) *value = node->value;
            return true;
        } else {
            node = node->equal;
            ++key;
        }
    }
    return false;
}

void StringTree::Clear() {
    // Iterative, so that a very long key cannot exhaust the stack.
    std::vector<Node*> pending;
    if (m_root) pending.push_back(m_root);
    m_root = nullptr;
    while (!pending.empty()) {
        Node* node = pending.back();
        pending.pop_back();
        if (node->lower) pending.push_back(node->lower);
        if (node->higher) pending.push_back(node->higher);
        if (node->equal) pending.push_back(node->equal);
        // Deleted only after its children are queued, since they are reachable through this node
        // alone.
        delete node;
    }
}
