#pragma once
// The base of every screen, popup, dialog and control: a rectangle of the screen with an ordered
// list of child interfaces that it owns. It draws itself and its children, receives the mouse and
// key events the interface manager hands it, and names the cursor and tooltip at a point.
#include "KyBase/KyGeometry.h"
#include "KyBase/refcount_ptr.h"

#include <cstdint>
#include <vector>

class CImageLayer;
class CInterface;
class CInterfManager;
class CTooltipInfo;
class IKyRenderer2;

// The child slots of an interface. Slot 0, the bottom slot, exists from the start and holds at most
// one child (a background), drawn first; other children are appended. Slots are never erased, so an
// index stays valid for the child's whole life.
class CInterfaceChilds {
public:
    CInterfaceChilds();
    // Deletes every child.
    virtual ~CInterfaceChilds();
    CInterfaceChilds(const CInterfaceChilds&) = delete;
    CInterfaceChilds& operator=(const CInterfaceChilds&) = delete;

    // Deletes every child and drops the slots. Each slot is emptied before its child goes, so that a
    // child's destructor finds itself in no slot.
    void Clear();

    std::vector<CInterface*> slots;
};

class CInterface {
public:
    // Takes a reference to the interface manager and stores the parent (without joining its list);
    // an area that SetArea refuses leaves the area all zero.
    CInterface(CInterface* parent, const CKyRect* area);
    // Deletes the children and releases the mouse capture when this holds it. An interface still on
    // the manager's stack leaves it (without activation calls) and one still in its parent's list
    // empties its slot, so that neither keeps a dangling pointer.
    virtual ~CInterface();
    CInterface(const CInterface&) = delete;
    CInterface& operator=(const CInterface&) = delete;

    // Draws the children, slot 0 first.
    virtual void Draw(IKyRenderer2* target);
    // Passed to every child; true when one answered true.
    virtual bool OnMouseMove(const CKyPoint& pos);
    // message: 513 left press, 514 left release, 516 right press, 517 right release.
    virtual bool OnMouseButton(unsigned int message, const CKyPoint& pos);
    // Passed to the children in slot order up to the first that answers true.
    virtual bool OnKeyboard(unsigned int key, unsigned int repeat);
    // Passed to every child while this is active. fromWindow: the main window's activation changed
    // (else the stack or a child list did).
    virtual void OnActivate(bool active, bool fromWindow);
    // The cursor (tooltip) of the child under pos, else the own one.
    virtual refcount_ptr<CImageLayer> GetCursorAt(const CKyPoint& pos);
    virtual refcount_ptr<CTooltipInfo> GetTooltipAt(const CKyPoint& pos);
    // Applied to a mouse position before the manager delivers it to this interface.
    virtual CKyPoint* MapPoint(CKyPoint* out, const CKyPoint& in);
    // True: when this is the top, the manager draws its background under it.
    virtual bool WantsBackground();
    // False: drawn through a virtual screen on the interface area, with mapped mouse positions.
    virtual bool UsesDisplayCoordinates();
    // This is the manager's top, or the parent is active.
    virtual bool IsActive();
    virtual const CKyRect* GetArea();
    // False, keeping the area, for x1 > x2, y1 > y2 or a rectangle not inside the screen area.
    virtual bool SetArea(const CKyRect* r);
    virtual bool HitTest(const CKyPoint& p);
    virtual const CKyRect* GetOpaqueArea();
    virtual bool IsOpaque();
    // Moves the children (last slot first) along, then this; children stay moved when this cannot.
    virtual bool MoveTo(const CKyPoint& corner);
    // Null: the parent's area (false without a parent).
    virtual bool CenterIn(const CKyRect* r);
    virtual CInterface* GetParent();
    // Slots, the bottom slot and emptied slots included.
    virtual int GetChildCount();
    // The child of the slot (null for an empty slot or an index out of range).
    virtual CInterface* GetChild(const int* index);
    // The slot of the child, or -1.
    virtual int* FindChild(int* out, CInterface* child);
    virtual void AddChild(CInterface* child);
    // Refuses null, a child without a parent, a child already in the list, this interface and its
    // ancestors; outIndex is left untouched then.
    virtual void AddChildAt(int* outIndex, CInterface* child);
    virtual void AddChildBelow(CInterface* child);
    // Into slot 0; a child already there is deactivated and deleted.
    virtual void AddChildBelowAt(int* outIndex, CInterface* child);
    // Deactivates, detaches and deletes the child of the slot; the slot stays, empty.
    virtual void RemoveChild(const int* index);
    // Null outside the own area. Not deep: the topmost child under p, else this.
    virtual CInterface* GetInterfaceAt(const CKyPoint& p, bool deep);
    virtual void SetCursor(const refcount_ptr<CImageLayer>& cursor);
    virtual const refcount_ptr<CImageLayer>& GetCursor();
    virtual void SetTooltip(const refcount_ptr<CTooltipInfo>& tooltip);
    virtual const refcount_ptr<CTooltipInfo>& GetTooltip();
    // Ignored for this interface or one of its direct children.
    virtual void SetParent(CInterface* p);

    // Interfaces are numbered from 1 in the order they are made (never reused), an order that stays
    // the same from run to run where their addresses do not.
    uint64_t GetCreationSerial() const;

protected:
    // The manager this interface was made under (empty when none existed).
    CInterfManager* GetManager() const;

private:
    bool SetAreaOwn(const CKyRect* r);
    // The checks of a new child.
    bool AcceptChild(CInterface* child);
    void LeaveOldParent(CInterface* child);
    void Adopt(CInterface* child);

    struct Private;
    Private* m_d;
};

// The plain interface covering the whole screen area, the usual root of a screen.
class CInterfFullScreen : public CInterface {
public:
    CInterfFullScreen();
};
