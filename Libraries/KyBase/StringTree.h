#pragma once
// A ternary search tree from zero-terminated byte strings to 32-bit values: the engine's text index.
// Characters compare as signed 8-bit values, case-sensitive.
#include <cstdint>

class StringTree {
public:
    StringTree() = default;
    ~StringTree();
    StringTree(const StringTree&) = delete;
    StringTree& operator=(const StringTree&) = delete;
    StringTree(StringTree&& other) noexcept : m_root(other.m_root) { other.m_root = nullptr; }
    StringTree& operator=(StringTree&& other) noexcept;

    // Stores the key with its value; false for a null key or a key already present (the first value
    // stays). The empty key is a key like any other.
    bool Insert(const char* key, int32_t value);
    // Whether the key is present; its value goes to `value` when one is given.
    bool Find(const char* key, int32_t* value = nullptr) const;
    void Clear();

private:
    struct Node {
        int8_t split;
        Node* lower;
        Node* higher;
        Node* equal;   // the next character's subtree, for a split other than 0
        int32_t value; // the stored value, for the split 0 that ends a key
    };

    Node* m_root = nullptr;
};
