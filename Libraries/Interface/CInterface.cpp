/*
 * Keeps a tree of screen rectangles and passes drawing, input, activation and point lookups down
 * it through virtual calls on the children. Slot order decides who comes first: drawing and keys
 * run from slot 0 upwards, hit tests and moves from the last slot down. A child is made with its
 * parent pointer set and joins the list only through the add methods, which check it, take it out
 * of its old list, store it and then activate it. Handlers may add or remove children while a loop
 * is running, so the loops work with indexes and skip empty slots.
 */
#include "Interface/CInterface.h"

#include "Interface/CImageLayer.h"
#include "Interface/CInterfManager.h"
#include "Interface/CTooltipInfo.h"

#include <algorithm>
#include <utility>

struct CInterface::Private {
    refcount_ptr<CInterfManager> manager;
    CInterface* parent = nullptr;
    CKyRect area;
    CInterfaceChilds children;
    refcount_ptr<CImageLayer> cursor;
    refcount_ptr<CTooltipInfo> tooltip;
    uint64_t creationSerial = 0;
};

CInterfaceChilds::CInterfaceChilds() {
    slots.reserve(1);
    slots.push_back(nullptr);
}

CInterfaceChilds::~CInterfaceChilds() {
    Clear();
}

void CInterfaceChilds::Clear() {
    // By index: a child's destructor may still add to or look through the list.
    for (size_t i = 0; i < slots.size(); ++i)
        delete std::exchange(slots[i], nullptr);
    std::vector<CInterface*>().swap(slots);
}

CInterface::CInterface(CInterface* parent, const CKyRect* area) : m_d(new Private) {
    static uint64_t s_lastSerial = 0; // UI thread only
    m_d->creationSerial = ++s_lastSerial;
    m_d->manager = GetInterfManager();
    m_d->parent = parent;
    SetAreaOwn(area);
}

CInterface::~CInterface() {
    // Children go first, while m_d is whole, because their destructors walk this interface's slots
    // through their parent pointer.
    m_d->children.Clear();
    if (CInterfManager* manager = m_d->manager.get()) {
        if (manager->GetCapture() == this) manager->ReleaseCapture();
        manager->ForgetInterface(this);
    }
    if (m_d->parent) {
        for (CInterface*& slot : m_d->parent->m_d->children.slots)
            if (slot == this) slot = nullptr;
    }
    delete m_d;
}

CInterfManager* CInterface::GetManager() const {
    return m_d->manager.get();
}

void CInterface::Draw(IKyRenderer2* target) {
    // The size is read anew on each pass, because a child may append to the vector and move its
    // storage, which would break iterators.
    for (size_t i = 0; i < m_d->children.slots.size(); ++i)
        if (CInterface* child = m_d->children.slots[i]) child->Draw(target);
}

bool CInterface::OnMouseMove(const CKyPoint& pos) {
    bool used = false;
    // The call stands left of the ||, so a child is still told of the move after an earlier one
    // has answered true.
    for (size_t i = 0; i < m_d->children.slots.size(); ++i)
        if (CInterface* child = m_d->children.slots[i]) used = child->OnMouseMove(pos) || used;
    return used;
}

bool CInterface::OnMouseButton(unsigned int message, const CKyPoint& pos) {
    bool used = false;
    for (size_t i = 0; i < m_d->children.slots.size(); ++i)
        if (CInterface* child = m_d->children.slots[i]) used = child->OnMouseButton(message, pos) || used;
    return used;
}

bool CInterface::OnKeyboard(unsigned int key, unsigned int repeat) {
    for (size_t i = 0; i < m_d->children.slots.size(); ++i) {
        CInterface* child = m_d->children.slots[i];
        if (child && child->OnKeyboard(key, repeat)) return true;
    }
    return false;
}

void CInterface::OnActivate(bool active, bool fromWindow) {
    // The test climbs the parent pointers, so a child must still be attached when it is
    // deactivated, or its own children would hear nothing.
    if (!IsActive()) return;
    for (size_t i = 0; i < m_d->children.slots.size(); ++i)
        if (CInterface* child = m_d->children.slots[i]) child->OnActivate(active, fromWindow);
}

// Goes down one level per call and falls back on the way up, so a child without a cursor yields
// its parent's. A point outside the area finds no child and gives the own cursor.
refcount_ptr<CImageLayer> CInterface::GetCursorAt(const CKyPoint& pos) {
    CInterface* at = GetInterfaceAt(pos, false);
    if (at && at != this) {
        refcount_ptr<CImageLayer> cursor = at->GetCursorAt(pos);
        if (cursor) return cursor;
    }
    return m_d->cursor;
}

refcount_ptr<CTooltipInfo> CInterface::GetTooltipAt(const CKyPoint& pos) {
    CInterface* at = GetInterfaceAt(pos, false);
    if (at && at != this) {
        refcount_ptr<CTooltipInfo> tooltip = at->GetTooltipAt(pos);
        if (tooltip) return tooltip;
    }
    return m_d->tooltip;
}

CKyPoint* CInterface::MapPoint(CKyPoint* out, const CKyPoint& in) {
    *out = in;
    return out;
}

bool CInterface::WantsBackground() {
    return true;
}

bool CInterface::UsesDisplayCoordinates() {
    return false;
}

bool CInterface::IsActive() {
    if (m_d->manager && m_d->manager->GetTopInterface() == this) return true;
    return m_d->parent && m_d->parent->IsActive();
}

const CKyRect* CInterface::GetArea() {
    return &m_d->area;
}

bool CInterface::SetArea(const CKyRect* r) {
    return SetAreaOwn(r);
}

// Not virtual, so the constructor can use it before a derived class exists; SetArea is the one
// that derived classes extend. Touching edges count as inside: on a screen ending at x 800, an x2
// of 800 is accepted and 801 refused.
bool CInterface::SetAreaOwn(const CKyRect* r) {
    // Without a manager there is no screen to lie in: every area is refused.
    if (!r || !m_d->manager || r->x1 > r->x2 || r->y1 > r->y2) return false;
    const CKyRect& s = *m_d->manager->GetScreenArea();
    if (r->x1 < s.x1 || r->y1 < s.y1 || r->x2 > s.x2 || r->y2 > s.y2) return false;
    m_d->area = *r;
    return true;
}

uint64_t CInterface::GetCreationSerial() const {
    return m_d->creationSerial;
}

bool CInterface::HitTest(const CKyPoint& p) {
    return m_d->area.Contains(p);
}

const CKyRect* CInterface::GetOpaqueArea() {
    return &m_d->area;
}

bool CInterface::IsOpaque() {
    return false;
}

bool CInterface::MoveTo(const CKyPoint& corner) {
    // A copy, so that the offsets are measured from the old corner even if a child's move changes
    // this area.
    const CKyRect area = m_d->area;
    for (size_t i = m_d->children.slots.size(); i-- > 0;) {
        // The list may have shrunk during the previous child's move.
        if (i >= m_d->children.slots.size()) continue;
        CInterface* child = m_d->children.slots[i];
        if (!child) continue;
        // Each child keeps its distance from the corner: with this at (100, 100) and a child at
        // (110, 120), a move to (200, 150) sends the child to (210, 170).
        const CKyRect* c = child->GetArea();
        child->MoveTo(CKyPoint(corner.x + (c->x1 - area.x1), corner.y + (c->y1 - area.y1)));
    }
    const CKyRect moved = CKyRect::FromPosSize(corner.x, corner.y, area.Width(), area.Height());
    return SetArea(&moved);
}

bool CInterface::CenterIn(const CKyRect* r) {
    if (!r) {
        if (!m_d->parent) return false;
        r = m_d->parent->GetArea();
    }
    const CKyRect& a = m_d->area;
    return MoveTo(CKyPoint(a.x1 + (r->Width() - a.Width()) / 2, a.y1 + (r->Height() - a.Height()) / 2));
}

CInterface* CInterface::GetParent() {
    return m_d->parent;
}

int CInterface::GetChildCount() {
    return static_cast<int>(m_d->children.slots.size());
}

CInterface* CInterface::GetChild(const int* index) {
    if (!index || *index < 0 || *index >= GetChildCount()) return nullptr;
    return m_d->children.slots[static_cast<size_t>(*index)];
}

int* CInterface::FindChild(int* out, CInterface* child) {
    *out = -1;
    // Empty slots hold null, so a search for null would find one of them.
    if (!child) return out;
    const auto& slots = m_d->children.slots;
    const auto at = std::find(slots.begin(), slots.end(), child);
    if (at != slots.end()) *out = static_cast<int>(at - slots.begin());
    return out;
}

void CInterface::AddChild(CInterface* child) {
    int scratch = 0;
    AddChildAt(&scratch, child);
}

bool CInterface::AcceptChild(CInterface* child) {
    if (!child || !child->GetParent()) return false;
    int found = -1;
    if (*FindChild(&found, child) >= 0) return false;
    // A child that owned this interface, directly or further up, would delete itself.
    for (CInterface* p = this; p; p = p->m_d->parent)
        if (p == child) return false;
    return true;
}

void CInterface::LeaveOldParent(CInterface* child) {
    // A child moved here from another parent's list leaves it, so that only one parent deletes it.
    if (CInterface* old = child->m_d->parent; old && old != this) {
        for (CInterface*& slot : old->m_d->children.slots)
            if (slot == child) slot = nullptr;
    }
}

void CInterface::Adopt(CInterface* child) {
    // The parent is set first, because the child's OnActivate does nothing until its IsActive can
    // climb to this interface.
    child->SetParent(this);
    if (IsActive()) child->OnActivate(true, false);
}

void CInterface::AddChildAt(int* outIndex, CInterface* child) {
    if (!AcceptChild(child)) return;
    LeaveOldParent(child);
    m_d->children.slots.push_back(child);
    *outIndex = GetChildCount() - 1;
    Adopt(child);
}

void CInterface::AddChildBelow(CInterface* child) {
    int scratch = 0;
    AddChildBelowAt(&scratch, child);
}

void CInterface::AddChildBelowAt(int* outIndex, CInterface* child) {
    if (!AcceptChild(child)) return;
    // Must come before RemoveChild: a child taken from inside the present slot 0 child would
    // otherwise be deleted along with it.
    LeaveOldParent(child);
    const int bottom = 0;
    RemoveChild(&bottom);
    m_d->children.slots[0] = child;
    *outIndex = 0;
    Adopt(child);
}

void CInterface::RemoveChild(const int* index) {
    CInterface* child = GetChild(index);
    if (!child) return;
    child->OnActivate(false, false);
    // Without a parent the child's destructor leaves this list alone, so the slot has to be
    // emptied here before the delete.
    child->SetParent(nullptr);
    // Looked up again: the deactivation may have changed the list.
    int slot = -1;
    if (*FindChild(&slot, child) >= 0) m_d->children.slots[static_cast<size_t>(slot)] = nullptr;
    delete child;
}

CInterface* CInterface::GetInterfaceAt(const CKyPoint& p, bool deep) {
    if (!HitTest(p)) return nullptr;
    const auto& slots = m_d->children.slots;
    // From the last slot down, because what is drawn last lies on top. The own area has already
    // been tested, so a child is not found where it sticks out of this one.
    for (size_t i = slots.size(); i-- > 0;) {
        CInterface* child = slots[i];
        if (!child) continue;
        if (!deep) {
            if (child->HitTest(p)) return child;
        } else if (CInterface* found = child->GetInterfaceAt(p, true)) {
            return found;
        }
    }
    return this;
}

void CInterface::SetCursor(const refcount_ptr<CImageLayer>& cursor) {
    m_d->cursor = cursor;
}

const refcount_ptr<CImageLayer>& CInterface::GetCursor() {
    return m_d->cursor;
}

void CInterface::SetTooltip(const refcount_ptr<CTooltipInfo>& tooltip) {
    m_d->tooltip = tooltip;
}

const refcount_ptr<CTooltipInfo>& CInterface::GetTooltip() {
    return m_d->tooltip;
}

// Changes only the pointer; the add and remove methods keep it in step with the lists. A parent
// that is this interface or its direct child would make IsActive climb in a circle.
void CInterface::SetParent(CInterface* p) {
    if (p == this) return;
    if (p) {
        int found = -1;
        if (*FindChild(&found, p) >= 0) return;
    }
    m_d->parent = p;
}

namespace {

const CKyRect* InterfScreenArea() {
    refcount_ptr<CInterfManager> manager = GetInterfManager();
    return manager ? manager->GetScreenArea() : nullptr;
}

} // namespace

// With no manager the area is null, which the base constructor refuses, so the interface is still
// made but covers nothing.
CInterfFullScreen::CInterfFullScreen() : CInterface(nullptr, InterfScreenArea()) {}
