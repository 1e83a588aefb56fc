/*
 * Moves text between the program's 8-bit form and a UTF-8 clipboard. CopyText fixes the line
 * breaks first and encodes afterwards; PasteText decodes first and then restores the breaks, so
 * both line-break routines work on 8-bit text. The store is chosen anew at each call, between
 * SDL's clipboard and one held in memory.
 */
#include "PlatformWindow/KyClipboard.h"

#include "PlatformWindow/KyCodePage.h"

#include <SDL2/SDL.h>

#include <cstring>
#include <mutex>
#include <optional>

namespace ky {
namespace {

class SdlClipboard final : public IClipboardStore {
public:
    bool SetUtf8(const std::string& text) override { return SDL_SetClipboardText(text.c_str()) == 0; }
    bool GetUtf8(std::string& text) override {
        text.clear();
        if (!SDL_HasClipboardText()) return false;
        char* got = SDL_GetClipboardText();
        if (!got) return false;
        // SDL allocates the returned string, so it is copied before SDL_free releases it.
        text = got;
        SDL_free(got);
        return true;
    }
};

class InMemoryClipboard final : public IClipboardStore {
public:
    bool SetUtf8(const std::string& text) override {
        std::lock_guard lock(m_mutex);
        m_text = text;
        return true;
    }
    bool GetUtf8(std::string& text) override {
        std::lock_guard lock(m_mutex);
        text = m_text.value_or(std::string());
        // An empty text that was set still counts as text; false means nothing was ever set.
        return m_text.has_value();
    }

private:
    std::mutex m_mutex;
    std::optional<std::string> m_text;
};

// The headless drivers keep no clipboard another program could see.
bool DisplayKeepsClipboard() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0;
}

} // namespace

IClipboardStore& MemoryClipboard() {
    static InMemoryClipboard store;
    return store;
}

IClipboardStore& Clipboard() {
    static SdlClipboard sdl;
    if (DisplayKeepsClipboard()) return sdl;
    return MemoryClipboard();
}

std::string ClipboardFromText(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Only a space right before the line feed is dropped: "a \nb" becomes "a\n\rb".
        if (c == ' ' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += c;
        if (c == '\n') out += '\r';
    }
    return out;
}

std::string TextFromClipboard(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
        if (c == '\r') continue;
        // Text from other programs may lack the space: "a\r\nb" becomes "a \nb", while a space
        // already there is not doubled.
        if (c == '\n' && (out.empty() || out.back() != ' ')) out += ' ';
        out += c;
    }
    return out;
}

bool CopyText(std::string_view text) {
    return Clipboard().SetUtf8(Utf8FromCp1252(ClipboardFromText(text)));
}

bool PasteText(std::string& text) {
    text.clear();
    std::string utf8;
    if (!Clipboard().GetUtf8(utf8)) return false;
    text = TextFromClipboard(Cp1252FromUtf8(utf8));
    return true;
}

} // namespace ky
