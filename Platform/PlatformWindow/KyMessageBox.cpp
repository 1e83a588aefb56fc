/*
 * Shows a modal box through SDL, or writes the text to standard error and picks the answer itself
 * when headless or when SDL fails. The low four bits of the type select a button list, and both
 * the default and the escape answer are taken from that same list, so neither can name a button
 * the box does not offer.
 */
#include "PlatformWindow/KyMessageBox.h"

#include "PlatformBase/KyHeadless.h"
#include "PlatformWindow/KyDisplayText.h"
#include "PlatformWindow/KyMainWindow.h"
#include "PlatformWindow/impl/KyMainWindowNative.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <string>
#include <vector>

namespace ky {
namespace {

struct Button {
    int id;
    const char* label;
};

// The list is never empty, so callers may use entry 0 without a check.
std::vector<Button> Buttons(uint32_t type) {
    switch (type & 0xF) {
    case MB_OKCANCEL:
        return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE:
        return {{IDABORT, "Abort"}, {IDRETRY, "Retry"}, {IDIGNORE, "Ignore"}};
    case MB_YESNOCANCEL:
        return {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO:
        return {{IDYES, "Yes"}, {IDNO, "No"}};
    case MB_RETRYCANCEL:
        return {{IDRETRY, "Retry"}, {IDCANCEL, "Cancel"}};
    case MB_CANCELTRYCONTINUE:
        return {{IDCANCEL, "Cancel"}, {IDTRYAGAIN, "Try Again"}, {IDCONTINUE, "Continue"}};
    default:
        return {{IDOK, "OK"}};
    }
}

// Bits 8 to 11 hold the zero-based default button, and an index past the end falls back to the
// first. With two buttons, 0x104 gives 1 (No), while 0x204 gives 2, which is out of range, so 0
// (Yes).
size_t DefaultIndex(uint32_t type, size_t count) {
    const size_t i = (type >> 8) & 0xF;
    return i < count ? i : 0;
}

// Closing the box without a button: Cancel where there is one, OK for a lone OK button, else the
// default answer.
int EscapeAnswer(const std::vector<Button>& buttons, uint32_t type) {
    for (const auto& b : buttons)
        if (b.id == IDCANCEL) return IDCANCEL;
    if (buttons.size() == 1) return buttons[0].id;
    // Only Yes/No and Abort/Retry/Ignore get this far, having several buttons but no Cancel.
    return buttons[DefaultIndex(type, buttons.size())].id;
}

} // namespace

int MessageBoxDefaultAnswer(uint32_t type) {
    const auto buttons = Buttons(type);
    return buttons[DefaultIndex(type, buttons.size())].id;
}

int MessageBox(Window* owner, std::string_view text, const char* caption, uint32_t type) {
    const std::string title = caption ? std::string(caption) : std::string("Error");
    const auto buttons = Buttons(type);
    if (!IsHeadless()) {
        std::vector<SDL_MessageBoxButtonData> data;
        const size_t def = DefaultIndex(type, buttons.size());
        const int escape = EscapeAnswer(buttons, type);
        // One button can carry both flags, as a lone OK does.
        for (size_t i = 0; i < buttons.size(); ++i) {
            Uint32 flags = 0;
            if (i == def) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
            if (buttons[i].id == escape) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
            data.push_back({flags, buttons[i].id, buttons[i].label});
        }
        Uint32 icon = SDL_MESSAGEBOX_INFORMATION;
        if ((type & 0xF0) == MB_ICONERROR) icon = SDL_MESSAGEBOX_ERROR;
        if ((type & 0xF0) == MB_ICONWARNING) icon = SDL_MESSAGEBOX_WARNING;
        auto* main = dynamic_cast<MainWindow*>(owner);
        // The SDL structure keeps bare pointers, so these strings must live until the call
        // returns.
        const std::string shownTitle = DisplayText(title);
        const std::string shownText = DisplayText(text);
        SDL_MessageBoxData box{};
        box.flags = icon;
        box.window = (main && IsWindow(main)) ? main->GetNative().window : nullptr;
        box.title = shownTitle.c_str();
        box.message = shownText.c_str();
        box.numbuttons = static_cast<int>(data.size());
        box.buttons = data.data();
        int answer = -1;
        // SDL reports -1 when the box was closed without a button.
        if (SDL_ShowMessageBox(&box, &answer) == 0) return answer < 0 ? escape : answer;
    }
    std::string line = title + ": " + std::string(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    return MessageBoxDefaultAnswer(type);
}

} // namespace ky
