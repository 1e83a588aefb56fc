#pragma once
// Callback functors. A holder keeps a counted pointer to an abstract functor of the event's signature
// (CBFunctorDispatch0 ... CBFunctorDispatch4, and the forms with a result) and calls it after checking
// that the pointer is not empty; the concrete functor calls a member function of the object that
// registered it. A functor owns nothing: its target must outlive every call.
#include "KyBase/refcount_ptr.h"

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

class CBFunctorDispatch0 {
public:
    using Signature = void();
    virtual ~CBFunctorDispatch0() = default;
    virtual void operator()() const = 0;
};

template <class A1>
class CBFunctorDispatch1 {
public:
    using Signature = void(A1);
    virtual ~CBFunctorDispatch1() = default;
    virtual void operator()(A1 a1) const = 0;
};

template <class A1, class A2>
class CBFunctorDispatch2 {
public:
    using Signature = void(A1, A2);
    virtual ~CBFunctorDispatch2() = default;
    virtual void operator()(A1 a1, A2 a2) const = 0;
};

template <class A1, class A2, class A3>
class CBFunctorDispatch3 {
public:
    using Signature = void(A1, A2, A3);
    virtual ~CBFunctorDispatch3() = default;
    virtual void operator()(A1 a1, A2 a2, A3 a3) const = 0;
};

template <class A1, class A2, class A3, class A4>
class CBFunctorDispatch4 {
public:
    using Signature = void(A1, A2, A3, A4);
    virtual ~CBFunctorDispatch4() = default;
    virtual void operator()(A1 a1, A2 a2, A3 a3, A4 a4) const = 0;
};

template <class R>
class CBFunctorDispatch0wRet {
public:
    using Signature = R();
    virtual ~CBFunctorDispatch0wRet() = default;
    virtual R operator()() const = 0;
};

template <class A1, class A2, class R>
class CBFunctorDispatch2wRet {
public:
    using Signature = R(A1, A2);
    virtual ~CBFunctorDispatch2wRet() = default;
    virtual R operator()(A1 a1, A2 a2) const = 0;
};

// Member-function functors: target object (not owned) and member function, in this order. M may be
// a const member; a result of M is dropped by the forms without a result.
template <class T, class M>
class CBFunctorDispatchMemFunc0 : public CBFunctorDispatch0 {
public:
    CBFunctorDispatchMemFunc0(T* object, M method) : m_object(object), m_method(method) {}
    void operator()() const override { static_cast<void>((m_object->*m_method)()); }

private:
    T* m_object;
    M m_method;
};

template <class A1, class T, class M>
class CBFunctorDispatchMemFunc1 : public CBFunctorDispatch1<A1> {
public:
    CBFunctorDispatchMemFunc1(T* object, M method) : m_object(object), m_method(method) {}
    void operator()(A1 a1) const override { static_cast<void>((m_object->*m_method)(std::forward<A1>(a1))); }

private:
    T* m_object;
    M m_method;
};

template <class A1, class A2, class T, class M>
class CBFunctorDispatchMemFunc2 : public CBFunctorDispatch2<A1, A2> {
public:
    CBFunctorDispatchMemFunc2(T* object, M method) : m_object(object), m_method(method) {}
    void operator()(A1 a1, A2 a2) const override {
        static_cast<void>((m_object->*m_method)(std::forward<A1>(a1), std::forward<A2>(a2)));
    }

private:
    T* m_object;
    M m_method;
};

template <class A1, class A2, class A3, class T, class M>
class CBFunctorDispatchMemFunc3 : public CBFunctorDispatch3<A1, A2, A3> {
public:
    CBFunctorDispatchMemFunc3(T* object, M method) : m_object(object), m_method(method) {}
    void operator()(A1 a1, A2 a2, A3 a3) const override {
        static_cast<void>(
            (m_object->*m_method)(std::forward<A1>(a1), std::forward<A2>(a2), std::forward<A3>(a3)));
    }

private:
    T* m_object;
    M m_method;
};

template <class A1, class A2, class A3, class A4, class T, class M>
class CBFunctorDispatchMemFunc4 : public CBFunctorDispatch4<A1, A2, A3, A4> {
public:
    CBFunctorDispatchMemFunc4(T* object, M method) : m_object(object), m_method(method) {}
    void operator()(A1 a1, A2 a2, A3 a3, A4 a4) const override {
        static_cast<void>((m_object->*m_method)(std::forward<A1>(a1), std::forward<A2>(a2),
                                                std::forward<A3>(a3), std::forward<A4>(a4)));
    }

private:
    T* m_object;
    M m_method;
};

template <class R, class T, class M>
class CBFunctorDispatchMemFunc0wRet : public CBFunctorDispatch0wRet<R> {
public:
    CBFunctorDispatchMemFunc0wRet(T* object, M method) : m_object(object), m_method(method) {}
    R operator()() const override { return (m_object->*m_method)(); }

private:
    T* m_object;
    M m_method;
};

template <class A1, class A2, class R, class T, class M>
class CBFunctorDispatchMemFunc2wRet : public CBFunctorDispatch2wRet<A1, A2, R> {
public:
    CBFunctorDispatchMemFunc2wRet(T* object, M method) : m_object(object), m_method(method) {}
    R operator()(A1 a1, A2 a2) const override {
        return (m_object->*m_method)(std::forward<A1>(a1), std::forward<A2>(a2));
    }

private:
    T* m_object;
    M m_method;
};

// A functor over any callable (a lambda), for glue code and tests: Base is the abstract functor.
template <class Base, class F, class Sig = typename Base::Signature>
class CBFunctorDispatchFn;

template <class Base, class F, class R, class... A>
class CBFunctorDispatchFn<Base, F, R(A...)> final : public Base {
public:
    explicit CBFunctorDispatchFn(F f) : m_f(std::move(f)) {}
    R operator()(A... a) const override {
        if constexpr (std::is_void_v<R>)
            static_cast<void>(m_f(std::forward<A>(a)...));
        else
            return m_f(std::forward<A>(a)...);
    }

private:
    mutable F m_f;
};

// What a member function pointer is: its class, result and arguments.
template <class M>
struct KyMemFnTraits;
template <class C, class R, class... A>
struct KyMemFnTraits<R (C::*)(A...)> {
    using Class = C;
    using Result = R;
    using Args = std::tuple<A...>;
    static constexpr bool kConst = false;
};
template <class C, class R, class... A>
struct KyMemFnTraits<R (C::*)(A...) const> : KyMemFnTraits<R (C::*)(A...)> {
    static constexpr bool kConst = true;
};
template <class C, class R, class... A>
struct KyMemFnTraits<R (C::*)(A...) noexcept> : KyMemFnTraits<R (C::*)(A...)> {};
template <class C, class R, class... A>
struct KyMemFnTraits<R (C::*)(A...) const noexcept> : KyMemFnTraits<R (C::*)(A...) const> {};

// The abstract base and member-function functor for a result and arguments. Only 0 and 2 arguments
// have forms with a result; at the other arities a result is dropped.
template <bool WithResult, class R, class T, class M, class... A>
struct KyMemFunctorSelect : KyMemFunctorSelect<false, void, T, M, A...> {};
template <class R, class T, class M>
struct KyMemFunctorSelect<false, R, T, M> {
    using Base = CBFunctorDispatch0;
    using Type = CBFunctorDispatchMemFunc0<T, M>;
};
template <class R, class T, class M, class A1>
struct KyMemFunctorSelect<false, R, T, M, A1> {
    using Base = CBFunctorDispatch1<A1>;
    using Type = CBFunctorDispatchMemFunc1<A1, T, M>;
};
template <class R, class T, class M, class A1, class A2>
struct KyMemFunctorSelect<false, R, T, M, A1, A2> {
    using Base = CBFunctorDispatch2<A1, A2>;
    using Type = CBFunctorDispatchMemFunc2<A1, A2, T, M>;
};
template <class R, class T, class M, class A1, class A2, class A3>
struct KyMemFunctorSelect<false, R, T, M, A1, A2, A3> {
    using Base = CBFunctorDispatch3<A1, A2, A3>;
    using Type = CBFunctorDispatchMemFunc3<A1, A2, A3, T, M>;
};
template <class R, class T, class M, class A1, class A2, class A3, class A4>
struct KyMemFunctorSelect<false, R, T, M, A1, A2, A3, A4> {
    using Base = CBFunctorDispatch4<A1, A2, A3, A4>;
    using Type = CBFunctorDispatchMemFunc4<A1, A2, A3, A4, T, M>;
};
template <class R, class T, class M>
struct KyMemFunctorSelect<true, R, T, M> {
    using Base = CBFunctorDispatch0wRet<R>;
    using Type = CBFunctorDispatchMemFunc0wRet<R, T, M>;
};
template <class R, class T, class M, class A1, class A2>
struct KyMemFunctorSelect<true, R, T, M, A1, A2> {
    using Base = CBFunctorDispatch2wRet<A1, A2, R>;
    using Type = CBFunctorDispatchMemFunc2wRet<A1, A2, R, T, M>;
};

template <class T, class M, class Args>
struct KyMemFunctorFor;
template <class T, class M, class... A>
struct KyMemFunctorFor<T, M, std::tuple<A...>> {
    static_assert(sizeof...(A) <= 4, "functors take at most 4 arguments");
    using R = typename KyMemFnTraits<M>::Result;
    using Select = KyMemFunctorSelect<!std::is_void_v<R>, R, T, M, A...>;
};

// A counted functor calling `method` on `object`, as the abstract base of the method's arity and
// result: MakeFunctor(this, &CView::OnClick) gives a refcount_ptr<CBFunctorDispatch0>.
template <class O, class M>
auto MakeFunctor(O* object, M method) {
    using Traits = KyMemFnTraits<M>;
    using T = std::conditional_t<std::is_const_v<O>, const typename Traits::Class, typename Traits::Class>;
    static_assert(std::is_convertible_v<O*, T*>, "the object does not have this member");
    using Select = typename KyMemFunctorFor<T, M, typename Traits::Args>::Select;
    using Base = typename Select::Base;
    using Type = typename Select::Type;
    return refcount_ptr<Base>(new Type(object, method));
}

// A counted functor of the given abstract base around any callable.
template <class Base, class F>
refcount_ptr<Base> MakeFunctorFn(F&& callable) {
    return refcount_ptr<Base>(new CBFunctorDispatchFn<Base, std::decay_t<F>>(std::forward<F>(callable)));
}

// A counted functor of the given abstract base calling `method` on `object`, for a base whose
// arguments differ from the method's only by conversions, or to drop a method's result.
template <class Base, class O, class M>
refcount_ptr<Base> MakeFunctorAs(O* object, M method) {
    return MakeFunctorFn<Base>([object, method](auto&&... args) -> decltype(auto) {
        return (object->*method)(std::forward<decltype(args)>(args)...);
    });
}
