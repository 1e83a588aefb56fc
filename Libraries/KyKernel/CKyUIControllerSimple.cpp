/*
 * Keeps the handlers for idle time, painting, input, closing, timers and messages, and calls them
 * when the matching On method runs. An Add method stores a handler and answers an id, which the
 * matching Remove method takes back. Handlers may add or remove handlers while they are being
 * called: each loop over a registry walks with a cursor that Add and Remove inform of their
 * changes. A handler is copied out before its call, and on removal it is released only after its
 * entry has been erased.
 */
#include "KyKernel/CKyUIControllerSimple.h"

#include "KyBase/KyList.h"
#include "KyBase/KyMap.h"
#include "KyKernel/KyDispatchCursors.h"

#include <utility>

namespace {

// A registry keyed by handler id: ascending ids are the order of registration.
template <class H>
struct IdRegistry {
    using Map = KyMap<uint32_t, H>;
    using Cursors = KyDispatchCursors<typename Map::iterator>;

    // The caller supplies a fresh id from the shared counter. An empty handler is stored too and
    // gets an id; Dispatch passes over it.
    uint32_t Add(uint32_t id, const H& handler) {
        cursors.Added(map.insert({id, handler}).first);
        return id;
    }

    void Remove(uint32_t id) {
        auto it = map.find(id);
        if (it == map.end()) return;
        // Must come before the erase, while the iterator is still valid: a running dispatch has
        // already moved on to its next entry, and that may be the one removed here.
        cursors.Skip(it);
        // The handler is released after the entry is gone, in case its release reaches back here.
        H released = it->second;
        map.erase(it);
    }

    // Calls `call` with every non-empty handler in order until it answers false; answers whether
    // some handler was called. The handler is held for the call, so it may remove itself.
    template <class Call>
    bool Dispatch(Call call) {
        typename Cursors::Cursor cursor(cursors, map.begin());
        bool called = false;
        while (cursor.pos != map.end()) {
            H handler = cursor.pos->second;
            // Moved on before the call, so that a handler removing its own entry does not take the
            // ground from under the loop.
            ++cursor.pos;
            if (!handler) continue;
            called = true;
            // A handler that answers false ends the round but still counts as called, so the
            // result is true even if the first one stops it.
            if (!call(*handler)) break;
        }
        return called;
    }

    Map map;
    Cursors cursors;
};

using IdleEntry = std::pair<uint32_t, KyIdleHandler>;
using MessageEntry = std::pair<uint32_t, KyMessageHandler>; // handler id, handler

} // namespace

// One counter numbers the handlers of all kinds except timers, which are kept under the id the
// caller chose. Removing a paint handler with the id of a key handler therefore finds nothing and
// changes nothing, as long as the counter has not wrapped.
struct CKyUIControllerSimple::Impl {
    uint32_t nextId = 1;

    KyList<IdleEntry> idle;
    KyDispatchCursors<KyList<IdleEntry>::iterator> idleCursors;

    IdRegistry<KyPaintHandler> paint;
    IdRegistry<KyActivateHandler> activate;
    IdRegistry<KyKeyHandler> key;
    IdRegistry<KyMouseButtonHandler> mouseButton;
    IdRegistry<KyMouseMoveHandler> mouseMove;
    IdRegistry<KyCloseHandler> close;

    // Needs no cursors: a tick looks up one entry and calls at most one handler, so there is no
    // loop that a removal could disturb.
    KyMap<uint32_t, KyTimerHandler> timers;

    // Message number -> (handler id, handler); entries of one number in order of registration.
    KyMultiMap<uint32_t, MessageEntry> messages;
    KyDispatchCursors<KyMultiMap<uint32_t, MessageEntry>::iterator> messageCursors;
};

CKyUIControllerSimple::CKyUIControllerSimple() : m_impl(std::make_unique<Impl>()) {}

CKyUIControllerSimple::~CKyUIControllerSimple() {
    // Handlers are removed one by one, and each round asks for the first entry anew, because
    // releasing a handler may reach back here and change the registries. No iterator is kept
    // across a removal.
    Impl& d = *m_impl;
    while (!d.timers.empty())
        RemoveTimer(d.timers.begin()->first);
    while (!d.idle.empty())
        RemoveIdle(d.idle.front().first);
    while (!d.paint.map.empty())
        RemovePaint(d.paint.map.begin()->first);
    while (!d.activate.map.empty())
        RemoveActivate(d.activate.map.begin()->first);
    while (!d.key.map.empty())
        RemoveKey(d.key.map.begin()->first);
    while (!d.mouseButton.map.empty())
        RemoveMouseButton(d.mouseButton.map.begin()->first);
    while (!d.mouseMove.map.empty())
        RemoveMouseMove(d.mouseMove.map.begin()->first);
    while (!d.close.map.empty())
        RemoveClose(d.close.map.begin()->first);
    while (!d.messages.empty()) {
        auto it = d.messages.begin();
        // Messages are filed by number, so removal needs the number as well as the handler id.
        RemoveMessage(it->first, it->second.first);
    }
}

uint32_t CKyUIControllerSimple::AddIdle(const KyIdleHandler& handler) {
    Impl& d = *m_impl;
    const uint32_t id = d.nextId++;
    d.idle.emplace_back(id, handler);
    // The iterator before the end is the entry just appended.
    d.idleCursors.Added(--d.idle.end());
    return id;
}

void CKyUIControllerSimple::RemoveIdle(uint32_t id) {
    Impl& d = *m_impl;
    for (auto it = d.idle.begin(); it != d.idle.end(); ++it) {
        if (it->first != id) continue;
        d.idleCursors.Skip(it);
        // Keeps the handler alive past the erase; it is released on return, when the list is
        // consistent again.
        KyIdleHandler released = it->second;
        d.idle.erase(it);
        return;
    }
}

uint32_t CKyUIControllerSimple::AddPaint(const KyPaintHandler& handler) {
    return m_impl->paint.Add(m_impl->nextId++, handler);
}

void CKyUIControllerSimple::RemovePaint(uint32_t id) {
    m_impl->paint.Remove(id);
}

uint32_t CKyUIControllerSimple::AddActivate(const KyActivateHandler& handler) {
    return m_impl->activate.Add(m_impl->nextId++, handler);
}

void CKyUIControllerSimple::RemoveActivate(uint32_t id) {
    m_impl->activate.Remove(id);
}

uint32_t CKyUIControllerSimple::AddKey(const KyKeyHandler& handler) {
    return m_impl->key.Add(m_impl->nextId++, handler);
}

void CKyUIControllerSimple::RemoveKey(uint32_t id) {
    m_impl->key.Remove(id);
}

uint32_t CKyUIControllerSimple::AddMouseButton(const KyMouseButtonHandler& handler) {
    return m_impl->mouseButton.Add(m_impl->nextId++, handler);
}

void CKyUIControllerSimple::RemoveMouseButton(uint32_t id) {
    m_impl->mouseButton.Remove(id);
}

uint32_t CKyUIControllerSimple::AddMouseMove(const KyMouseMoveHandler& handler) {
    return m_impl->mouseMove.Add(m_impl->nextId++, handler);
}

void CKyUIControllerSimple::RemoveMouseMove(uint32_t id) {
    m_impl->mouseMove.Remove(id);
}

uint32_t CKyUIControllerSimple::AddClose(const KyCloseHandler& handler) {
    return m_impl->close.Add(m_impl->nextId++, handler);
}

void CKyUIControllerSimple::RemoveClose(uint32_t id) {
    m_impl->close.Remove(id);
}

uint32_t CKyUIControllerSimple::AddTimer(uint32_t timerId, const KyTimerHandler& handler) {
    // Answers 0 for an empty handler and for an id already in use; in the second case the earlier
    // handler stays in place.
    if (!handler) return 0;
    if (!m_impl->timers.insert({timerId, handler}).second) return 0;
    return timerId;
}

void CKyUIControllerSimple::RemoveTimer(uint32_t timerId) {
    auto it = m_impl->timers.find(timerId);
    if (it == m_impl->timers.end()) return;
    KyTimerHandler released = it->second;
    m_impl->timers.erase(it);
}

uint32_t CKyUIControllerSimple::AddMessage(uint32_t message, const KyMessageHandler& handler) {
    Impl& d = *m_impl;
    const uint32_t id = d.nextId++;
    d.messageCursors.Added(d.messages.insert({message, MessageEntry(id, handler)}));
    return id;
}

void CKyUIControllerSimple::RemoveMessage(uint32_t message, uint32_t id) {
    Impl& d = *m_impl;
    // Looks only through the entries of this message number. An id that belongs to another number
    // is not found, and nothing is removed.
    for (auto it = d.messages.lower_bound(message); it != d.messages.end() && it->first == message; ++it) {
        if (it->second.first != id) continue;
        d.messageCursors.Skip(it);
        KyMessageHandler released = it->second.second;
        d.messages.erase(it);
        return;
    }
}

bool CKyUIControllerSimple::OnIdle() {
    Impl& d = *m_impl;
    KyDispatchCursors<KyList<IdleEntry>::iterator>::Cursor cursor(d.idleCursors, d.idle.begin());
    bool again = false;
    while (cursor.pos != d.idle.end()) {
        KyIdleHandler handler = cursor.pos->second;
        ++cursor.pos;
        // Each non-empty handler gets its turn, whatever the others answered; a single true is
        // enough to ask for another round. Answers of true and then false give true.
        if (handler && (*handler)()) again = true;
    }
    return again;
}

bool CKyUIControllerSimple::OnTimer(uint32_t timerId) {
    auto it = m_impl->timers.find(timerId);
    if (it == m_impl->timers.end()) return true;
    // The copy keeps the handler alive if it removes its own timer during the call. Its answer is
    // passed on; an unknown timer answers true.
    KyTimerHandler handler = it->second;
    return handler ? (*handler)() : true;
}

bool CKyUIControllerSimple::OnPaint(KyPaintDC dc) {
    // The fixed true lets the round go on through all paint handlers. The result tells only
    // whether one was called, as it does for activation, keys and the mouse.
    return m_impl->paint.Dispatch([&](const KyPaintFunctor& f) {
        f(dc);
        return true;
    });
}

bool CKyUIControllerSimple::OnClose() {
    bool agreed = true;
    // The first refusal ends the round: with answers true, false, true the third handler is not
    // asked and the result is false. Without handlers the close is agreed to. The answer of
    // Dispatch itself is not needed.
    m_impl->close.Dispatch([&](const KyCloseFunctor& f) {
        agreed = f();
        return agreed;
    });
    return agreed;
}

bool CKyUIControllerSimple::OnActivate(bool active) {
    return m_impl->activate.Dispatch([&](const KyActivateFunctor& f) {
        f(active);
        return true;
    });
}

bool CKyUIControllerSimple::OnKey(uint32_t message, uintptr_t key, uintptr_t /*third*/, uintptr_t fourth) {
    return m_impl->key.Dispatch([&](const KyKeyFunctor& f) {
        // Handlers get only the low 16 bits of each value, so a fourth parameter of 0x1E0001
        // arrives as 1. The third parameter is not passed on.
        f(ky::LoWord(message), ky::LoWord(key), ky::LoWord(fourth));
        return true;
    });
}

bool CKyUIControllerSimple::OnMouseButton(uint32_t message, uintptr_t state, const CKyPoint& point) {
    return m_impl->mouseButton.Dispatch([&](const KyMouseButtonFunctor& f) {
        // The casts keep the low 16 bits of the message and the state; the point is passed on
        // whole.
        f(static_cast<unsigned short>(message), static_cast<unsigned short>(state), point);
        return true;
    });
}

bool CKyUIControllerSimple::OnMouseMove(uintptr_t state, const CKyPoint& point) {
    return m_impl->mouseMove.Dispatch([&](const KyMouseMoveFunctor& f) {
        f(static_cast<unsigned short>(state), point);
        return true;
    });
}

bool CKyUIControllerSimple::OnMessage(ky::LResult* result, uint32_t message, ky::WParam first,
                                      ky::LParam second) {
    // Handlers are given no access to the result, so it stays 0 whichever of them run.
    if (result) *result = 0;
    Impl& d = *m_impl;
    // Only the low word is looked up: message 0x10401 reaches the handlers registered for 0x0401.
    const uint32_t number = ky::LoWord(message);
    using Cursors = KyDispatchCursors<KyMultiMap<uint32_t, MessageEntry>::iterator>;
    Cursors::Cursor cursor(d.messageCursors, d.messages.lower_bound(number));
    bool none = true;
    while (cursor.pos != d.messages.end() && cursor.pos->first == number) {
        KyMessageHandler handler = cursor.pos->second.second;
        ++cursor.pos;
        // The answer has the opposite sense of the other events: true means that no entry was
        // found. An empty handler counts as found here, although it is not called.
        none = false;
        if (handler) (*handler)(first, second);
    }
    return none;
}

IKyUIController* CreateUIController() {
    // No reference is kept here, so the caller takes over the new object.
    return new CKyUIControllerSimple;
}
