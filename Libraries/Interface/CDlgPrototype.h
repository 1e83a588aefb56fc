#pragma once
// The prototype of one control line of a dialog script: reads its fields from the line's tokens,
// checks them against the whole dialog once the block is read, writes the line back, and makes
// the live widget each time a dialog is built. The kinds are listed in CDlgControlKinds.h.
#include "Interface/CAutoDialogProviders.h"
#include "KyBase/KyGeometry.h"
#include "KyBase/b_s.h"

#include <cstdint>
#include <vector>

class CButtonInterf;
class CDialogInterf;
class CDlgProtoDialog;
class CDlgTokens;
class CListBoxInterf;
class CInterface;
class IKyImage2;

class CDlgPrototype {
public:
    explicit CDlgPrototype(int32_t kind);
    virtual ~CDlgPrototype();
    CDlgPrototype(const CDlgPrototype&) = delete;
    CDlgPrototype& operator=(const CDlgPrototype&) = delete;

    // The new widget, a child of the dialog, or null (the base makes none).
    virtual CInterface* CreateInterf(CDialogInterf* dialog, CAutoDialogProviders::IImageLoader* imageLoader,
                                     CAutoDialogProviders::ILogError* errorLog,
                                     CAutoDialogProviders::ITextLoader* textLoader);
    // Throws CAutoDialogException when the control does not fit its dialog.
    virtual void Validate(const CDlgProtoDialog& dialog);
    // Reads the fields of the line; throws CAutoDialogException naming the first bad field.
    virtual void Parse(const CDlgTokens& tokens) = 0;
    // Sets `out` to the control's line.
    virtual void Write(b_s& out) = 0;

    int32_t GetKind() const { return m_kind; }
    const CKyRect& GetArea() const { return m_area; }
    const char* GetName() const { return m_name; }
    const char* GetTooltip() const { return m_tooltip; }
    // False unless 0 <= x1 < x2 and 0 <= y1 < y2.
    bool SetArea(const CKyRect& area);
    // Kept to 47 characters; false for null.
    bool SetTooltip(const char* text);

    // Name (token n), area (tokens n to n+3) and tooltip (token n) of a line.
    void ParseName(const CDlgTokens& tokens, int32_t n);
    void ParseArea(const CDlgTokens& tokens, int32_t n);
    void ParseTooltip(const CDlgTokens& tokens, int32_t n);
    // Clears `keys`, then keeps the non-zero codes in order; false (and `keys` left empty) when one
    // code is not a valid hot key.
    static bool SetHotKeys(std::vector<int32_t>& keys, const std::vector<int32_t>& codes);

protected:
    // Every token from `first` on as a hot key (atoi); throws `message` when the list is refused.
    static void ParseHotKeys(const CDlgTokens& tokens, int32_t first, std::vector<int32_t>& keys,
                             const char* message);
    // Appends ",%d" per hot key.
    static void WriteHotKeys(b_s& out, const std::vector<int32_t>& keys);
    // A non-empty name must name a control of code 0 or 1 in the dialog, else `message` is thrown.
    static void ValidateButtonRef(const CDlgProtoDialog& dialog, const char* name, const char* message);
    // A field with a length limit: longer than size - 1 throws `message`.
    static void ParseLimited(const CDlgTokens& tokens, int32_t n, char* out, size_t size,
                             const char* message);
    static void ParseFlag(const CDlgTokens& tokens, int32_t n, bool& out, const char* message);

    // The helpers of CreateInterf: the area moved by the dialog's corner, an image at the
    // control's size (null for none), a button of the dialog by name, a text after the text loader
    // and the tooltip set on the widget.
    CKyRect ScreenRect(CDialogInterf* dialog) const;
    IKyImage2* LoadImage(CAutoDialogProviders::IImageLoader* loader, const char* name) const;
    static CButtonInterf* FindDialogButton(CDialogInterf* dialog, const char* name);
    static b_s LoadText(CAutoDialogProviders::ITextLoader* loader, const char* text);
    void ApplyTooltip(CInterface* widget) const;

private:
    int32_t m_kind;
    CKyRect m_area{0, 0, 0, 0};
    char m_name[48] = {};
    char m_tooltip[48] = {};
};

// The two list kinds: buttons 0 to 5 (row up, row down, left, right, page up, page down), the
// double-click button, the line backgrounds, inset, gap and auto background.
class CDlgProtoList : public CDlgPrototype {
public:
    using CDlgPrototype::CDlgPrototype;
    // The base rule, then each button must name a button of the dialog.
    void Validate(const CDlgProtoDialog& dialog) override;

    const char* GetButton(int32_t i) const { return m_buttons[i]; }
    const char* GetDoubleClickButton() const { return m_doubleClickButton; }
    const char* GetBorderImage(int32_t i) const { return i ? m_borderImage1 : m_borderImage0; }
    int32_t GetBorderSize() const { return m_borderSize; }
    int32_t GetSpacingX() const { return m_spacingX; }
    int32_t GetSpacingY() const { return m_spacingY; }
    bool GetAutoBackground() const { return m_autoBackground; }

protected:
    // Buttons, default button, line backgrounds (taken over), background and tooltip of a new list.
    void SetUpListBox(CListBoxInterf* list, CDialogInterf* dialog, IKyImage2* border1,
                      IKyImage2* border0) const;
    // The fields both list kinds read in this order: spacing x and y at n and n + 1; the six buttons
    // from n and the double-click button after them; the two line backgrounds from n and the border
    // size after them.
    void ParseSpacing(const CDlgTokens& tokens, int32_t n);
    void ParseButtons(const CDlgTokens& tokens, int32_t n);
    void ParseBorders(const CDlgTokens& tokens, int32_t n);

    char m_buttons[6][48] = {};
    char m_doubleClickButton[48] = {};
    char m_borderImage1[48] = {};
    char m_borderImage0[48] = {};
    int32_t m_borderSize = 0;
    int32_t m_spacingX = 0;
    int32_t m_spacingY = 0;
    bool m_autoBackground = false;
};

class CDlgProtoToggle : public CDlgPrototype {
public:
    using CDlgPrototype::CDlgPrototype;
    const std::vector<int32_t>& GetHotKeys() const { return m_hotKeys; }

protected:
    std::vector<int32_t> m_hotKeys;
};

class CDlgProtoButton : public CDlgPrototype {
public:
    using CDlgPrototype::CDlgPrototype;
    const std::vector<int32_t>& GetHotKeys() const { return m_hotKeys; }
    bool GetAutoRepeat() const { return m_autoRepeat; }

protected:
    std::vector<int32_t> m_hotKeys;
    bool m_autoRepeat = false;
};
