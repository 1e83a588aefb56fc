#pragma once
// The twelve kinds of control line of a dialog script, one prototype class each. Their codes and
// keywords stand in CDlgControlKinds.h.
#include "Interface/CDlgPrototype.h"

#include <cstdint>
#include <vector>

// "BUTTON": a button with one image per state (0 to 3).
class CDlgProtoButtonImage : public CDlgProtoButton {
public:
    CDlgProtoButtonImage();
    CInterface* CreateInterf(CDialogInterf* dialog, CAutoDialogProviders::IImageLoader* imageLoader,
                             CAutoDialogProviders::ILogError* errorLog,
                             CAutoDialogProviders::ITextLoader* textLoader) override;
    void Parse(const CDlgTokens& tokens) override;
    void Write(b_s& out) override;
    const char* GetImage(int32_t state) const { return m_images[state]; }

private:
    char m_images[4][48] = {};
};

// "BUTTONSD": a button drawn by the program with a caption or an arrow.
class CDlgProtoButtonSD : public CDlgProtoButton {
public:
    CDlgProtoButtonSD();
    CInterface* CreateInterf(CDialogInterf* dialog, CAutoDialogProviders::IImageLoader* imageLoader,
                             CAutoDialogProviders::ILogError* errorLog,
                             CAutoDialogProviders::ITextLoader* textLoader) override;
    void Parse(const CDlgTokens& tokens) override;
    void Write(b_s& out) override;
    const char* GetCaption() const { return m_caption; }
    bool GetArrow() const { return m_arrow; }
    int32_t GetArrowKind() const { return m_arrowKind; }

private:
    char m_caption[32] = {};
    bool m_arrow = false;
    int32_t m_arrowKind = 2;
};

// "EDIT": an edit box with its format, character filter and flags.
class CDlgProtoEdit : public CDlgPrototype {
public:
    CDlgProtoEdit();
    CInterface* CreateInterf(CDialogInterf* dialog, CAutoDialogProviders::IImageLoader* imageLoader,
                             CAutoDialogProviders::ILogError* errorLog,
                             CAutoDialogProviders::ITextLoader* textLoader) override;
    void Parse(const CDlgTokens& tokens) override;
    void Write(b_s& out) override;
    const char* GetFormat() const { return m_format; }
    int32_t GetFilter() const { return m_filter; }
    bool GetAllowEnter() const { return m_allowEnter; }
    bool GetAutoBackground() const { return m_autoBackground; }

private:
    char m_format[32] = {};
    int32_t m_filter = 0;
    bool m_allowEnter = false;
    bool m_autoBackground = false;
};

// "LBOX": a list box of cells of a fixed size, drawn by a display the screen sets.
class CDlgProtoListPicture : public CDlgProtoList {
public:
    CDlgProtoListPicture();
    CInterface* CreateInterf(CDialogInterf* dialog, CAutoDialogProviders::IImageLoader* imageLoader,
                             CAutoDialogProviders::ILogError* errorLog,
                             CAutoDialogProviders::ITextLoader* textLoader) override;
    void Parse(const CDlgTokens& tokens) override;
    void Write(b_s& out) override;
    int32_t GetElementWidth() const { return m_elementWidth; }
    int32_t GetElementHeight() const { return m_elementHeight; }

private:
    int32_t m_elementWidth = 8;
    int32_t m_elementHeight = 8;
};

// "TLBOX": a list box of text lines in columns, its line height measured from its mark-ups.
class CDlgProtoListText : public CDlgProtoList {
public:
    CDlgProtoListText();
    CInterface* CreateInterf(CDialogInterf* dialog, CAutoDialogProviders::IImageLoader* imageLoader,
                             CAutoDialogProviders::ILogError* errorLog,
                             CAutoDialogProviders::ITextLoader* textLoader) override;
    void Parse(const CDlgTokens& tokens) override;
    void Write(b_s& out) override;
    // Format 1 marks the selected line, format 0 the others.
    const char* GetFormat(int32_t i) const { return i ? m_format1 : m_format0; }
    int32_t GetColumnCount() const { return m_columnCount; }

private:
    char m_format1[40] = {};
    char m_format0[40] = {};
    int32_t m_columnCount = 1;
};

// "IMAGE": a picture.
class CDlgProtoPicture : public CDlgPrototype {
public:
    CDlgProtoPicture();
    CInterface* CreateInterf(CDialogInterf* dialog, CAutoDialogProviders::IImageLoader* imageLoader,
                             CAutoDialogProviders::ILogError* errorLog,
                             CAutoDialogProviders::ITextLoader* textLoader) override;
    void Parse(const CDlgTokens& tokens) override;
    void Write(b_s& out) override;
    const char* GetImage() const { return m_image; }

private:
    char m_image[48] = {};
};

// "RADIO": a radio group over toggles of the dialog; it has no area of its own.
class CDlgProtoRadio : public CDlgPrototype {
public:
    CDlgProtoRadio();
    CInterface* CreateInterf(CDialogInterf* dialog, CAutoDialogProviders::IImageLoader* imageLoader,
                             CAutoDialogProviders::ILogError* errorLog,
                             CAutoDialogProviders::ITextLoader* textLoader) override;
    // The base rule, then at least one toggle and each naming a toggle of the dialog.
    void Validate(const CDlgProtoDialog& dialog) override;
    void Parse(const CDlgTokens& tokens) override;
    void Write(b_s& out) override;
    const std::vector<b_s>& GetToggles() const { return m_toggles; }

private:
    std::vector<b_s> m_toggles;
};

// "SCROLL": a scroll bar with its track and thumb images and its two buttons.
class CDlgProtoScroll : public CDlgPrototype {
public:
    CDlgProtoScroll();
    CInterface* CreateInterf(CDialogInterf* dialog, CAutoDialogProviders::IImageLoader* imageLoader,
                             CAutoDialogProviders::ILogError* errorLog,
                             CAutoDialogProviders::ITextLoader* textLoader) override;
    void Validate(const CDlgProtoDialog& dialog) override;
    void Parse(const CDlgTokens& tokens) override;
    void Write(b_s& out) override;
    const char* GetBackgroundImage() const { return m_backgroundImage; }
    const char* GetIndicatorImage() const { return m_indicatorImage; }
    // Button 0 is the one of token 8, button 1 that of token 9.
    const char* GetButton(int32_t i) const { return m_buttons[i]; }

private:
    char m_indicatorImage[48] = {};
    char m_backgroundImage[48] = {};
    char m_buttons[2][48] = {};
};

// "SPIN": a spin button with its two buttons and number format.
class CDlgProtoSpin : public CDlgPrototype {
public:
    CDlgProtoSpin();
    CInterface* CreateInterf(CDialogInterf* dialog, CAutoDialogProviders::IImageLoader* imageLoader,
                             CAutoDialogProviders::ILogError* errorLog,
                             CAutoDialogProviders::ITextLoader* textLoader) override;
    void Validate(const CDlgProtoDialog& dialog) override;
    void Parse(const CDlgTokens& tokens) override;
    void Write(b_s& out) override;
    const char* GetFormat() const { return m_format; }
    // Button 0 is the one of token 6, button 1 that of token 7.
    const char* GetButton(int32_t i) const { return m_buttons[i]; }
    bool GetAutoBackground() const { return m_autoBackground; }

private:
    char m_format[32] = {};
    char m_buttons[2][48] = {};
    bool m_autoBackground = false;
};

// "TEXT": a text box with its format and text (a text identifier is replaced by its text).
class CDlgProtoText : public CDlgPrototype {
public:
    CDlgProtoText();
    CInterface* CreateInterf(CDialogInterf* dialog, CAutoDialogProviders::IImageLoader* imageLoader,
                             CAutoDialogProviders::ILogError* errorLog,
                             CAutoDialogProviders::ITextLoader* textLoader) override;
    void Parse(const CDlgTokens& tokens) override;
    void Write(b_s& out) override;
    const char* GetFormat() const { return m_format; }
    const char* GetText() const { return m_text; }

private:
    char m_format[32] = {};
    char m_text[256] = {};
};

// "TOGGLE": a toggle with images for its states 0 to 6.
class CDlgProtoToggleImage : public CDlgProtoToggle {
public:
    CDlgProtoToggleImage();
    CInterface* CreateInterf(CDialogInterf* dialog, CAutoDialogProviders::IImageLoader* imageLoader,
                             CAutoDialogProviders::ILogError* errorLog,
                             CAutoDialogProviders::ITextLoader* textLoader) override;
    void Parse(const CDlgTokens& tokens) override;
    void Write(b_s& out) override;
    // The image of a toggle state, 0 to 6.
    const char* GetImage(int32_t state) const { return m_images[state]; }

private:
    char m_images[7][48] = {};
};

// "TOGGLESD": a toggle drawn by the program with three captions.
class CDlgProtoToggleSD : public CDlgProtoToggle {
public:
    CDlgProtoToggleSD();
    CInterface* CreateInterf(CDialogInterf* dialog, CAutoDialogProviders::IImageLoader* imageLoader,
                             CAutoDialogProviders::ILogError* errorLog,
                             CAutoDialogProviders::ITextLoader* textLoader) override;
    void Parse(const CDlgTokens& tokens) override;
    void Write(b_s& out) override;
    const char* GetCaption(int32_t i) const { return m_captions[i]; }

private:
    char m_captions[3][32] = {};
};
