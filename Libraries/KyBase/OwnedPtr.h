#pragma once
// A one-word owning pointer: the holder of an object that has exactly one owner, such as the private
// record a class creates in its constructor and deletes in its destructor. It cannot be copied, so
// the object never gets two owners; the holder deletes what it still holds when it goes.
#include <type_traits>
#include <utility>

template <class T>
class OwnedPtr {
public:
    OwnedPtr() noexcept = default;
    // Takes ownership of a newly created object (null makes an empty holder).
    explicit OwnedPtr(T* object) noexcept : m_object(object) {}
    ~OwnedPtr() { Delete(std::exchange(m_object, nullptr)); }
    OwnedPtr(const OwnedPtr&) = delete;
    OwnedPtr& operator=(const OwnedPtr&) = delete;
    OwnedPtr(OwnedPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    // Deletes the object held so far and takes the other's.
    OwnedPtr& operator=(OwnedPtr&& other) noexcept {
        if (this != &other) Set(std::exchange(other.m_object, nullptr));
        return *this;
    }

    T* get() const noexcept { return m_object; }
    T* operator->() const noexcept { return m_object; }
    T& operator*() const noexcept { return *m_object; }
    explicit operator bool() const noexcept { return m_object != nullptr; }

    // Makes the holder own `object`, deleting the object it held before (not when it is the same one).
    friend void OwnedPtrReset(OwnedPtr& holder, T* object) { holder.Set(object); }
    // A derived object is deleted through T later, so T needs a virtual destructor.
    template <class U>
    friend std::enable_if_t<std::is_base_of_v<T, U> && !std::is_same_v<T, U>> OwnedPtrReset(OwnedPtr& holder,
                                                                                            U* object) {
        static_assert(std::has_virtual_destructor_v<T>, "owning a derived object needs a virtual destructor");
        holder.Set(object);
    }
    // Deletes the held object and leaves the holder empty; nothing for an empty holder. Calling it in
    // a destructor and then letting the holder go deletes the object once.
    friend void OwnedPtrRelease(OwnedPtr& holder) { holder.Set(nullptr); }

private:
    static void Delete(T* object) {
        static_assert(sizeof(T) > 0, "deleting an incomplete type");
        delete object;
    }
    // The new object is stored before the old one is deleted, so a destructor that runs during the
    // deletion and looks at the holder already sees the new value. Holding the same object again
    // deletes nothing.
    void Set(T* object) {
        T* old = std::exchange(m_object, object);
        if (old != object) Delete(old);
    }

    T* m_object = nullptr;
};
