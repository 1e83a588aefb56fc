#pragma once
// The engine's counted pointer: {count, object}, the 32-bit counter allocated apart from the object
// and shared by every copy. Not thread-safe: a counted pointer stays on one thread. The last release
// frees the counter first, then deletes the object through D (d_s<T>, plain delete, by default).
//
// make_refcount<T>(...) makes the object and its counter in one heap block instead, the counter at
// the block's start: one allocation in place of two for code that makes many objects (a load). The
// counter then carries kJoinedCount, so the last release destroys the object in place and frees the
// block; such an object is never detached.
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

// The default deleter: destroys and frees one object; nothing for null.
template <class T>
struct d_s {
    void operator()(T* p) const {
        static_assert(sizeof(T) > 0, "deleting an incomplete type");
        delete p;
    }
};

template <class T, class D = d_s<T>>
class refcount_ptr;

template <class T, class... Args>
refcount_ptr<T> make_refcount(Args&&... args);

// g++ 12 at -O2 cannot tell the counter from blocks freed by earlier inlined releases and reports a
// use after free that cannot happen, in whichever member reads the counter.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif
template <class T, class D>
class refcount_ptr {
public:
    using element_type = T;

    refcount_ptr() noexcept = default;
    // Takes ownership of a newly created object (null makes an empty pointer).
    explicit refcount_ptr(T* p) { reset(p); }
    refcount_ptr(const refcount_ptr& other) noexcept : m_count(other.m_count), m_object(other.m_object) {
        if (m_count) ++*m_count;
    }
    // Shares the counter of a pointer to a derived object. Deletion then happens through T, so T must
    // have a virtual destructor.
    template <class U, class E,
              class = std::enable_if_t<std::is_convertible_v<U*, T*> && !std::is_same_v<U, T> &&
                                       std::is_same_v<E, d_s<U>> && std::is_same_v<D, d_s<T>>>>
    refcount_ptr(const refcount_ptr<U, E>& other) noexcept
        : m_count(other.m_count), m_object(other.m_object) {
        static_assert(std::has_virtual_destructor_v<T>,
                      "sharing a derived object through a base needs a virtual destructor");
        if (m_count) ++*m_count;
    }
    // The pointer is empty already while the object's destructor runs.
    ~refcount_ptr() {
        int32_t* count = std::exchange(m_count, nullptr);
        T* object = std::exchange(m_object, nullptr);
        Release(count, object);
    }

    // Releases the current object first, then shares the other's. The other's pair is taken (and
    // its count raised) before the release, so releasing cannot pull the source away: the source
    // may live inside the object being released.
    refcount_ptr& operator=(const refcount_ptr& other) {
        if (this == &other) return *this;
        int32_t* count = other.m_count;
        T* object = other.m_object;
        if (count) ++*count;
        int32_t* oldCount = std::exchange(m_count, nullptr);
        T* oldObject = std::exchange(m_object, nullptr);
        Release(oldCount, oldObject);
        m_count = count;
        m_object = object;
        return *this;
    }
    template <class U, class E,
              class = std::enable_if_t<std::is_convertible_v<U*, T*> && !std::is_same_v<U, T> &&
                                       std::is_same_v<E, d_s<U>> && std::is_same_v<D, d_s<T>>>>
    refcount_ptr& operator=(const refcount_ptr<U, E>& other) {
        return *this = refcount_ptr(other);
    }

    // Stores the new object (with a fresh count of 1) before the old one is released, so a
    // destructor that runs during the release already sees the new value. When the counter cannot
    // be allocated, the new object is deleted and bad_alloc thrown; the pointer keeps its old value.
    void reset(T* p = nullptr) {
        int32_t* count = nullptr;
        if (p) {
            count = new (std::nothrow) int32_t(1);
            if (!count) {
                D()(p);
                throw std::bad_alloc();
            }
        }
        int32_t* oldCount = m_count;
        T* oldObject = m_object;
        m_count = count;
        m_object = p;
        Release(oldCount, oldObject);
    }

    // Gives up the object without deleting it, when this pointer is its only holder: the counter is
    // freed, the pointer ends empty and the caller owns the object. While other copies still share
    // the object nothing changes and null is answered, so an object never gets two owners; so it is for an
    // object made by make_refcount, which lives in its counter's block.
    T* detach() noexcept {
        if (!m_count || *m_count != 1) return nullptr;
        delete m_count;
        m_count = nullptr;
        return std::exchange(m_object, nullptr);
    }

    T* get() const noexcept { return m_object; }
    T* operator->() const noexcept { return m_object; }
    T& operator*() const noexcept { return *m_object; }
    explicit operator bool() const noexcept { return m_object != nullptr; }
    bool empty() const noexcept { return m_object == nullptr; }
    // How many pointers share the object (0 when empty).
    int32_t use_count() const noexcept { return m_count ? *m_count & kCountMask : 0; }

    void swap(refcount_ptr& other) noexcept {
        std::swap(m_count, other.m_count);
        std::swap(m_object, other.m_object);
    }

    friend bool operator==(const refcount_ptr& a, const refcount_ptr& b) { return a.m_object == b.m_object; }
    friend bool operator==(const refcount_ptr& a, std::nullptr_t) { return a.m_object == nullptr; }

private:
    template <class U, class E>
    friend class refcount_ptr;
    template <class U, class... Args>
    friend refcount_ptr<U> make_refcount(Args&&... args);

    // The bit of a counter that shares its block with the object; the count lies in the bits below.
    static constexpr int32_t kJoinedCount = int32_t{1} << 30;
    static constexpr int32_t kCountMask = kJoinedCount - 1;

    static void Release(int32_t* count, T* object) {
        if (!count) return;
        const int32_t left = --*count;
        if (left == 0) {
            delete count;
            D()(object);
        } else if (left == kJoinedCount) {
            // Through T's virtual destructor when T is a base; the block goes after the object. A
            // joined counter always has its object: the test only spares the compiler's doubt.
            if (object) object->~T();
            ::operator delete(static_cast<void*>(count));
        }
    }

    int32_t* m_count = nullptr;
    T* m_object = nullptr;
};
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic pop
#endif

// The offset of the object in a block made by make_refcount: behind the counter, aligned for T.
template <class T>
inline constexpr size_t kRefcountObjectOffset = alignof(T) > sizeof(int32_t) ? alignof(T) : sizeof(int32_t);

// A new T made from `args` in one block with its counter; empty when the block cannot be allocated.
// The constructor's exceptions pass through, the block freed.
template <class T, class... Args>
refcount_ptr<T> make_refcount(Args&&... args) {
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "over-aligned types take reset(new T)");
    constexpr size_t offset = kRefcountObjectOffset<T>;
    void* block = ::operator new(offset + sizeof(T), std::nothrow);
    refcount_ptr<T> result;
    if (!block) return result;
    T* object = nullptr;
    try {
        object = ::new (static_cast<unsigned char*>(block) + offset) T(std::forward<Args>(args)...);
    } catch (...) {
        ::operator delete(block);
        throw;
    }
    result.m_count = ::new (block) int32_t(refcount_ptr<T>::kJoinedCount | 1);
    result.m_object = object;
    return result;
}
