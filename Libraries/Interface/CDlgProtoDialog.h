#pragma once
// The prototype of one dialog of the script: its rectangle, clip area, background, cursor and its
// control prototypes by name. Live dialogs are built from it (CreateInterf, beside CDialogInterf).
// Defined with the control prototypes, which check themselves against it.
#include "Interface/CAutoDialogProviders.h"
#include "KyBase/PoolHeap.h"
#include "KyBase/refcount_ptr.h"
#include "KyBase/KyGeometry.h"

#include <cstdint>
#include <map>
#include <string>

class CAutoDialog;
class CDialogInterf;
class CDlgPrototype;
class CInterface;

class CDlgProtoDialog {
public:
    // Starts with area and clip area (0, 0, 100, 100), auto background and empty names. Its control
    // prototypes live in the registry's pool.
    CDlgProtoDialog(CAutoDialog* registry, const char* name, const refcount_ptr<PoolHeap>& pool);
    // Destroys every control prototype and frees it to the registry's pool.
    ~CDlgProtoDialog();
    CDlgProtoDialog(const CDlgProtoDialog&) = delete;
    CDlgProtoDialog& operator=(const CDlgProtoDialog&) = delete;

    CAutoDialog* GetRegistry() const { return m_registry; }
    const char* GetName() const { return m_name; }
    const CKyRect& GetArea() const { return m_area; }
    const CKyRect& GetClipArea() const { return m_clipArea; }
    const char* GetBackgroundName() const { return m_backgroundName; }
    bool GetAutoBackground() const { return m_autoBackground; }
    const CKyPoint& GetCursorOffset() const { return m_cursorOffset; }
    const char* GetCursorName() const { return m_cursorName; }
    // The control prototypes by name, in ascending byte order.
    const std::map<std::string, CDlgPrototype*>& GetControls() const { return m_controls; }

    void SetArea(const CKyRect& area) { m_area = area; }
    void SetClipArea(const CKyRect& clip) { m_clipArea = clip; }
    void SetBackgroundName(const char* name);
    void SetAutoBackground(bool value) { m_autoBackground = value; }
    void SetCursor(const char* name, const CKyPoint& offset);

    // The control prototype of that name (compared with case), or null.
    CDlgPrototype* FindControlPrototype(const char* name) const;
    // Takes over a control prototype made in the registry's pool under its name; false (nothing
    // taken) when the name is there already.
    bool AddControlPrototype(CDlgPrototype* control);

    // A new live dialog for the parent and the screen rectangle, its controls made in the order of
    // the creation passes; null when the rectangle is smaller than the area or a control fails.
    // Defined with the dialog builder (CDialogInterf).
    CDialogInterf* CreateInterf(CInterface* parent, const CKyRect& rect,
                                CAutoDialogProviders::IImageLoader* imageLoader,
                                CAutoDialogProviders::ILogError* errorLog,
                                CAutoDialogProviders::ITextLoader* textLoader);

private:
    CAutoDialog* m_registry;
    refcount_ptr<PoolHeap> m_pool;
    char m_name[48] = {};
    CKyRect m_area{0, 0, 100, 100};
    CKyRect m_clipArea{0, 0, 100, 100};
    char m_backgroundName[48] = {};
    bool m_autoBackground = true;
    CKyPoint m_cursorOffset{0, 0};
    char m_cursorName[48] = {};
    std::map<std::string, CDlgPrototype*> m_controls;
};
