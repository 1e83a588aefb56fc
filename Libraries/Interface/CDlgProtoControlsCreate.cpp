/*
 * Builds the live widgets of a dialog from parsed control prototypes. Each CreateInterf makes a
 * widget, in most cases over the prototype's area moved to the dialog's corner, fills it through
 * the image and text loaders it is given, adds the tooltip and returns the raw pointer. Lists,
 * scroll bars, spin buttons and radio groups look up their partner controls by name in the dialog
 * at that moment, so the partners must be in the dialog before them. A name that is not found is
 * not reported here; the error log is left unused.
 */
#include "Interface/CDlgProtoControls.h"

#include "Interface/CButtonInterf.h"
#include "Interface/CDialogInterf.h"
#include "Interface/CEditBoxInterf.h"
#include "Interface/CImage2ButtonSelfDrawn.h"
#include "Interface/CImage2Drawn.h"
#include "Interface/CListBoxDisplayText.h"
#include "Interface/CListBoxInterf.h"
#include "Interface/CPictureInterf.h"
#include "Interface/CRadioButtonInterf.h"
#include "Interface/CScrollBarInterf.h"
#include "Interface/CSpinButtonInterf.h"
#include "Interface/CTextBoxInterf.h"
#include "Interface/CToggleButton.h"
#include "Interface/CTooltipInfo.h"
#include "Interface/IFormattedText.h"
#include "Display2/IKyImage2.h"

#include <algorithm>

namespace {

// The self-drawn face of one state: the arrow of the kind (those without an arrow of their own
// point down) or the caption.
IKyImage2* SelfDrawnFace(bool arrow, int32_t arrowKind, const b_s& caption, int32_t state,
                         const CKyRect& area) {
    // Kinds 0, 1, 3, 4 and 5 pass through as the direction and every other value becomes 2. So
    // kind 4 stays 4, while 7 and -1 both give 2.
    if (arrow) {
        const int32_t direction = (arrowKind >= 0 && arrowKind <= 5 && arrowKind != 2) ? arrowKind : 2;
        // The state goes in by the address of this function's own parameter, so that pointer is
        // good only until the function returns.
        return new CImage2ButtonSelfDrawn(direction, &state, area.Width(), area.Height());
    }
    // Reached only when no arrow is wanted; the caption is ignored in the arrow case, so callers
    // may pass an empty string there.
    return new CImage2ButtonSelfDrawn(caption.c_str(), &state, area.Width(), area.Height());
}

// The height of a line of the mark-up with a border above and below.
int32_t MarkupLineHeight(const char* markup, int32_t border) {
    refcount_ptr<IFormattedText> text = GetFormattedText();
    CKyPoint size;
    if (text) {
        // A mark-up may hold no visible text of its own, so a sample word is appended to give the
        // formatter something to measure.
        const b_s sample = b_s(markup) + "SAMPLE";
        text->Measure(size, sample.c_str());
    }
    // The border counts twice, once above and once below: a measured height of 14 with a border of
    // 2 gives 18.
    return size.y + 2 * border;
}

// Wraps a raw image in a counted reference for the list box setters. The argument is null when the
// dialog is built without an image loader.
refcount_ptr<IKyImage2> SharedImage(IKyImage2* image) {
    return refcount_ptr<IKyImage2>(image);
}

} // namespace

// Script areas are relative to the dialog. Both corners move by the same offset, so the size is
// kept: area (10, 20)-(110, 50) in a dialog whose corner is (200, 100) becomes (210, 120)-(310,
// 150). Without a dialog, or when it has no area, the offset is zero.
CKyRect CDlgPrototype::ScreenRect(CDialogInterf* dialog) const {
    const CKyRect* corner = dialog ? dialog->GetArea() : nullptr;
    const int32_t dx = corner ? corner->x1 : 0;
    const int32_t dy = corner ? corner->y1 : 0;
    return CKyRect(m_area.x1 + dx, m_area.y1 + dy, m_area.x2 + dx, m_area.y2 + dy);
}

// Asks for the image at the size of the control's whole area. List boxes call the loader directly
// instead, because their line images need the size of a cell. The result is null without a loader,
// and callers pass it on unchecked.
IKyImage2* CDlgPrototype::LoadImage(CAutoDialogProviders::IImageLoader* loader, const char* name) const {
    if (!loader) return nullptr;
    return loader->GetImage(name, CKyPoint(m_area.Width(), m_area.Height()));
}

// Gives null without a dialog, and also when the named control is not a button, since the cast
// then fails. Callers hand that null on to the widget's setter.
CButtonInterf* CDlgPrototype::FindDialogButton(CDialogInterf* dialog, const char* name) {
    if (!dialog) return nullptr;
    return dynamic_cast<CButtonInterf*>(dialog->GetControl(name));
}

// The loader gets a local copy to work on, so the prototype keeps its script text and can be used
// again. Without a loader the text comes back unchanged, and a null text counts as empty.
b_s CDlgPrototype::LoadText(CAutoDialogProviders::ITextLoader* loader, const char* text) {
    b_s out(text ? text : "");
    if (loader) loader->LoadText(out);
    return out;
}

// An empty tooltip text leaves the widget's tooltip untouched.
void CDlgPrototype::ApplyTooltip(CInterface* widget) const {
    if (widget && m_tooltip[0])
        widget->SetTooltip(refcount_ptr<CTooltipInfo>(new CTooltipInfo(m_tooltip, 6)));
}

CInterface* CDlgProtoPicture::CreateInterf(CDialogInterf* dialog,
                                           CAutoDialogProviders::IImageLoader* imageLoader,
                                           CAutoDialogProviders::ILogError*,
                                           CAutoDialogProviders::ITextLoader*) {
    const CKyRect rect = ScreenRect(dialog);
    auto* picture = new CPictureInterf(dialog, &rect);
    picture->SetImage(LoadImage(imageLoader, m_image), CKyPoint(0, 0));
    ApplyTooltip(picture);
    return picture;
}

CInterface* CDlgProtoButtonImage::CreateInterf(CDialogInterf* dialog,
                                               CAutoDialogProviders::IImageLoader* imageLoader,
                                               CAutoDialogProviders::ILogError*,
                                               CAutoDialogProviders::ITextLoader*) {
    const CKyRect rect = ScreenRect(dialog);
    auto* button = new CButtonInterf(dialog, &rect);
    // The array index is the button state itself, so the order of the images in the prototype must
    // match the states of CButtonInterf.
    for (int32_t state = 0; state < 4; ++state)
        button->SetImage(LoadImage(imageLoader, m_images[state]), state);
    for (int32_t key : m_hotKeys)
        button->AddHotKey(key);
    // Without the auto-repeat flag the interval is not touched and the widget keeps its own
    // setting.
    if (m_autoRepeat) button->SetRepeatInterval(250);
    ApplyTooltip(button);
    return button;
}

CInterface* CDlgProtoButtonSD::CreateInterf(CDialogInterf* dialog, CAutoDialogProviders::IImageLoader*,
                                            CAutoDialogProviders::ILogError*,
                                            CAutoDialogProviders::ITextLoader* textLoader) {
    const CKyRect rect = ScreenRect(dialog);
    auto* button = new CButtonInterf(dialog, &rect);
    // The caption is loaded once and shared by all four faces. An arrow button has no use for it,
    // so the text loader is not called.
    const b_s caption = m_arrow ? b_s() : LoadText(textLoader, m_caption);
    for (int32_t state = 0; state < 4; ++state)
        button->SetImage(SelfDrawnFace(m_arrow, m_arrowKind, caption, state, GetArea()), state);
    for (int32_t key : m_hotKeys)
        button->AddHotKey(key);
    if (m_autoRepeat) button->SetRepeatInterval(250);
    ApplyTooltip(button);
    return button;
}

CInterface* CDlgProtoToggleImage::CreateInterf(CDialogInterf* dialog,
                                               CAutoDialogProviders::IImageLoader* imageLoader,
                                               CAutoDialogProviders::ILogError*,
                                               CAutoDialogProviders::ITextLoader*) {
    const CKyRect rect = ScreenRect(dialog);
    auto* toggle = new CToggleButton(dialog, &rect);
    // Each number is both the array slot and the toggle state, so this order changes only when an
    // image is loaded, not which state receives it.
    for (int32_t state : {0, 1, 2, 6, 3, 4, 5})
        toggle->SetImage(LoadImage(imageLoader, m_images[state]), state);
    for (int32_t key : m_hotKeys)
        toggle->AddHotKey(key);
    ApplyTooltip(toggle);
    return toggle;
}

CInterface* CDlgProtoToggleSD::CreateInterf(CDialogInterf* dialog, CAutoDialogProviders::IImageLoader*,
                                            CAutoDialogProviders::ILogError*,
                                            CAutoDialogProviders::ITextLoader* textLoader) {
    const CKyRect rect = ScreenRect(dialog);
    auto* toggle = new CToggleButton(dialog, &rect);
    const b_s caption0 = LoadText(textLoader, m_captions[0]);
    // The test is on the script's caption, before the loader sees it. An empty second or third
    // caption falls back to the first one, already loaded, so a toggle with a single caption shows
    // it in every state.
    const b_s caption1 = m_captions[1][0] ? LoadText(textLoader, m_captions[1]) : caption0;
    const b_s caption2 = m_captions[2][0] ? LoadText(textLoader, m_captions[2]) : caption0;
    // Toggle state, its caption and the self-drawn state it is drawn in.
    const struct {
        int32_t state;
        // Points at the local strings above, so the table must not outlive this function.
        const b_s* caption;
        int32_t drawn;
    } faces[] = {{0, &caption0, 0}, {1, &caption0, 1}, {2, &caption0, 2}, {6, &caption2, 3},
                 {3, &caption1, 2}, {4, &caption1, 2}, {5, &caption1, 2}};
    // States 3, 4 and 5 share drawn state 2 with state 2 and differ from it only by caption. If
    // the second caption is empty, states 2 to 5 therefore look the same. State 6 alone uses the
    // third caption and drawn state 3.
    for (const auto& face : faces)
        toggle->SetImage(SelfDrawnFace(false, 0, *face.caption, face.drawn, GetArea()), face.state);
    for (int32_t key : m_hotKeys)
        toggle->AddHotKey(key);
    ApplyTooltip(toggle);
    return toggle;
}

CInterface* CDlgProtoText::CreateInterf(CDialogInterf* dialog, CAutoDialogProviders::IImageLoader*,
                                        CAutoDialogProviders::ILogError*,
                                        CAutoDialogProviders::ITextLoader* textLoader) {
    const CKyRect rect = ScreenRect(dialog);
    auto* text = new CTextBoxInterf(dialog, &rect);
    text->SetFormat(m_format);
    // The loaded string is a temporary that lives until the end of this statement, so its pointer
    // is valid only during the call.
    text->SetString(LoadText(textLoader, m_text).c_str());
    ApplyTooltip(text);
    return text;
}

CInterface* CDlgProtoEdit::CreateInterf(CDialogInterf* dialog, CAutoDialogProviders::IImageLoader*,
                                        CAutoDialogProviders::ILogError*,
                                        CAutoDialogProviders::ITextLoader*) {
    const CKyRect rect = ScreenRect(dialog);
    auto* edit = new CEditBoxInterf(dialog, &rect);
    edit->SetFilter(m_filter);
    edit->SetMarkup(m_format);
    edit->SetMultiLine(m_allowEnter);
    // The generated background takes the area's width and height, not its position. Its last
    // argument is false here, while list boxes and spin buttons pass true.
    if (m_autoBackground)
        edit->SetBackground(new CImage2TextBackground(GetArea().Width(), GetArea().Height(), false));
    ApplyTooltip(edit);
    return edit;
}

// Shared last stage of both list box kinds, run once the widget exists. Either border image may be
// null. Image 1 goes with the flag true, the same pairing that the text list uses for its format
// 1.
void CDlgProtoList::SetUpListBox(CListBoxInterf* list, CDialogInterf* dialog, IKyImage2* border1,
                                 IKyImage2* border0) const {
    // The slot number in the prototype is the slot number in the widget. An unknown name passes
    // null for its own slot and leaves the others in place.
    for (int32_t i = 0; i < 6; ++i)
        list->SetButton(FindDialogButton(dialog, m_buttons[i]), i);
    list->SetDefaultButton(FindDialogButton(dialog, m_doubleClickButton));
    list->SetLineBackground(true, SharedImage(border1));
    list->SetLineBackground(false, SharedImage(border0));
    if (m_autoBackground)
        list->SetBackground(new CImage2TextBackground(GetArea().Width(), GetArea().Height(), true));
    ApplyTooltip(list);
}

CInterface* CDlgProtoListPicture::CreateInterf(CDialogInterf* dialog,
                                               CAutoDialogProviders::IImageLoader* imageLoader,
                                               CAutoDialogProviders::ILogError*,
                                               CAutoDialogProviders::ITextLoader*) {
    const CKyRect rect = ScreenRect(dialog);
    const CKyPoint element(m_elementWidth, m_elementHeight);
    auto* list = new CListBoxInterf(dialog, &rect, element, CKyPoint(m_spacingX, m_spacingY),
                                    CKyPoint(m_borderSize, m_borderSize));
    // Line images are asked for at the size of one cell, not of the whole list.
    IKyImage2* border1 = imageLoader ? imageLoader->GetImage(m_borderImage1, element) : nullptr;
    IKyImage2* border0 = imageLoader ? imageLoader->GetImage(m_borderImage0, element) : nullptr;
    SetUpListBox(list, dialog, border1, border0);
    return list;
}

// The cell size must be final before the list box is constructed, because the constructor takes
// it. Hence the order: measure the mark-ups, load the line images, enlarge the cell, then create
// the widget.
CInterface* CDlgProtoListText::CreateInterf(CDialogInterf* dialog,
                                            CAutoDialogProviders::IImageLoader* imageLoader,
                                            CAutoDialogProviders::ILogError*,
                                            CAutoDialogProviders::ITextLoader*) {
    const CKyRect rect = ScreenRect(dialog);
    const int32_t height1 = MarkupLineHeight(m_format1, m_borderSize);
    const int32_t height0 = MarkupLineHeight(m_format0, m_borderSize);
    // Each column gives up one spacing, the last one included, and the division drops any
    // remainder: width 301 with 2 columns and spacing 10 gives 281 / 2 = 140. The column count
    // must not be zero. The taller of the two formats sets the height, so a line fits whether
    // selected or not.
    CKyPoint element((GetArea().Width() - m_columnCount * m_spacingX) / m_columnCount,
                     std::max(height1, height0));
    // The line backgrounds may widen and heighten the cells; both are asked at the measured size.
    IKyImage2* border1 = imageLoader ? imageLoader->GetImage(m_borderImage1, element) : nullptr;
    IKyImage2* border0 = imageLoader ? imageLoader->GetImage(m_borderImage0, element) : nullptr;
    // The cell only grows, and each direction is taken separately: a 140 by 18 cell with a 150 by
    // 16 image becomes 150 by 18. Missing images are skipped.
    for (IKyImage2* image : {border1, border0}) {
        if (!image) continue;
        CKyPoint size;
        image->GetSize(&size);
        element.x = std::max(element.x, size.x);
        element.y = std::max(element.y, size.y);
    }
    auto* list = new CListBoxInterf(dialog, &rect, element, CKyPoint(m_spacingX, m_spacingY),
                                    CKyPoint(m_borderSize, m_borderSize));
    SetUpListBox(list, dialog, border1, border0);
    // The display starts with an empty source reference; only the two mark-ups are supplied here.
    auto* display = new CListBoxDisplayText(refcount_ptr<CListBoxDisplayText::TextSource>());
    display->SetMarkup(true, m_format1);
    display->SetMarkup(false, m_format0);
    list->SetDisplay(display);
    return list;
}

// Toggles join the group in script order. A name that is missing from the dialog, or that belongs
// to another kind of control, is skipped, and without a dialog the group stays empty.
CInterface* CDlgProtoRadio::CreateInterf(CDialogInterf* dialog, CAutoDialogProviders::IImageLoader*,
                                         CAutoDialogProviders::ILogError*,
                                         CAutoDialogProviders::ITextLoader*) {
    auto* radio = new CRadioButtonInterf(dialog);
    for (const b_s& name : m_toggles) {
        if (auto* toggle = dialog ? dynamic_cast<CToggleButton*>(dialog->GetControl(name.c_str())) : nullptr)
            radio->AddButton(toggle);
    }
    ApplyTooltip(radio);
    return radio;
}

CInterface* CDlgProtoScroll::CreateInterf(CDialogInterf* dialog,
                                          CAutoDialogProviders::IImageLoader* imageLoader,
                                          CAutoDialogProviders::ILogError*,
                                          CAutoDialogProviders::ITextLoader*) {
    const CKyRect rect = ScreenRect(dialog);
    auto* scroll = new CScrollBarInterf(dialog, &rect);
    // Both images are requested at the size of the whole bar, the thumb included.
    scroll->SetThumbImage(LoadImage(imageLoader, m_indicatorImage));
    scroll->SetTrackImage(LoadImage(imageLoader, m_backgroundImage));
    // Button 0 goes with the flag true and button 1 with false. The spin button uses the same
    // pairing, though it sets them in the opposite order.
    scroll->SetButton(FindDialogButton(dialog, m_buttons[0]), true);
    scroll->SetButton(FindDialogButton(dialog, m_buttons[1]), false);
    ApplyTooltip(scroll);
    return scroll;
}

CInterface* CDlgProtoSpin::CreateInterf(CDialogInterf* dialog, CAutoDialogProviders::IImageLoader*,
                                        CAutoDialogProviders::ILogError*,
                                        CAutoDialogProviders::ITextLoader*) {
    const CKyRect rect = ScreenRect(dialog);
    auto* spin = new CSpinButtonInterf(dialog, &rect);
    spin->SetButton(FindDialogButton(dialog, m_buttons[1]), false);
    spin->SetButton(FindDialogButton(dialog, m_buttons[0]), true);
    spin->SetTextFormat(m_format);
    if (m_autoBackground)
        spin->SetBackground(new CImage2TextBackground(GetArea().Width(), GetArea().Height(), true));
    ApplyTooltip(spin);
    return spin;
}
