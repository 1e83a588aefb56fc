#pragma once
// Functors that call a method of an object only while the object lives: a control hands them to
// controls it does not own (a group's toggles, a spin button's buttons), which may outlive it.
#include "KyBase/CBFunctorDispatch.h"

#include <memory>

template <class T>
class CWeakSelf {
public:
    explicit CWeakSelf(T* self) : m_token(std::make_shared<T*>(self)) {}
    CWeakSelf(const CWeakSelf&) = delete;
    CWeakSelf& operator=(const CWeakSelf&) = delete;

    // A functor of the abstract base `Base` calling `method` on the object; nothing once it is gone.
    template <class Base, class M>
    refcount_ptr<Base> Functor(M method) const {
        const std::weak_ptr<T*> weak = m_token;
        return MakeFunctorFn<Base>([weak, method](auto... args) {
            if (const std::shared_ptr<T*> self = weak.lock()) ((*self)->*method)(args...);
        });
    }

    // A handle that answers the object only while it lives.
    std::weak_ptr<T*> Weak() const { return m_token; }

private:
    std::shared_ptr<T*> m_token;
};
