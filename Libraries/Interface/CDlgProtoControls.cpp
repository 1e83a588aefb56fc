/*
 * Reads and writes the script lines of each control kind. Parse takes its values from fixed token
 * positions, with the name at 1 and, except for the radio group, the area at 2 to 5; Write prints
 * the same values in the same order, so the two must change together. Bad values throw
 * CAutoDialogException. References to other controls are checked separately in Validate, which
 * needs the dialog to look them up. The kind table at the end ties each class to its code, keyword
 * and creation pass.
 */
#include "Interface/CDlgProtoControls.h"

#include "Interface/CAutoDialogFile.h"
#include "Interface/CDlgControlKinds.h"
#include "Interface/CDlgProtoDialog.h"

#include <cstdarg>
#include <cstdio>
#include <array>
#include <new>
#include <strings.h>

namespace {

// A control line as the writer prints it: at most 1023 characters.
__attribute__((format(printf, 2, 3))) void FormatDlgLine(b_s& out, const char* format, ...) {
    char line[CAutoDialogFile::kLineBufferSize];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    // Replaces what was in the string, so hot keys and radio toggles are appended after this call.
    out = line;
}

// A name field without a length message: cut to the field.
template <size_t N>
void ParseDlgName(const CDlgTokens& tokens, int32_t n, char (&out)[N]) {
    CopyDlgField(out, N, tokens.GetToken(n).c_str());
}

// The code must be that of a known kind, as the result is used without a null test; the writers
// pass their own kind.
const char* KeywordOf(int32_t code) {
    return FindDlgControlKind(code)->keyword;
}

// The toggle state whose image stands in each image token, from token 6 on.
constexpr int32_t kToggleStateOfToken[7] = {0, 1, 2, 6, 3, 4, 5};

} // namespace

// Takes two tokens. Both are tested before either is stored, so a bad pair leaves the old spacing;
// 0 is allowed.
void CDlgProtoList::ParseSpacing(const CDlgTokens& tokens, int32_t n) {
    const int32_t spacingX = TokenToInt(tokens, n);
    const int32_t spacingY = TokenToInt(tokens, n + 1);
    if (spacingX < 0 || spacingY < 0) throw CAutoDialogException("Invalid listbox spacing size");
    m_spacingX = spacingX;
    m_spacingY = spacingY;
}

// Takes seven tokens, n to n + 6: six button names and the button for a double click. Names too
// long are cut without an error.
void CDlgProtoList::ParseButtons(const CDlgTokens& tokens, int32_t n) {
    for (int32_t i = 0; i < 6; ++i)
        ParseDlgName(tokens, n + i, m_buttons[i]);
    ParseDlgName(tokens, n + 6, m_doubleClickButton);
}

// Takes three tokens. Image 1 stands before image 0 in the line, and the writers keep that order;
// the size comes last and may be 0.
void CDlgProtoList::ParseBorders(const CDlgTokens& tokens, int32_t n) {
    ParseLimited(tokens, n, m_borderImage1, sizeof(m_borderImage1), "Invalid listbox border");
    ParseLimited(tokens, n + 1, m_borderImage0, sizeof(m_borderImage0), "Invalid listbox border");
    const int32_t border = TokenToInt(tokens, n + 2);
    if (border < 0) throw CAutoDialogException("Invalid listbox border size");
    m_borderSize = border;
}

CDlgProtoButtonImage::CDlgProtoButtonImage() : CDlgProtoButton(kDlgButton) {}

// After the area come four images at 6 to 9, the tooltip at 10 and the repeat flag at 11. Hot keys
// start at 12 and stand last because their number varies.
void CDlgProtoButtonImage::Parse(const CDlgTokens& tokens) {
    ParseName(tokens, 1);
    ParseArea(tokens, 2);
    for (int32_t i = 0; i < 4; ++i)
        ParseLimited(tokens, 6 + i, m_images[i], sizeof(m_images[i]), "Invalid button image");
    ParseTooltip(tokens, 10);
    ParseFlag(tokens, 11, m_autoRepeat, "Invalid button autorepeat");
    ParseHotKeys(tokens, 12, m_hotKeys, "Invalid button hotkey");
}

void CDlgProtoButtonImage::Write(b_s& out) {
    const CKyRect& a = GetArea();
    FormatDlgLine(out, "\t%s\t%s,%d,%d,%d,%d,%s,%s,%s,%s,\"%s\",%d", KeywordOf(GetKind()), GetName(), a.x1,
                  a.y1, a.x2, a.y2, m_images[0], m_images[1], m_images[2], m_images[3], GetTooltip(),
                  m_autoRepeat ? 1 : 0);
    // Appended to the finished line, outside the fixed format.
    WriteHotKeys(out, m_hotKeys);
}

CDlgProtoButtonSD::CDlgProtoButtonSD() : CDlgProtoButton(kDlgButtonSD) {}

// One caption at 6 takes the place of the four images, so the tooltip moves up to 7. The arrow
// flag and kind at 9 and 10 push the hot keys to 11.
void CDlgProtoButtonSD::Parse(const CDlgTokens& tokens) {
    ParseName(tokens, 1);
    ParseArea(tokens, 2);
    ParseLimited(tokens, 6, m_caption, sizeof(m_caption), "Invalid button image");
    ParseTooltip(tokens, 7);
    ParseFlag(tokens, 8, m_autoRepeat, "Invalid button autorepeat");
    ParseFlag(tokens, 9, m_arrow, "Invalid button arrow");
    // Stored as read: no range is enforced here.
    m_arrowKind = TokenToInt(tokens, 10);
    ParseHotKeys(tokens, 11, m_hotKeys, "Invalid button hotkey");
}

void CDlgProtoButtonSD::Write(b_s& out) {
    const CKyRect& a = GetArea();
    FormatDlgLine(out, "\t%s\t%s,%d,%d,%d,%d,\"%s\",\"%s\",%d,%d,%d", KeywordOf(GetKind()), GetName(), a.x1,
                  a.y1, a.x2, a.y2, m_caption, GetTooltip(), m_autoRepeat ? 1 : 0, m_arrow ? 1 : 0,
                  m_arrowKind);
    WriteHotKeys(out, m_hotKeys);
}

CDlgProtoEdit::CDlgProtoEdit() : CDlgPrototype(kDlgEdit) {}

void CDlgProtoEdit::Parse(const CDlgTokens& tokens) {
    ParseName(tokens, 1);
    ParseArea(tokens, 2);
    // Tokens 0 to 10, no more and no fewer. The test comes before the edit box's own fields are
    // read.
    if (tokens.GetCount() != 11) throw CAutoDialogException("Invalid param count");
    ParseLimited(tokens, 6, m_format, sizeof(m_format), "Invalid edit format");
    int32_t filter = TokenToInt(tokens, 7);
    // Filters run from 0 to 5; anything else is refused before the field changes.
    if (filter < 0 || filter > 5) throw CAutoDialogException("Invalid edit filter");
    m_filter = filter;
    ParseTooltip(tokens, 8);
    ParseFlag(tokens, 9, m_allowEnter, "Invalid edit allowenter");
    ParseFlag(tokens, 10, m_autoBackground, "Invalid edit auto background");
}

void CDlgProtoEdit::Write(b_s& out) {
    const CKyRect& a = GetArea();
    FormatDlgLine(out, "\t%s\t%s,%d,%d,%d,%d,\"%s\",%d,\"%s\",%d,%d", KeywordOf(GetKind()), GetName(), a.x1,
                  a.y1, a.x2, a.y2, m_format, m_filter, GetTooltip(), m_allowEnter ? 1 : 0,
                  m_autoBackground ? 1 : 0);
}

CDlgProtoListPicture::CDlgProtoListPicture() : CDlgProtoList(kDlgListPicture) {}

// Element size at 6 and 7, spacing at 8 and 9, seven buttons at 10 to 16, borders at 17 to 19,
// then tooltip and background flag.
void CDlgProtoListPicture::Parse(const CDlgTokens& tokens) {
    ParseName(tokens, 1);
    ParseArea(tokens, 2);
    int32_t width = TokenToInt(tokens, 6);
    int32_t height = TokenToInt(tokens, 7);
    // Unlike the spacing, an element side of 0 is refused as well.
    if (width <= 0 || height <= 0) throw CAutoDialogException("Invalid listbox element size");
    m_elementWidth = width;
    m_elementHeight = height;
    ParseSpacing(tokens, 8);
    ParseButtons(tokens, 10);
    ParseBorders(tokens, 17);
    ParseTooltip(tokens, 20);
    ParseFlag(tokens, 21, m_autoBackground, "Invalid picture list auto background");
}

void CDlgProtoListPicture::Write(b_s& out) {
    const CKyRect& a = GetArea();
    FormatDlgLine(out, "\t%s\t%s,%d,%d,%d,%d,%d,%d,%d,%d,%s,%s,%s,%s,%s,%s,%s,%s,%s,%d,\"%s\",%d",
                  KeywordOf(GetKind()), GetName(), a.x1, a.y1, a.x2, a.y2, m_elementWidth, m_elementHeight,
                  m_spacingX, m_spacingY, m_buttons[0], m_buttons[1], m_buttons[2], m_buttons[3],
                  m_buttons[4], m_buttons[5], m_doubleClickButton, m_borderImage1, m_borderImage0,
                  m_borderSize, GetTooltip(), m_autoBackground ? 1 : 0);
}

CDlgProtoListText::CDlgProtoListText() : CDlgProtoList(kDlgListText) {}

// The single column count at 6 replaces the two element sizes, so spacing starts at 7 and buttons
// at 9. Two formats follow at 16 and 17, which puts the borders at 18 to 20.
void CDlgProtoListText::Parse(const CDlgTokens& tokens) {
    ParseName(tokens, 1);
    ParseArea(tokens, 2);
    int32_t columns = TokenToInt(tokens, 6);
    if (columns < 1) throw CAutoDialogException("Invalid listbox column count");
    m_columnCount = columns;
    ParseSpacing(tokens, 7);
    ParseButtons(tokens, 9);
    // Format 1 stands before format 0 in the line, as with the border images; Write prints them in
    // the same order.
    ParseLimited(tokens, 16, m_format1, sizeof(m_format1), "Invalid listbox format");
    ParseLimited(tokens, 17, m_format0, sizeof(m_format0), "Invalid listbox format");
    ParseBorders(tokens, 18);
    ParseTooltip(tokens, 21);
    ParseFlag(tokens, 22, m_autoBackground, "Invalid text list auto background");
}

void CDlgProtoListText::Write(b_s& out) {
    const CKyRect& a = GetArea();
    FormatDlgLine(out, "\t%s\t%s,%d,%d,%d,%d,%d,%d,%d,%s,%s,%s,%s,%s,%s,%s,\"%s\",\"%s\",%s,%s,%d,\"%s\",%d",
                  KeywordOf(GetKind()), GetName(), a.x1, a.y1, a.x2, a.y2, m_columnCount, m_spacingX,
                  m_spacingY, m_buttons[0], m_buttons[1], m_buttons[2], m_buttons[3], m_buttons[4],
                  m_buttons[5], m_doubleClickButton, m_format1, m_format0, m_borderImage1, m_borderImage0,
                  m_borderSize, GetTooltip(), m_autoBackground ? 1 : 0);
}

CDlgProtoPicture::CDlgProtoPicture() : CDlgPrototype(kDlgPicture) {}

void CDlgProtoPicture::Parse(const CDlgTokens& tokens) {
    ParseName(tokens, 1);
    ParseArea(tokens, 2);
    ParseLimited(tokens, 6, m_image, sizeof(m_image), "Invalid picture box image");
    ParseTooltip(tokens, 7);
}

void CDlgProtoPicture::Write(b_s& out) {
    const CKyRect& a = GetArea();
    FormatDlgLine(out, "\t%s\t%s,%d,%d,%d,%d,%s,\"%s\"", KeywordOf(GetKind()), GetName(), a.x1, a.y1, a.x2,
                  a.y2, m_image, GetTooltip());
}

CDlgProtoRadio::CDlgProtoRadio() : CDlgPrototype(kDlgRadio) {}

// A radio group has no area: everything after the name is a toggle name, up to the end of the line
// or the first empty token.
void CDlgProtoRadio::Parse(const CDlgTokens& tokens) {
    ParseName(tokens, 1);
    // Parsing again replaces the list instead of adding to it.
    m_toggles.clear();
    for (int32_t n = 2; n < tokens.GetCount() && !tokens.GetToken(n).empty(); ++n) {
        char name[48];
        // The name is cut to 47 characters before it is compared, so two long names that become
        // equal by the cut count as a duplicate.
        CopyDlgField(name, sizeof(name), tokens.GetToken(n).c_str());
        for (const b_s& toggle : m_toggles) {
            if (strcasecmp(toggle.c_str(), name) == 0) throw CAutoDialogException("Invalid radio toggle");
        }
        m_toggles.emplace_back(name);
    }
}

// A line with only a name passes Parse and fails here. Each listed name must belong to a toggle of
// either kind in the same dialog.
void CDlgProtoRadio::Validate(const CDlgProtoDialog& dialog) {
    CDlgPrototype::Validate(dialog);
    if (m_toggles.empty()) throw CAutoDialogException("No toggle in radio");
    for (const b_s& name : m_toggles) {
        const CDlgPrototype* control = dialog.FindControlPrototype(name.c_str());
        if (!control || (control->GetKind() != kDlgToggle && control->GetKind() != kDlgToggleSD))
            throw CAutoDialogException("Invalid radio toggle");
    }
}

void CDlgProtoRadio::Write(b_s& out) {
    FormatDlgLine(out, "\t%s\t%s", KeywordOf(GetKind()), GetName());
    // A group g with toggles a and b ends as "g,a,b". The names are appended one by one, so the
    // line buffer does not limit the list.
    for (const b_s& toggle : m_toggles) {
        out += ',';
        out += toggle;
    }
}

CDlgProtoScroll::CDlgProtoScroll() : CDlgPrototype(kDlgScroll) {}

void CDlgProtoScroll::Parse(const CDlgTokens& tokens) {
    ParseName(tokens, 1);
    ParseArea(tokens, 2);
    // The two images and two buttons are cut to their fields if too long, with no error, unlike
    // texts read by ParseLimited.
    ParseDlgName(tokens, 6, m_backgroundImage);
    ParseDlgName(tokens, 7, m_indicatorImage);
    ParseDlgName(tokens, 8, m_buttons[0]);
    ParseDlgName(tokens, 9, m_buttons[1]);
    ParseTooltip(tokens, 10);
}

void CDlgProtoScroll::Validate(const CDlgProtoDialog& dialog) {
    CDlgPrototype::Validate(dialog);
    // Both buttons are checked, as in the spin control, and a bad one is reported with this
    // message.
    for (const auto& button : m_buttons)
        ValidateButtonRef(dialog, button, "Invalid scrollbar buttons");
}

void CDlgProtoScroll::Write(b_s& out) {
    const CKyRect& a = GetArea();
    FormatDlgLine(out, "\t%s\t%s,%d,%d,%d,%d,%s,%s,%s,%s,\"%s\"", KeywordOf(GetKind()), GetName(), a.x1, a.y1,
                  a.x2, a.y2, m_backgroundImage, m_indicatorImage, m_buttons[0], m_buttons[1], GetTooltip());
}

CDlgProtoSpin::CDlgProtoSpin() : CDlgPrototype(kDlgSpin) {}

// Two buttons at 6 and 7, the format at 8, the tooltip at 9 and the background flag at 10.
void CDlgProtoSpin::Parse(const CDlgTokens& tokens) {
    ParseName(tokens, 1);
    ParseArea(tokens, 2);
    ParseDlgName(tokens, 6, m_buttons[0]);
    ParseDlgName(tokens, 7, m_buttons[1]);
    ParseLimited(tokens, 8, m_format, sizeof(m_format), "Invalid spin format");
    ParseTooltip(tokens, 9);
    ParseFlag(tokens, 10, m_autoBackground, "Invalid spin auto background");
}

void CDlgProtoSpin::Validate(const CDlgProtoDialog& dialog) {
    CDlgPrototype::Validate(dialog);
    for (const auto& button : m_buttons)
        ValidateButtonRef(dialog, button, "Invalid spin buttons");
}

void CDlgProtoSpin::Write(b_s& out) {
    const CKyRect& a = GetArea();
    FormatDlgLine(out, "\t%s\t%s,%d,%d,%d,%d,%s,%s,\"%s\",\"%s\",%d", KeywordOf(GetKind()), GetName(), a.x1,
                  a.y1, a.x2, a.y2, m_buttons[0], m_buttons[1], m_format, GetTooltip(),
                  m_autoBackground ? 1 : 0);
}

CDlgProtoText::CDlgProtoText() : CDlgPrototype(kDlgText) {}

// The format at 6 and the text at 7 are limited separately, each by the size of its own field.
void CDlgProtoText::Parse(const CDlgTokens& tokens) {
    ParseName(tokens, 1);
    ParseArea(tokens, 2);
    ParseLimited(tokens, 6, m_format, sizeof(m_format), "Invalid textbox format");
    ParseLimited(tokens, 7, m_text, sizeof(m_text), "Invalid textbox text");
    ParseTooltip(tokens, 8);
}

void CDlgProtoText::Write(b_s& out) {
    const CKyRect& a = GetArea();
    // The format is printed bare, while text and tooltip are put in quotes.
    FormatDlgLine(out, "\t%s\t%s,%d,%d,%d,%d,%s,\"%s\",\"%s\"", KeywordOf(GetKind()), GetName(), a.x1, a.y1,
                  a.x2, a.y2, m_format, m_text, GetTooltip());
}

CDlgProtoToggleImage::CDlgProtoToggleImage() : CDlgProtoToggle(kDlgToggle) {}

void CDlgProtoToggleImage::Parse(const CDlgTokens& tokens) {
    ParseName(tokens, 1);
    ParseArea(tokens, 2);
    // The images do not stand in the order of their states: token 9 fills state 6, and tokens 10
    // to 12 fill states 3 to 5.
    for (int32_t i = 0; i < 7; ++i)
        ParseDlgName(tokens, 6 + i, m_images[kToggleStateOfToken[i]]);
    ParseTooltip(tokens, 13);
    ParseHotKeys(tokens, 14, m_hotKeys, "Invalid toggle hotkey");
}

void CDlgProtoToggleImage::Write(b_s& out) {
    const CKyRect& a = GetArea();
    // State 6 is printed between 2 and 3, the same order Parse expects; printing by index would
    // swap images on the next read.
    FormatDlgLine(out, "\t%s\t%s,%d,%d,%d,%d,%s,%s,%s,%s,%s,%s,%s,\"%s\"", KeywordOf(GetKind()), GetName(),
                  a.x1, a.y1, a.x2, a.y2, m_images[0], m_images[1], m_images[2], m_images[6], m_images[3],
                  m_images[4], m_images[5], GetTooltip());
    WriteHotKeys(out, m_hotKeys);
}

CDlgProtoToggleSD::CDlgProtoToggleSD() : CDlgProtoToggle(kDlgToggleSD) {}

// Three captions at 6 to 8 stand where the other toggle has seven images, so the tooltip is at 9
// and hot keys begin at 10.
void CDlgProtoToggleSD::Parse(const CDlgTokens& tokens) {
    ParseName(tokens, 1);
    ParseArea(tokens, 2);
    for (int32_t i = 0; i < 3; ++i)
        ParseLimited(tokens, 6 + i, m_captions[i], sizeof(m_captions[i]), "Invalid toggle caption");
    ParseTooltip(tokens, 9);
    ParseHotKeys(tokens, 10, m_hotKeys, "Invalid toggle hotkey");
}

void CDlgProtoToggleSD::Write(b_s& out) {
    const CKyRect& a = GetArea();
    FormatDlgLine(out, "\t%s\t%s,%d,%d,%d,%d,\"%s\",\"%s\",\"%s\",\"%s\"", KeywordOf(GetKind()), GetName(),
                  a.x1, a.y1, a.x2, a.y2, m_captions[0], m_captions[1], m_captions[2], GetTooltip());
    WriteHotKeys(out, m_hotKeys);
}

namespace {

// A constructor has no address to store in a table, so each kind gets this small function instead.
template <class T>
CDlgPrototype* CreateDlgKind(void* memory) {
    return new (memory) T();
}

// Size and factory come from the same T, so the memory reserved for a kind cannot differ from what
// is built in it.
template <class T>
constexpr SDlgControlKind DlgKindRow(int32_t code, const char* keyword, int32_t pass) {
    return SDlgControlKind{code, keyword, sizeof(T), &CreateDlgKind<T>, pass};
}

// A new kind goes at the index equal to its code, with the next free pass; the count constant must
// grow with it.
const std::array<SDlgControlKind, kDlgControlKindCount> kDlgKindRows = {{
    DlgKindRow<CDlgProtoButtonImage>(kDlgButton, "BUTTON", 1),
    DlgKindRow<CDlgProtoButtonSD>(kDlgButtonSD, "BUTTONSD", 2),
    DlgKindRow<CDlgProtoEdit>(kDlgEdit, "EDIT", 6),
    DlgKindRow<CDlgProtoListPicture>(kDlgListPicture, "LBOX", 7),
    DlgKindRow<CDlgProtoListText>(kDlgListText, "TLBOX", 8),
    DlgKindRow<CDlgProtoPicture>(kDlgPicture, "IMAGE", 0),
    DlgKindRow<CDlgProtoRadio>(kDlgRadio, "RADIO", 9),
    DlgKindRow<CDlgProtoScroll>(kDlgScroll, "SCROLL", 10),
    DlgKindRow<CDlgProtoSpin>(kDlgSpin, "SPIN", 11),
    DlgKindRow<CDlgProtoText>(kDlgText, "TEXT", 5),
    DlgKindRow<CDlgProtoToggleImage>(kDlgToggle, "TOGGLE", 3),
    DlgKindRow<CDlgProtoToggleSD>(kDlgToggleSD, "TOGGLESD", 4),
}};

std::array<int32_t, kDlgControlKindCount> MakeDlgCreationOrder() {
    std::array<int32_t, kDlgControlKindCount> order{};
    // Each kind's code is stored at its pass: SCROLL, code 7 with pass 10, lands in order[10].
    for (const SDlgControlKind& kind : kDlgKindRows)
        order[static_cast<size_t>(kind.pass)] = kind.code;
    return order;
}

} // namespace

const std::array<SDlgControlKind, kDlgControlKindCount>& DlgControlKinds() {
    return kDlgKindRows;
}

const SDlgControlKind* FindDlgControlKind(int32_t code) {
    // Tested while still signed: a negative code turned into size_t would become a huge index.
    if (code < 0 || code >= kDlgControlKindCount) return nullptr;
    return &kDlgKindRows[static_cast<size_t>(code)];
}

const SDlgControlKind* FindDlgControlKind(const char* keyword) {
    if (!keyword) return nullptr;
    for (const SDlgControlKind& kind : kDlgKindRows) {
        // Case is ignored, so "lbox" in a script finds the LBOX row.
        if (strcasecmp(kind.keyword, keyword) == 0) return &kind;
    }
    return nullptr;
}

const std::array<int32_t, kDlgControlKindCount>& DlgCreationOrder() {
    // Computed at the first call and kept, so the returned reference stays valid for later
    // callers.
    static const std::array<int32_t, kDlgControlKindCount> order = MakeDlgCreationOrder();
    return order;
}
