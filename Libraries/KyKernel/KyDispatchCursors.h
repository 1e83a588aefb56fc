#pragma once
// The positions of the dispatches running over one handler registry. Every dispatch keeps its own
// cursor (on its own stack frame, linked in here while it runs), so that a dispatch started from
// inside a handler of the same registry neither disturbs nor ends the outer one, and a removal
// moves every cursor that stands on the removed entry to the next one. Nothing is allocated.
template <class It>
class KyDispatchCursors {
public:
    // One running dispatch. It links itself in at construction and out at destruction, so that an
    // exception leaving a handler leaves no stale cursor behind.
    class Cursor {
    public:
        Cursor(KyDispatchCursors& owner, It start) : pos(start), m_owner(owner), m_next(owner.m_first) {
            owner.m_first = this;
        }
        ~Cursor() {
            for (Cursor** link = &m_owner.m_first; *link; link = &(*link)->m_next) {
                if (*link == this) {
                    *link = m_next;
                    break;
                }
            }
        }
        Cursor(const Cursor&) = delete;
        Cursor& operator=(const Cursor&) = delete;

        It pos; // the next entry this dispatch visits

    private:
        friend class KyDispatchCursors;
        KyDispatchCursors& m_owner;
        Cursor* m_next;
    };

    KyDispatchCursors() = default;
    KyDispatchCursors(const KyDispatchCursors&) = delete;
    KyDispatchCursors& operator=(const KyDispatchCursors&) = delete;

    // Called before `entry` is erased: every cursor on it moves to the entry after it.
    void Skip(It entry) {
        for (Cursor* c = m_first; c; c = c->m_next)
            if (c->pos == entry) ++c->pos;
    }

    // Called after `entry` was inserted: a cursor standing just behind it (at the end, or at the end of
    // its message number's entries) moves onto it, so that the running dispatch visits the new entry
    // even when the handler that added it was the last one.
    void Added(It entry) {
        It after = entry;
        ++after;
        for (Cursor* c = m_first; c; c = c->m_next)
            if (c->pos == after) c->pos = entry;
    }

private:
    Cursor* m_first = nullptr;
};
