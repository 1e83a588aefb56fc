/*
 * Turns a dialog script into prototypes kept by name, and builds live dialogs from them on
 * request. LoadScript hands the file to ParseDialog block by block; that reads the DIALOG line,
 * then BEGIN, the control lines and END, and leaves the file on the line after the block. Script
 * errors travel as exceptions up to ParseDialog, which logs them, frees the unfinished dialog and
 * returns null. Dialogs and controls live in one shared pool, so they are destroyed by an explicit
 * destructor call followed by a pool free, not by delete.
 */
#include "Interface/CAutoDialog.h"

#include "Interface/CAutoDialogFile.h"
#include "Interface/CDlgControlKinds.h"
#include "Interface/CDlgProtoDialog.h"
#include "Interface/CDlgPrototype.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <new>

namespace {

// A cursor offset as "%ld" reads it: blanks, a sign and at least one digit; the value saturates at
// the 32-bit range.
bool ReadCursorOffset(const b_s& token, int32_t& out) {
    const char* p = token.c_str();
    while (isspace(static_cast<unsigned char>(*p)))
        ++p;
    const char* digits = (*p == '+' || *p == '-') ? p + 1 : p;
    // strtoll gives 0 for text without digits, so this test is what tells "-" or "abc" from a real
    // 0. Text after the digits is ignored: "12px" reads as 12.
    if (!isdigit(static_cast<unsigned char>(*digits))) return false;
    errno = 0;
    long long value = strtoll(p, nullptr, 10);
    if (value > INT32_MAX) value = INT32_MAX;
    if (value < INT32_MIN) value = INT32_MIN;
    out = static_cast<int32_t>(value);
    return true;
}

// The defaults stand for whatever a short DIALOG line leaves out. By token: 1 name, 2 to 5 area, 6
// background, 7 cursor, 8 and 9 cursor offset, 10 to 13 clip area, 14 auto background.
struct SDialogLine {
    char name[48] = {};
    CKyRect area;
    CKyRect clipArea{0, 0, 1, 1};
    char background[48] = {};
    char cursor[48] = {};
    CKyPoint cursorOffset{0, 0};
    bool autoBackground = false;
};

// The fields of a DIALOG line, checked in the order whose first failure the script's author sees.
SDialogLine ReadDialogLine(const CDlgTokens& tokens) {
    SDialogLine line;
    if (!IsToken(tokens, 0, "DIALOG")) throw CAutoDialogException("Missing Type");
    if (!ReadRect(tokens, 2, line.area)) throw CAutoDialogException("Invalid dialog area");
    if (!ReadDialogName(tokens, 1, line.name)) throw CAutoDialogException("Invalid dialog name");
    CopyDlgField(line.background, sizeof(line.background), tokens.GetToken(6).c_str());
    CopyDlgField(line.cursor, sizeof(line.cursor), tokens.GetToken(7).c_str());
    // Without a cursor name the offset tokens are not looked at and the offset stays (0, 0). With
    // one, both offsets are given or both are empty.
    if (line.cursor[0]) {
        const b_s& x = tokens.GetToken(8);
        const b_s& y = tokens.GetToken(9);
        if (x.empty() != y.empty()) throw CAutoDialogException("Invalid dialog cursor");
        if (!x.empty() &&
            (!ReadCursorOffset(x, line.cursorOffset.x) || !ReadCursorOffset(y, line.cursorOffset.y)))
            throw CAutoDialogException("Invalid dialog cursor");
    }
    int32_t count = tokens.GetCount();
    // A line has up to 8 tokens or exactly 15. A cursor offset therefore needs the long form: a
    // line that stops after token 9 has 10 tokens and is refused.
    if (count > 8 && count != 15) throw CAutoDialogException("Invalid dialog (wrong param count)");
    if (count == 15) {
        if (!ReadRect(tokens, 10, line.clipArea)) throw CAutoDialogException("Invalid dialog clip area");
        if (!ReadBool(tokens, 14, line.autoBackground))
            throw CAutoDialogException("Invalid dialog auto background");
    }
    // An automatic background overrides the background name and clip area read above, so this has
    // to come after them. The clip area must still be valid, although it is replaced.
    if (line.autoBackground) {
        line.background[0] = '\0';
        line.clipArea = line.area;
    }
    return line;
}

} // namespace

CAutoDialog::CAutoDialog(const refcount_ptr<IImageLoader>& imageLoader,
                         const refcount_ptr<ILogError>& errorLog, const refcount_ptr<ITextLoader>& textLoader)
    : m_imageLoader(imageLoader), m_errorLog(errorLog), m_textLoader(textLoader), m_pool(new PoolHeap) {
    m_pool->Create(4096, 4096, 32);
}

CAutoDialog::~CAutoDialog() {
    for (auto& entry : m_prototypes)
        FreeDialog(entry.second);
    m_prototypes.clear();
}

// The memory came from the pool through placement new, so delete must not be used on it.
void CAutoDialog::FreeDialog(CDlgProtoDialog* dialog) {
    if (!dialog) return;
    dialog->~CDlgProtoDialog();
    m_pool->Free(dialog);
}

void CAutoDialog::Log(const char* text) const {
    if (m_errorLog) m_errorLog->LogError(text);
}

bool CAutoDialog::LoadScript(const char* path) {
    std::unique_ptr<CAutoDialogFile> file;
    try {
        file = std::make_unique<CAutoDialogFile>(path);
    } catch (const os_exception&) {
        return false;
    }
    // Without this an empty script would fail, because ParseDialog would see an empty line and
    // report "Missing Type".
    if (file->GetLineCount() == 0) return true;
    for (;;) {
        CDlgProtoDialog* dialog = ParseDialog(*file);
        if (!dialog) return false;
        // emplace keeps the dialog already stored under that name. The new one is then in no map,
        // so the destructor would not reach it and it is freed here.
        if (!m_prototypes.emplace(dialog->GetName(), dialog).second) {
            FreeDialog(dialog);
            return false;
        }
        if (file->GetLineIndex() >= file->GetLineCount()) return true;
    }
}

CDlgProtoDialog* CAutoDialog::FindPrototype(const char* name) const {
    if (!name) return nullptr;
    auto it = m_prototypes.find(name);
    return it == m_prototypes.end() ? nullptr : it->second;
}

CDialogInterf* CAutoDialog::BuildDialog(const char* name, CInterface* parent, const CKyRect& rect) {
    if (!name || !*name || !parent) return nullptr;
    CDlgProtoDialog* prototype = FindPrototype(name);
    if (!prototype) {
        b_s text("Can't create dialog '");
        text.append(name);
        text.append("'");
        Log(text.c_str());
        return nullptr;
    }
    return prototype->CreateInterf(parent, rect, m_imageLoader.get(), m_errorLog.get(), m_textLoader.get());
}

CDlgProtoDialog* CAutoDialog::ParseDialog(CAutoDialogFile& file) {
    char name[48] = {};
    CDlgProtoDialog* dialog = nullptr;
    try {
        SDialogLine line = ReadDialogLine(CDlgTokens(file.GetLine().c_str()));
        // Copied out of the try block for the error messages. If the DIALOG line itself is bad,
        // the name is still empty and the message starts with ": ".
        CopyDlgField(name, sizeof(name), line.name);
        void* memory = m_pool->Alloc(sizeof(CDlgProtoDialog));
        if (!memory) throw std::bad_alloc();
        // From here the catch blocks below own the unfinished dialog and free it on a script
        // error.
        dialog = new (memory) CDlgProtoDialog(this, line.name, m_pool);
        dialog->SetArea(line.area);
        dialog->SetClipArea(line.clipArea);
        dialog->SetBackgroundName(line.background);
        dialog->SetCursor(line.cursor, line.cursorOffset);
        dialog->SetAutoBackground(line.autoBackground);

        if (!file.NextLine()) throw CAutoDialogException("Unexpected end of file found");
        if (!IsToken(CDlgTokens(file.GetLine().c_str()), 0, "BEGIN"))
            throw CAutoDialogException("Unexpected token");
        if (!file.NextLine()) throw CAutoDialogException("Unexpected end of file found");
        for (;;) {
            CDlgTokens tokens(file.GetLine().c_str());
            if (IsToken(tokens, 0, "END")) break;
            ParseControlLine(*dialog, tokens);
            if (!file.NextLine()) throw CAutoDialogException("Unexpected end of file found");
        }
    } catch (const CAutoDialogException& error) {
        b_s text(name);
        text.append(": ");
        text.append(error.what());
        text.append("\n\t");
        text.append(file.GetLine());
        Log(text.c_str());
        FreeDialog(dialog);
        return nullptr;
    }
    // Validation waits until the whole block is read, so a control can be checked against others
    // on later lines. Its message quotes no script line, since the file now stands on END.
    try {
        for (auto& entry : dialog->GetControls())
            entry.second->Validate(*dialog);
    } catch (const CAutoDialogException& error) {
        b_s text(name);
        text.append(": ");
        text.append(error.what());
        Log(text.c_str());
        FreeDialog(dialog);
        return nullptr;
    }
    // Steps past END for the next block. The result is ignored because the script may end here;
    // LoadScript checks the index itself.
    file.NextLine();
    return dialog;
}

// The control belongs to the dialog only once AddControlPrototype accepts it. Until then each
// failure has to destroy it here, as ParseDialog frees just the dialog.
void CAutoDialog::ParseControlLine(CDlgProtoDialog& dialog, const CDlgTokens& tokens) {
    const SDlgControlKind* kind = FindDlgControlKind(tokens.GetToken(0).c_str());
    if (!kind) throw CAutoDialogException("Invalid control type");
    // The table entry supplies both the size and the function that builds the control in that
    // memory, so the two must match.
    void* memory = m_pool->Alloc(kind->size);
    if (!memory) throw std::bad_alloc();
    CDlgPrototype* control = kind->create(memory);
    try {
        control->Parse(tokens);
    } catch (...) {
        control->~CDlgPrototype();
        m_pool->Free(control);
        throw;
    }
    if (!dialog.AddControlPrototype(control)) {
        control->~CDlgPrototype();
        m_pool->Free(control);
        throw CAutoDialogException("Duplicate control name");
    }
}
