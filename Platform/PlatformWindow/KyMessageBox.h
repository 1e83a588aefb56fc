#pragma once
// Modal message boxes with the Windows box types and answers. Headless, no box is shown:
// the caption and text go to standard error and the box answers with its default button.
#include <cstdint>
#include <string_view>

namespace ky {

class Window;

// Button sets (low 4 bits of the type).
inline constexpr uint32_t MB_OK = 0x0;
inline constexpr uint32_t MB_OKCANCEL = 0x1;
inline constexpr uint32_t MB_ABORTRETRYIGNORE = 0x2;
inline constexpr uint32_t MB_YESNOCANCEL = 0x3;
inline constexpr uint32_t MB_YESNO = 0x4;
inline constexpr uint32_t MB_RETRYCANCEL = 0x5;
inline constexpr uint32_t MB_CANCELTRYCONTINUE = 0x6;
// Icons.
inline constexpr uint32_t MB_ICONERROR = 0x10;
inline constexpr uint32_t MB_ICONQUESTION = 0x20;
inline constexpr uint32_t MB_ICONWARNING = 0x30;
inline constexpr uint32_t MB_ICONINFORMATION = 0x40;
// Default button (the first when none is given).
inline constexpr uint32_t MB_DEFBUTTON1 = 0x000;
inline constexpr uint32_t MB_DEFBUTTON2 = 0x100;
inline constexpr uint32_t MB_DEFBUTTON3 = 0x200;

// Answers.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
inline constexpr int IDTRYAGAIN = 10;
inline constexpr int IDCONTINUE = 11;

// Shows `text` with `caption` ("Error" when null; an empty caption stays empty) over `owner` (the
// main window, or none) and returns the answer. An unknown button set is shown as MB_OK. When the box
// cannot be shown the text goes to standard error and the default answer comes back, as headless.
int MessageBox(Window* owner, std::string_view text, const char* caption, uint32_t type);

// The answer of the default button of a box type (what a headless box answers).
int MessageBoxDefaultAnswer(uint32_t type);

} // namespace ky
