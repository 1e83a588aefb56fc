#pragma once

// The calling thread's own T, made at its first use and kept for the thread's life. Null once the
// thread's objects are being destroyed, so that an owner of static storage that ends after it frees
// what it would otherwise have given back.
template <class T>
T* ThreadKept() {
    thread_local T* kept = nullptr;
    thread_local bool gone = false;
    if (kept || gone) return kept;
    struct Owner {
        T value;
        Owner() { kept = &value; }
        ~Owner() {
            kept = nullptr;
            gone = true;
        }
    };
    thread_local Owner owner;
    return kept;
}
