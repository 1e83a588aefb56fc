#pragma once
// A list of lines shown in a grid of cells inside the list's area, with one selected line that the
// list keeps in view. The list does not know what a line looks like: its display makes the picture
// of each visible line on demand. It has no keys of its own: up to six navigation buttons (which
// usually carry the arrow and page keys) and clicks on the cells move the selection, and functors
// report selection, right presses and double clicks.
#include "Interface/CInterface.h"
#include "KyBase/CBFunctorDispatch.h"
#include "KyBase/refcount_ptr.h"

class CButtonInterf;
class CWidgetInterf;
class IKyImage2;

class CListBoxInterf : public CInterface {
public:
    // What a line looks like.
    class LBDisplay {
    public:
        virtual ~LBDisplay() = default;
        // The picture of a line for a rectangle of the given size (screen pixels; only the size
        // counts). The caller takes it; null shows nothing.
        virtual IKyImage2* CreateLineImage(const CKyRect& rect, int line, bool selected) = 0;
    };

    using LineFunctor = CBFunctorDispatch1<int>;

    // The navigation button slots of SetButton.
    enum LButton : int {
        kRowUp = 0,
        kRowDown = 1,
        kLeft = 2,
        kRight = 3,
        kPageUp = 4,
        kPageDown = 5,
        kButtonCount = 6
    };

    // Each component of cellSize is raised to at least 1; `inset` keeps the line picture that far
    // inside its cell on each side.
    CListBoxInterf(CInterface* parent, const CKyRect* area, const CKyPoint& cellSize, const CKyPoint& gap,
                   const CKyPoint& inset);
    // Tells the default button to forget the list, then deletes the display and the background.
    ~CListBoxInterf() override;

    // Takes the display (deleting the previous one when it differs) and redraws every line.
    void SetDisplay(LBDisplay* display);
    LBDisplay* GetDisplay() const;
    void SetOnSelection(const refcount_ptr<LineFunctor>& functor);
    // The right-press functor.
    void SetFunctor2(const refcount_ptr<LineFunctor>& functor);
    void SetOnDoubleClick(const refcount_ptr<LineFunctor>& functor);
    // `which`: an LButton slot, else ignored; a button must be in its parent's child list, else
    // ignored. A stored button's click moves the selection; null empties the slot.
    void SetButton(CButtonInterf* button, int which);
    // The button a double click presses when no double-click functor is set.
    void SetDefaultButton(CButtonInterf* button);
    // Lays the list out again.
    void SetLineBackground(bool selected, const refcount_ptr<IKyImage2>& image);
    // Page buttons judge by the page shown rather than by the selected line.
    void SetPageWise(bool pageWise);
    // Ignored outside 0..count-1; scrolls to show the line; the selection functor is not called.
    void SetSelectedIndex(int n);
    int GetSelectedIndex() const;
    int GetElementCount() const;
    // Ignored below 0; the selection becomes 0 (-1 for no lines) and the list is laid out again
    // from line 0.
    void SetElementCount(int n);
    // The area of the cell showing the line; false (out zeroed) when no cell shows it.
    bool GetLineRect(int line, CKyRect* out) const;
    // Takes the image (deleting the previous one when it differs) and centres it in the area.
    void SetBackground(IKyImage2* image);

    // The background image, then the cells.
    void Draw(IKyRenderer2* target) override;
    // Activated by the interface stack (not by the window), the lines are drawn afresh.
    void OnActivate(bool active, bool fromWindow) override;
    // An accepted area lays the list out again and centres the background in it.
    bool SetArea(const CKyRect* r) override;

private:
    struct Private;

    void Layout();
    void Redraw(int oldSelected);
    void DrawLines();
    void UpdateButtons();
    bool IsPossible(int which) const;
    void OnButton(int which);
    void OnRowUp();
    void OnRowDown();
    void OnLeft();
    void OnRight();
    void OnPageUp();
    void OnPageDown();
    void ForgetDefaultButton();
    int LineOfCell(CWidgetInterf* cell) const;
    void SelectAndNotify(int n);
    void OnCellLeftDown(CWidgetInterf* cell, const CKyPoint& pos);
    void OnCellRightDown(CWidgetInterf* cell, const CKyPoint& pos);
    void OnCellDoubleClick(CWidgetInterf* cell);
    void PlaceBackground();

    Private* m_d;
};
