#pragma once
// A one- or multi-line text entry. It keeps a text, a caret, a maximum length and a character
// filter, turns key presses into characters through the keyboard layout, copies to and pastes from
// the clipboard, and shows the text through an inner text box with a blinking caret.
//
// Line breaks are stored as the two characters space and line feed: Enter types both, a paste puts
// the space before every line feed, a copy takes it out again, and deleting either deletes both.
#include "Interface/CInterface.h"
#include "KyBase/refcount_ptr.h"

#include <cstdint>

class CEditBoxFocus;
class IKyImage2;

class CEditBoxInterf : public CInterface {
public:
    // Character filters of SetFilter.
    enum LFilter : int {
        kFilterAny = 0,            // every character
        kFilterLetters = 1,        // letters (accented ones too) and white space
        kFilterText = 2,           // letters, digits, white space, punctuation; no lone accents
        kFilterDigits = 3,         // '0'-'9'
        kFilterFileName = 4,       // no control character, none of / ? * " < > | + '
        kFilterStrictFileName = 5, // as 4, nor : and backslash
        kFilterIdentifier = 6,     // a-z, A-Z, 0-9, space, apostrophe, '-', '_'
    };
    static constexpr int kDefaultMaxLength = 254;
    static constexpr int kMaxMaxLength = 4096;

    // Registers with the focus (the first edit box of the program takes it) and puts the inner text
    // box on top as its own child.
    CEditBoxInterf(CInterface* parent, const CKyRect* area);
    ~CEditBoxInterf() override;

    // The first maximum-length characters of the text (null is ""); the caret goes to 0.
    void SetString(const char* text);
    // The text, without the mark-up prefix.
    const char* GetString() const;
    // Ignored outside 1..4096; the text is cut to the new length and the caret kept within it.
    void SetMaxLength(int length);
    int GetMaxLength() const;
    // Ignored outside 0..6.
    void SetFilter(int filter);
    int GetFilter() const;
    // Whether Enter and pasted line breaks are taken.
    void SetMultiLine(bool multiLine);
    // Mark-up put before the text; the text itself is always shown without codes.
    void SetMarkup(const char* markup);
    // A box that is not editable refuses every key but Tab; taking editing away from the focused box
    // passes the focus on as Tab does.
    void SetEditable(bool editable);
    bool IsEditable() const;
    // Takes the focus when it does not have it.
    void Focus();
    bool HasFocus() const;
    // The caret's index in the text.
    int GetCaret() const;
    // Owned; drawn centred under the box (null removes it).
    void SetBackground(IKyImage2* image);

    // Whether the filter takes the character (a byte of Windows-1252).
    static bool FilterAccepts(int filter, bool multiLine, unsigned char ch);

    void Draw(IKyRenderer2* target) override;
    // Any button inside the area takes the focus; a left press moves the caret.
    bool OnMouseButton(unsigned int message, const CKyPoint& pos) override;
    // While focused: Tab (Shift+Tab) moves the focus; other keys edit when editable.
    bool OnKeyboard(unsigned int key, unsigned int repeat) override;
    bool SetArea(const CKyRect* r) override;
    // Moves the box into the focus group of its new parent.
    void SetParent(CInterface* p) override;

private:
    friend class CEditBoxFocus;
    struct Private;

    void Refresh();
    void HandleKey(unsigned int key);
    void HandleClick(const CKyPoint& pos);
    // Takes the character at `index` out, with the other half of a line break.
    void DeleteAt(int index);
    void TypeCharacter(unsigned char ch);
    void Copy() const;
    void Paste();
    void PlaceBackground();

    Private* m_d;
};

// The keyboard focus among edit boxes, one object for the process: the boxes grouped by their
// parent, the focused group and its current box, Tab order within and across groups, and the
// caret blink (shown 600 ms, hidden 600 ms, on a 200 ms timer).
class CEditBoxFocus {
public:
    static constexpr uint32_t kBlinkPeriodMs = 200;

    // The process's focus object, made on first use.
    static refcount_ptr<CEditBoxFocus> GetRef();

    CEditBoxFocus();
    ~CEditBoxFocus();
    CEditBoxFocus(const CEditBoxFocus&) = delete;
    CEditBoxFocus& operator=(const CEditBoxFocus&) = delete;

    // Into the group of the box's parent; the first group made takes the focus when none has it.
    void Add(CEditBoxInterf* box);
    void Remove(CEditBoxInterf* box);
    bool IsFocused(const CEditBoxInterf* box) const;
    void SetFocus(CEditBoxInterf* box);
    // The next (previous) box of the group; past the end (start) the next (previous) group's
    // first (last) box.
    void FocusNext(CEditBoxInterf* box);
    void FocusPrevious(CEditBoxInterf* box);
    // The focused box, null when none.
    CEditBoxInterf* GetFocused() const;

    void RestartBlink();
    bool IsCaretVisible() const;
    // One blink tick (the timer's).
    void Tick();

private:
    struct Private;
    Private* m_d;
};
