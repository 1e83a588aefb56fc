/*
 * Edits a text at a caret and decides which of the boxes gets the keys. Keys, clicks and pastes
 * change the raw text and the caret; Refresh then builds the shown string from markup and text,
 * hands it to a child text box and works out where to draw the caret. The text engine answers with
 * pointers into that shown string, which are turned back into text offsets. One shared focus
 * object files the boxes in groups by parent and times the blink, so a box must be refiled when
 * its parent changes and removed before it dies.
 */
#include "Interface/CEditBoxInterf.h"

#include "Display2/IKyImage2.h"
#include "Interface/CImage2Drawn.h"
#include "Interface/CTextBoxInterf.h"
#include "Interface/IFormatString.h"
#include "Interface/IFormattedText.h"
#include "KyBase/CBFunctorDispatch.h"
#include "KyBase/b_s.h"
#include "KyKernel/CUIManager.h"
#include "PlatformWindow/KyClipboard.h"
#include "PlatformWindow/KyInputState.h"
#include "PlatformWindow/KyVirtualKeys.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The caret image is made once at this size; Draw shows a strip of it 2 wide and as tall as the
// line, up to 64.
constexpr int kEditCaretImageWidth = 8;
constexpr int kEditCaretImageHeight = 64;
constexpr int kEditCaretWidth = 2;

// Character classes of the C locale, where no byte above 127 is a letter, digit, space or mark.
bool EditIsLetter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool EditIsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
bool EditIsSpace(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool EditIsPunct(unsigned char c) {
    return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126);
}
bool EditIsControl(unsigned char c) {
    return c < 32 || c == 127;
}
bool EditIsOneOf(unsigned char c, const char* set) {
    // strchr also finds the terminator of the set, so without the test for 0 a null character
    // would count as a member.
    return c != 0 && std::strchr(set, static_cast<char>(c)) != nullptr;
}
// The accented letters the letter and text filters take (Windows-1252).
bool EditIsAccented(unsigned char c) {
    static const char kAccented[] = "\xE0\xE1\xE2\xE3\xE4\xE7\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF\xF2\xF3\xF4\xF5"
                                    "\xF6\xF9\xFA\xFB\xFC\xC0\xC1\xC4\xC5\xC7\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF"
                                    "\xD2\xD3\xD4\xD6\xD9\xDA\xDB\xDC";
    return EditIsOneOf(c, kAccented);
}

bool EditKeyDown(int vk) {
    return ky::GetKeyState(vk) < 0;
}

} // namespace

struct CEditBoxInterf::Private {
    refcount_ptr<CEditBoxFocus> focus;
    // The focus group the box is filed under: its parent's creation serial, 0 for no parent.
    uint64_t groupKey = 0;
    int textBoxIndex = -1;
    bool editable = true;

    int filter = kFilterAny;
    int maxLength = kDefaultMaxLength;
    // The markup is kept apart from the text, so neither the caret nor the maximum length counts
    // it.
    b_s prefix;
    std::string text;
    // A byte offset into the text from 0 (before the first character) to Length() (after the
    // last).
    int caret = 0;
    bool multiLine = false;
    // The prefix and the text as shown; the text engine's answers point into it.
    b_s display;

    std::unique_ptr<CImage2Fill> caretImage;
    CKyPoint caretPos;
    int caretHeight = 0;
    std::unique_ptr<IKyImage2> background;
    CKyPoint backgroundPos{-1, -1};

    int Length() const { return static_cast<int>(text.size()); }
    void ClampCaret() { caret = std::clamp(caret, 0, Length()); }
};

CEditBoxInterf::CEditBoxInterf(CInterface* parent, const CKyRect* area)
    : CInterface(parent, area), m_d(new Private) {
    m_d->focus = CEditBoxFocus::GetRef();
    m_d->focus->Add(this);
    m_d->caretImage = std::make_unique<CImage2Fill>(kEditCaretImageWidth, kEditCaretImageHeight);
    if (refcount_ptr<IFormattedText> engine = GetFormattedText())
        engine->GetFormatString()->AddLiteral(m_d->prefix, "");
    // The text box is made under the edit box itself, so that it is adopted even without a parent.
    AddChildAt(&m_d->textBoxIndex, new CTextBoxInterf(this, GetArea()));
    // Comes last because Refresh fills the text box and colours the caret image, which must both
    // exist by then.
    Refresh();
}

CEditBoxInterf::~CEditBoxInterf() {
    // Must come before m_d is deleted: Remove reads the group key through it, and the shared focus
    // object would otherwise keep a pointer to a dead box.
    m_d->focus->Remove(this);
    delete m_d;
    m_d = nullptr;
}

// Null counts as empty. The filter is not applied here, but the length is: with a maximum of 10, a
// text of 12 characters keeps its first 10.
void CEditBoxInterf::SetString(const char* text) {
    m_d->text.assign(text ? text : "");
    if (m_d->Length() > m_d->maxLength) m_d->text.resize(static_cast<size_t>(m_d->maxLength));
    m_d->caret = 0;
    Refresh();
}

const char* CEditBoxInterf::GetString() const {
    return m_d->text.c_str();
}

void CEditBoxInterf::SetMaxLength(int length) {
    // A length out of range is ignored and the old limit stays.
    if (length < 1 || length > kMaxMaxLength) return;
    m_d->maxLength = length;
    if (m_d->Length() > length) m_d->text.resize(static_cast<size_t>(length));
    // Cutting the text can leave the caret beyond its end: with the caret at 8 and a new limit of
    // 5, it moves to 5.
    m_d->ClampCaret();
    Refresh();
}

int CEditBoxInterf::GetMaxLength() const {
    return m_d->maxLength;
}

void CEditBoxInterf::SetFilter(int filter) {
    if (filter < kFilterAny || filter > kFilterIdentifier) return;
    // The new filter applies to later typing and pasting; text already in the box stays as it is.
    m_d->filter = filter;
}

int CEditBoxInterf::GetFilter() const {
    return m_d->filter;
}

void CEditBoxInterf::SetMultiLine(bool multiLine) {
    m_d->multiLine = multiLine;
}

void CEditBoxInterf::SetMarkup(const char* markup) {
    // The old markup goes first, so without a text engine the box ends up with none.
    m_d->prefix.clear();
    if (refcount_ptr<IFormattedText> engine = GetFormattedText())
        engine->GetFormatString()->AddLiteral(m_d->prefix, markup ? markup : "");
    Refresh();
}

void CEditBoxInterf::SetEditable(bool editable) {
    m_d->editable = editable;
    // A box that takes no keys passes the focus on as Tab would; one without the focus keeps out of
    // the way (moving the focus then would take it from another group).
    if (!editable && HasFocus()) m_d->focus->FocusNext(this);
    m_d->focus->RestartBlink();
}

bool CEditBoxInterf::IsEditable() const {
    return m_d->editable;
}

void CEditBoxInterf::Focus() {
    if (!HasFocus()) m_d->focus->SetFocus(this);
}

bool CEditBoxInterf::HasFocus() const {
    return m_d->focus->IsFocused(this);
}

int CEditBoxInterf::GetCaret() const {
    return m_d->caret;
}

void CEditBoxInterf::SetBackground(IKyImage2* image) {
    // The box takes ownership: the image it held before is deleted, and null just removes it.
    m_d->background.reset(image);
    PlaceBackground();
}

void CEditBoxInterf::PlaceBackground() {
    if (!m_d->background) {
        m_d->backgroundPos = CKyPoint(-1, -1);
        return;
    }
    CKyPoint size;
    m_d->background->GetSize(&size);
    const CKyRect& area = *GetArea();
    // Centres the image. In an area starting at x = 20 with width 100, an image 60 wide goes to 20
    // + 40 / 2 = 40; one 140 wide goes to 0 and sticks out equally on both sides.
    m_d->backgroundPos =
        CKyPoint(area.x1 + (area.Width() - size.x) / 2, area.y1 + (area.Height() - size.y) / 2);
}

// A line break needs multi-line mode and also a filter that takes it. The letter and text filters
// do so as white space and the open filter takes it too, but the digit, file name and identifier
// filters refuse it even in multi-line mode.
bool CEditBoxInterf::FilterAccepts(int filter, bool multiLine, unsigned char ch) {
    if (ch == 0 || ch == 27) return false;
    if ((ch == '\n' || ch == '\r') && !multiLine) return false;
    switch (filter) {
    case kFilterAny:
        return true;
    case kFilterLetters:
        return EditIsLetter(ch) || EditIsSpace(ch) || EditIsAccented(ch);
    case kFilterText:
        // Tested first because the first three of these marks would otherwise pass as punctuation.
        if (EditIsOneOf(ch, "`^~\xA8\xB8")) return false;
        return EditIsLetter(ch) || EditIsDigit(ch) || EditIsSpace(ch) || EditIsPunct(ch) ||
               EditIsAccented(ch);
    case kFilterDigits:
        return EditIsDigit(ch);
    case kFilterFileName:
        return !EditIsControl(ch) && !EditIsOneOf(ch, "/?*\"<>|+'");
    case kFilterStrictFileName:
        // Refuses the colon and the backslash as well, so pasting C:\a here keeps only Ca.
        return !EditIsControl(ch) && !EditIsOneOf(ch, "/?*\"<>|+':\\");
    case kFilterIdentifier:
        return EditIsLetter(ch) || EditIsDigit(ch) || EditIsOneOf(ch, " '-_");
    default:
        return false;
    }
}

// Needed after every change to the text, caret, markup or area, since the shown string and the
// caret's place are derived from them and the click and arrow key code reads the shown string as
// it was left here.
void CEditBoxInterf::Refresh() {
    m_d->ClampCaret();
    refcount_ptr<IFormattedText> engine = GetFormattedText();
    m_d->display.clear();
    if (engine)
        engine->GetFormatString()->Concat(m_d->display, m_d->prefix.c_str(), m_d->text.c_str());
    else
        m_d->display = m_d->text.c_str();
    if (auto* box = static_cast<CTextBoxInterf*>(GetChild(&m_d->textBoxIndex)))
        box->SetString(m_d->display.c_str());

    const CKyRect& area = *GetArea();
    // The corner is the caret's place when there is no engine or it gives no position. An answer
    // of (40, 30) with a height of 12 puts the caret's top at (40, 18).
    m_d->caretPos = CKyPoint(area.x1, area.y1);
    m_d->caretHeight = 0;
    if (!engine) return;
    const char* shown = m_d->display.c_str();
    // Turns the caret into a pointer into the shown string: with 3 bytes of leading markup and the
    // caret at 2, it points to byte 5.
    const char* at = engine->SkipMarkup(shown) + m_d->caret;
    m_d->caretHeight = engine->GetHeightAt(shown, at);
    CKyPoint pos;
    engine->GetCaretPos(pos, shown, at, area);
    // The engine answers the bottom of the line; nothing laid out answers the origin.
    if (pos.x > 0 && pos.y > 0) m_d->caretPos = CKyPoint(pos.x, pos.y - m_d->caretHeight);
    std::vector<uint32_t> colours;
    engine->CollectColours(shown, colours);
    m_d->caretImage->SetColor(colours.empty() ? 0u : colours.back());
}

void CEditBoxInterf::Draw(IKyRenderer2* target) {
    // The background goes first, then the children with the text, then the caret, so that each is
    // drawn over the one before.
    if (m_d->background) m_d->background->Draw(target, &m_d->backgroundPos, nullptr, nullptr, nullptr);
    CInterface::Draw(target);
    if (IsActive() && HasFocus() && m_d->focus->IsCaretVisible()) {
        const CKyPoint size(kEditCaretWidth, std::min(kEditCaretImageHeight, m_d->caretHeight));
        m_d->caretImage->Draw(target, &m_d->caretPos, nullptr, &size, GetArea());
    }
}

bool CEditBoxInterf::OnMouseButton(unsigned int message, const CKyPoint& pos) {
    if (CInterface::OnMouseButton(message, pos)) return true;
    if (!GetArea()->Contains(pos)) return false;
    Focus();
    // Any button message inside the area takes the focus, but only this one moves the caret.
    if (message == 513) HandleClick(pos);
    m_d->focus->RestartBlink();
    Refresh();
    return true;
}

bool CEditBoxInterf::OnKeyboard(unsigned int key, unsigned int repeat) {
    if (CInterface::OnKeyboard(key, repeat)) return true;
    if (!HasFocus()) return false;
    // Handled before the editable test, so that a read-only box can still pass the focus on.
    if (key == ky::VK_TAB) {
        if (EditKeyDown(ky::VK_SHIFT))
            m_d->focus->FocusPrevious(this);
        else
            m_d->focus->FocusNext(this);
        return true;
    }
    // A read-only box leaves the other keys, copying included, unhandled.
    if (!m_d->editable) return false;
    HandleKey(key);
    m_d->focus->RestartBlink();
    Refresh();
    // The key counts as used even if it changed nothing, so a character refused by the filter is
    // not offered elsewhere.
    return true;
}

bool CEditBoxInterf::SetArea(const CKyRect* r) {
    if (!CInterface::SetArea(r)) return false;
    // The text box lays the text out in the same area.
    if (CInterface* box = GetChild(&m_d->textBoxIndex)) box->SetArea(r);
    Refresh();
    PlaceBackground();
    return true;
}

void CEditBoxInterf::SetParent(CInterface* p) {
    const CInterface* old = GetParent();
    CInterface::SetParent(p);
    // Adopted by the parent it was made under, the box keeps its place and the focus.
    if (GetParent() == old) return;
    // The order matters: Remove finds the old group by the stored key, which Add overwrites. The
    // other way round, the old group would keep a stale entry.
    m_d->focus->Remove(this); // from the group it was filed under
    m_d->focus->Add(this);
}

void CEditBoxInterf::HandleKey(unsigned int key) {
    const unsigned char ch = ky::KeyCharacter(static_cast<int>(key));
    refcount_ptr<IFormattedText> engine = GetFormattedText();
    switch (key) {
    case ky::VK_END:
        m_d->caret = m_d->Length();
        return;
    case ky::VK_HOME:
        m_d->caret = 0;
        return;
    case ky::VK_LEFT:
        if (m_d->caret > 0) --m_d->caret;
        return;
    case ky::VK_RIGHT:
        if (m_d->caret < m_d->Length()) ++m_d->caret;
        return;
    case ky::VK_UP:
    case ky::VK_DOWN: {
        if (!engine) return;
        const char* shown = m_d->display.c_str();
        const char* at = engine->SkipMarkup(shown) + m_d->caret;
        const char* to = key == ky::VK_UP ? engine->GetCharAbove(shown, at, *GetArea())
                                          : engine->GetCharBelow(shown, at, *GetArea());
        if (!to) return;
        // Both pointers lie in the same string, so their distance is also the distance in the
        // text: with the caret at 12 and an answer 7 bytes earlier, it moves to 5. An answer
        // inside the markup would be negative and becomes 0.
        const int moved = m_d->caret + static_cast<int>(to - at);
        m_d->caret = key == ky::VK_UP ? std::max(0, moved) : std::min(m_d->Length(), moved);
        m_d->ClampCaret();
        return;
    }
    case ky::VK_BACK:
        if (m_d->caret > 0) {
            // Steps back first, so that DeleteAt gets the index of the character to remove; for a
            // line break it moves the caret back once more.
            --m_d->caret;
            DeleteAt(m_d->caret);
        }
        return;
    case ky::VK_DELETE:
        if (m_d->caret < m_d->Length()) DeleteAt(m_d->caret);
        return;
    default:
        break;
    }
    const bool ctrl = EditKeyDown(ky::VK_CONTROL);
    const bool shift = EditKeyDown(ky::VK_SHIFT);
    // Tested before pasting, so Ctrl+Shift+Insert copies.
    if (ctrl && (key == 'C' || key == ky::VK_INSERT)) {
        Copy();
        return;
    }
    if ((ctrl && key == 'V') || (shift && !ctrl && key == ky::VK_INSERT)) {
        Paste();
        return;
    }
    // Other keys end up here; one without a character gives 0 only if KeyCharacter says so, and
    // FilterAccepts refuses 0.
    TypeCharacter(ch);
}

// A typed line break is stored as a space and '\n', and both go together. In "a \nb", index 1
// drops the space here and the '\n' in the last line; index 2 drops both in the second branch and
// sets the caret to 1. Either way "ab" is left.
void CEditBoxInterf::DeleteAt(int index) {
    std::string& t = m_d->text;
    const auto i = static_cast<size_t>(index);
    if (t.size() >= 2) {
        if (i + 1 < t.size() && t[i] == ' ' && t[i + 1] == '\n') {
            t.erase(i, 1);
        } else if (i >= 1 && i < t.size() && t[i - 1] == ' ' && t[i] == '\n') {
            m_d->caret = index - 1;
            t.erase(i - 1, 1);
            t.erase(i - 1, 1);
            return;
        }
    }
    if (i < t.size()) t.erase(i, 1);
}

void CEditBoxInterf::TypeCharacter(unsigned char ch) {
    if (!FilterAccepts(m_d->filter, m_d->multiLine, ch)) return;
    if (ch == '\r') ch = '\n';
    // A line break is two characters and goes in only whole.
    const int needed = ch == '\n' ? 2 : 1;
    // With a maximum of 10 and 9 characters present, a letter still fits but Enter is refused.
    if (m_d->Length() + needed > m_d->maxLength) return;
    // Enter in "ab" with the caret at 1 gives "a \nb" and leaves the caret at 3, after the break.
    if (ch == '\n') m_d->text.insert(static_cast<size_t>(m_d->caret++), 1, ' ');
    m_d->text.insert(static_cast<size_t>(m_d->caret++), 1, static_cast<char>(ch));
}

void CEditBoxInterf::Copy() const {
    // There is no selection, so the whole text is copied, without the markup.
    ky::CopyText(m_d->text);
}

void CEditBoxInterf::Paste() {
    std::string pasted;
    if (!ky::PasteText(pasted)) return;
    // Pasted characters pass the filter as typed ones; a line break stays where Enter would type one.
    const bool breaks = FilterAccepts(m_d->filter, m_d->multiLine, '\r');
    std::string kept;
    kept.reserve(pasted.size());
    for (const char c : pasted) {
        const auto ch = static_cast<unsigned char>(c);
        // Control characters are dropped, '\r' among them: "a\r\nb" becomes "a\nb" where breaks
        // are allowed and "ab" where they are not.
        if (ch == '\n' ? breaks : (!EditIsControl(ch) && FilterAccepts(m_d->filter, m_d->multiLine, ch)))
            kept += c;
    }
    // The paste replaces the whole text; SetString also cuts it to the maximum and puts the caret
    // at 0.
    SetString(kept.c_str());
}

// Narrows the click down to a line, then a word, then the nearest character boundary, measuring
// each candidate by where the engine would put the caret. The caret stays at 0 when there is no
// engine or no line.
void CEditBoxInterf::HandleClick(const CKyPoint& pos) {
    m_d->caret = 0;
    refcount_ptr<IFormattedText> engine = GetFormattedText();
    if (!engine) return;
    const CKyRect& area = *GetArea();
    const char* shown = m_d->display.c_str();
    const char* shownEnd = shown + std::strlen(shown);
    auto caretAt = [&](const char* p) {
        CKyPoint out;
        engine->GetCaretPos(out, shown, p, area);
        return out;
    };

    std::vector<const char*> lines;
    engine->GetLineStarts(lines, shown, area);
    if (lines.empty()) return;
    // From the last line up, while the line above still reaches down to the click.
    size_t line = lines.size() - 1;
    // The y values are line bottoms. With bottoms at 12, 24 and 36, a click at y = 20 starts on
    // the third line, moves to the second because 24 >= 20, and stops there because 12 is above
    // the click. A click below the text stays on the last line.
    while (line > 0 && caretAt(lines[line - 1]).y >= pos.y)
        --line;
    const char* lineBegin = lines[line];
    const char* lineEnd = line + 1 < lines.size() ? lines[line + 1] : shownEnd;

    std::vector<const char*> words;
    engine->GetWordEndsIn(words, shown, lineBegin, lineEnd);
    // A last word position that falls on another row has an x that cannot be compared with the
    // rest, so it is left out.
    if (words.size() >= 2 && caretAt(words.front()).y != caretAt(words.back()).y) words.pop_back();
    const char* wordBegin = lineBegin;
    const char* wordEnd = lineEnd;
    if (!words.empty()) {
        size_t word = words.size() - 1;
        // With word positions at x = 10, 50 and 90, a click at 60 passes over 90 and settles on
        // 50; the search below then covers the stretch from there to the next position.
        while (word > 0 && caretAt(words[word]).x >= pos.x)
            --word;
        wordBegin = words[word];
        wordEnd = word + 1 < words.size() ? words[word + 1] : lineEnd;
    }

    const char* best = wordBegin;
    int bestDistance = -1;
    // The end is included so that the caret can land after the last character. With boundaries at
    // x = 50, 58 and 66, a click at 61 gives distances 11, 3 and 5 and picks the second; on a tie
    // the earlier one wins.
    for (const char* p = wordBegin; p <= wordEnd && p <= shownEnd; ++p) {
        const int distance = std::abs(caretAt(p).x - pos.x);
        if (bestDistance < 0 || distance < bestDistance) {
            best = p;
            bestDistance = distance;
        }
    }
    // Taking off the leading markup gives the text offset; the clamp below turns a position inside
    // the markup into 0.
    m_d->caret = static_cast<int>(best - engine->SkipMarkup(shown));
    m_d->ClampCaret();
}

// ---- focus ----

namespace {

refcount_ptr<CEditBoxFocus>& EditFocusInstance() {
    // Created on first use, and this reference keeps the object alive even while no box exists.
    static refcount_ptr<CEditBoxFocus> s_focus;
    return s_focus;
}

} // namespace

struct CEditBoxFocus::Private {
    struct Group {
        std::vector<CEditBoxInterf*> boxes;
        // Index of the group's chosen box, remembered while another group has the focus.
        int current = 0;
    };
    // Keyed by the parents' creation serials, so that groups keep the order their parents were made
    // in.
    std::map<uint64_t, Group> groups;
    // A separate flag is needed because key 0 is a real group, that of the boxes without a parent.
    bool hasFocused = false;
    uint64_t focused = 0;
    CUIHandler blinkTimer;
    int blinkPhase = 0;

    Group* Find(uint64_t key) {
        auto it = groups.find(key);
        return it == groups.end() ? nullptr : &it->second;
    }
    static int IndexOf(const Group& g, const CEditBoxInterf* box) {
        auto it = std::find(g.boxes.begin(), g.boxes.end(), box);
        return it == g.boxes.end() ? -1 : static_cast<int>(it - g.boxes.begin());
    }
};

refcount_ptr<CEditBoxFocus> CEditBoxFocus::GetRef() {
    refcount_ptr<CEditBoxFocus>& focus = EditFocusInstance();
    if (!focus) focus.reset(new CEditBoxFocus);
    return focus;
}

CEditBoxFocus::CEditBoxFocus() : m_d(new Private) {}

CEditBoxFocus::~CEditBoxFocus() {
    delete m_d;
}

// Boxes join at the end, so Tab follows the order of adding. A box must not be filed already, as
// that is not checked here.
void CEditBoxFocus::Add(CEditBoxInterf* box) {
    if (!box) return;
    CInterface* parent = box->GetParent();
    const uint64_t key = parent ? parent->GetCreationSerial() : 0;
    box->m_d->groupKey = key;
    Private::Group& group = m_d->groups[key];
    group.boxes.push_back(box);
    // The first box gets the focus by itself; later ones do not take it just by being added.
    if (!m_d->hasFocused) {
        m_d->hasFocused = true;
        m_d->focused = key;
    }
    // The blink runs while there is a box to blink in.
    if (m_d->blinkTimer.IsEmpty())
        if (refcount_ptr<CUIManager> manager = CUIManager::GetRef())
            m_d->blinkTimer = manager->AddTimer(MakeFunctor(this, &CEditBoxFocus::Tick), kBlinkPeriodMs);
}

void CEditBoxFocus::Remove(CEditBoxInterf* box) {
    if (!box) return;
    // The stored key is used because the box may already have a new parent.
    const uint64_t key = box->m_d->groupKey;
    auto it = m_d->groups.find(key);
    if (it == m_d->groups.end()) return;
    Private::Group& group = it->second;
    const int index = Private::IndexOf(group, box);
    if (index < 0) return;
    if (group.boxes.size() >= 2) {
        group.boxes.erase(group.boxes.begin() + index);
        // If the last of three boxes was current, index 2 is now past the end and the first box
        // becomes current.
        if (group.current >= static_cast<int>(group.boxes.size())) group.current = 0;
        return;
    }
    // A group goes with its last box, so no group in the map is empty; FocusPrevious relies on
    // this when it takes size - 1. The focus passes to the next group, or from the last one round
    // to the first.
    auto next = m_d->groups.erase(it);
    if (m_d->hasFocused && m_d->focused == key) {
        if (m_d->groups.empty())
            m_d->hasFocused = false;
        else
            m_d->focused = (next != m_d->groups.end() ? next : m_d->groups.begin())->first;
    }
    if (m_d->groups.empty()) m_d->blinkTimer.Release();
}

bool CEditBoxFocus::IsFocused(const CEditBoxInterf* box) const {
    if (!box || !m_d->hasFocused || box->m_d->groupKey != m_d->focused) return false;
    const Private::Group* group = m_d->Find(m_d->focused);
    return group && Private::IndexOf(*group, box) == group->current;
}

void CEditBoxFocus::SetFocus(CEditBoxInterf* box) {
    if (!box) return;
    Private::Group* group = m_d->Find(box->m_d->groupKey);
    const int index = group ? Private::IndexOf(*group, box) : -1;
    if (index < 0) return;
    group->current = index;
    m_d->hasFocused = true;
    m_d->focused = box->m_d->groupKey;
    m_d->blinkPhase = 0;
}

// The box only selects the group; the step starts from that group's current box. With groups {A1,
// A2} and {B1}, the focus goes A1, A2, B1 and back to A1.
void CEditBoxFocus::FocusNext(CEditBoxInterf* box) {
    if (!box) return;
    auto it = m_d->groups.find(box->m_d->groupKey);
    if (it == m_d->groups.end()) return;
    Private::Group& group = it->second;
    if (group.current + 1 >= static_cast<int>(group.boxes.size())) {
        group.current = 0;
        if (++it == m_d->groups.end()) it = m_d->groups.begin();
        it->second.current = 0;
    } else {
        ++group.current;
    }
    m_d->hasFocused = true;
    m_d->focused = it->first;
    m_d->blinkPhase = 0;
}

void CEditBoxFocus::FocusPrevious(CEditBoxInterf* box) {
    if (!box) return;
    auto it = m_d->groups.find(box->m_d->groupKey);
    if (it == m_d->groups.end()) return;
    Private::Group& group = it->second;
    if (group.current <= 0) {
        // Stepping back from the end reaches the last group, which exists because the map holds at
        // least this one. The group is entered at its last box, mirroring FocusNext.
        if (it == m_d->groups.begin()) it = m_d->groups.end();
        --it;
        it->second.current = static_cast<int>(it->second.boxes.size()) - 1;
    } else {
        --group.current;
    }
    m_d->hasFocused = true;
    m_d->focused = it->first;
    m_d->blinkPhase = 0;
}

CEditBoxInterf* CEditBoxFocus::GetFocused() const {
    if (!m_d->hasFocused) return nullptr;
    const Private::Group* group = m_d->Find(m_d->focused);
    if (!group || group->current < 0 || group->current >= static_cast<int>(group->boxes.size()))
        return nullptr;
    return group->boxes[static_cast<size_t>(group->current)];
}

void CEditBoxFocus::RestartBlink() {
    // Phase 0 starts the shown half, so the caret stays visible while keys keep coming.
    m_d->blinkPhase = 0;
}

bool CEditBoxFocus::IsCaretVisible() const {
    return m_d->blinkPhase >= 0;
}

void CEditBoxFocus::Tick() {
    // Three ticks shown (phases 0 to 2), three hidden (-3 to -1).
    if (++m_d->blinkPhase > 2) m_d->blinkPhase = -3;
}
