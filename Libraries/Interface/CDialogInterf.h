#pragma once
// A live dialog built from a prototype of the dialog script: an interface whose children are the
// widgets of the prototype's controls, found again by control name (ignoring case). It may draw a
// background picture under its controls and reports its clip area as the area it hides.
#include "Interface/CAutoDialog.h"
#include "Interface/CInterface.h"

#include <vector>

class IKyImage2;

class CDialogInterf : public CInterface {
public:
    // The dialog does not join the parent's children here; the name keeps 47 characters.
    CDialogInterf(CInterface* parent, const CKyRect* area, const CKyRect& clipArea, const char* name,
                  const refcount_ptr<CAutoDialog::ILogError>& errorLog);
    ~CDialogInterf() override;

    // The control of that name; null for a null, empty or unknown name.
    CInterface* GetControl(const char* name);
    // Adds the widget on top under the name; false for a null or empty name, a null widget a
    // name present already (ignoring case) or a widget the child list refuses; the caller keeps the
    // widget then.
    bool AddControl(const char* name, CInterface* widget);
    // Deletes the control; its child slot stays empty, so other controls keep their indices.
    bool RemoveControl(const char* name);
    // Takes the image (null: none), deleting the previous one.
    bool SetBackground(IKyImage2* image);
    const refcount_ptr<CAutoDialog::ILogError>& GetErrorLog() const;
    const char* GetName() const;
    // The names of the controls, in the order their widgets sit in the child slots.
    std::vector<const char*> GetControlNamesInSlotOrder() const;

    // The background at the area's corner, clipped to the area, then the children.
    void Draw(IKyRenderer2* target) override;
    // The clip area moves along with the area's corner.
    bool SetArea(const CKyRect* r) override;
    const CKyRect* GetOpaqueArea() override;
    bool IsOpaque() override;

private:
    struct Private;
    Private* m_d;
};
