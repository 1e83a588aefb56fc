#pragma once
// The system clipboard for the program's text. The program's line breaks are a space before a line
// feed; on the clipboard a line break is a line feed followed by a carriage return, and text is kept
// there in UTF-8. CopyText and PasteText convert both ways. Where the display system keeps no
// clipboard (no video, or its headless drivers) an in-memory clipboard stands in, so the program
// and its tests see one behaviour.
#include <memory>
#include <string>
#include <string_view>

namespace ky {

// Where the text lives, as other programs see it (UTF-8).
class IClipboardStore {
public:
    virtual ~IClipboardStore() = default;
    virtual bool SetUtf8(const std::string& text) = 0;
    // False when the clipboard holds no text.
    virtual bool GetUtf8(std::string& text) = 0;
};

// The display system's clipboard when it keeps one, else the process's in-memory clipboard.
IClipboardStore& Clipboard();
// The in-memory clipboard alone (also when the display system keeps one).
IClipboardStore& MemoryClipboard();

// Program text (Windows-1252, line breaks as space and line feed) in the clipboard's form: each
// space directly before a line feed goes, each line feed becomes line feed and carriage return.
std::string ClipboardFromText(std::string_view text);
// Back: carriage returns go, a space goes before every line feed that lacks one.
std::string TextFromClipboard(std::string_view text);

// Puts program text on the clipboard; false when the clipboard refused it.
bool CopyText(std::string_view text);
// The clipboard's text as program text; false (text empty) when it holds none.
bool PasteText(std::string& text);

} // namespace ky
