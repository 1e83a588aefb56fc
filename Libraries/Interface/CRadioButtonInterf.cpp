/*
 * Keeps one selected index over a list of toggles and treats that index, not the toggles' own
 * checked state, as the truth. Each change of the entries, the index or the group flag ends in
 * Refresh, which writes the enabled and checked states back to the toggles. A click comes in
 * through OnToggled, which moves the index, refreshes and then calls the select functor. The
 * entries are plain pointers, so the toggles must be alive whenever the group refreshes.
 */
#include "Interface/CRadioButtonInterf.h"

#include "Interface/CToggleButton.h"
#include "Interface/CWeakSelf.h"

#include <vector>

namespace {

const CKyRect kRadioNoArea(0, 0, 0, 0);

} // namespace

struct CRadioButtonInterf::Private {
    struct Entry {
        CToggleButton* button;
        // The entry's own flag, kept apart from groupEnabled so that switching the group off and
        // on again brings back the same enabled toggles.
        bool enabled;
    };
    std::vector<Entry> entries;
    bool groupEnabled = true;
    int selected = -1;
    refcount_ptr<SelectFunctor> onSelect;
    explicit Private(CRadioButtonInterf* self) : weakSelf(self) {}
    // The toggles' functors call the group through this, which dies with the group.
    CWeakSelf<CRadioButtonInterf> weakSelf;
};

CRadioButtonInterf::CRadioButtonInterf(CInterface* parent)
    : CInterface(parent, &kRadioNoArea), m_d(new Private(this)) {}

CRadioButtonInterf::~CRadioButtonInterf() {
    delete m_d;
}

int CRadioButtonInterf::AddButton(CToggleButton* button) {
    if (!button || !button->GetParent()) return -1;
    for (const Private::Entry& e : m_d->entries)
        if (e.button == button) return -1;
    // Entries are only appended, so an index handed out stays valid for the life of the group.
    m_d->entries.push_back({button, true});
    button->SetOnToggle(m_d->weakSelf.Functor<CToggleButton::ToggleFunctor>(&CRadioButtonInterf::OnToggled));
    if (m_d->selected == -1) m_d->selected = 0;
    Refresh();
    return GetCount() - 1;
}

void CRadioButtonInterf::SetSelected(int n) {
    if (n < 0 || n >= GetCount() || !m_d->entries[static_cast<size_t>(n)].enabled) return;
    m_d->selected = n;
    Refresh();
}

void CRadioButtonInterf::SetEnabled(int n, bool enabled) {
    if (n < 0 || n >= GetCount()) return;
    Private::Entry& entry = m_d->entries[static_cast<size_t>(n)];
    if (entry.enabled == enabled) return;
    // Written before the search below, so that the entry being disabled cannot be picked again.
    entry.enabled = enabled;
    if (!enabled && n == m_d->selected) {
        m_d->selected = -1;
        for (size_t i = 0; i < m_d->entries.size(); ++i) {
            if (m_d->entries[i].enabled) {
                m_d->selected = static_cast<int>(i);
                break;
            }
        }
    }
    Refresh();
}

void CRadioButtonInterf::SetGroupEnabled(bool enabled) {
    m_d->groupEnabled = enabled;
    Refresh();
}

int CRadioButtonInterf::GetCount() const {
    return static_cast<int>(m_d->entries.size());
}

int CRadioButtonInterf::GetSelected() const {
    return m_d->selected;
}

void CRadioButtonInterf::SetOnSelect(const refcount_ptr<SelectFunctor>& functor) {
    m_d->onSelect = functor;
}

void CRadioButtonInterf::Refresh() {
    for (const Private::Entry& e : m_d->entries)
        e.button->SetEnabled(e.enabled && m_d->groupEnabled);
    for (size_t i = 0; i < m_d->entries.size(); ++i)
        m_d->entries[i].button->SetChecked(static_cast<int>(i) == m_d->selected);
}

void CRadioButtonInterf::OnToggled(bool /*checked*/, CToggleButton* button) {
    int index = -1;
    for (size_t i = 0; i < m_d->entries.size(); ++i)
        if (m_d->entries[i].button == button) index = static_cast<int>(i);
    if (index < 0 || !m_d->entries[static_cast<size_t>(index)].enabled) return;
    const int old = m_d->selected;
    m_d->selected = index;
    // Needed even when the index stays the same: a click may have unchecked the selected toggle,
    // and this checks it again.
    Refresh();
    if (old != index)
        if (refcount_ptr<SelectFunctor> f = m_d->onSelect) (*f)(index);
}
