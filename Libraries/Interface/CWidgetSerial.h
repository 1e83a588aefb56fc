#pragma once
// The name a control gives itself in the messages it posts to its own handlers: a number never used
// twice in the life of the process, carried in wParam in place of the control's address. A message
// that outlives its control names no live control and is dropped, even when the control's memory
// has gone to another one meanwhile.
#include "PlatformWindow/KyMsg.h"

class CWidgetSerial {
public:
    CWidgetSerial();
    CWidgetSerial(const CWidgetSerial&) = delete;
    CWidgetSerial& operator=(const CWidgetSerial&) = delete;

    ky::WParam Get() const { return m_value; }
    bool Names(ky::WParam wParam) const { return wParam == m_value; }

private:
    ky::WParam m_value;
};
