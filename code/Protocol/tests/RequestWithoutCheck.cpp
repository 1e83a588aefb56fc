// A request class whose rows are made without its check: they do not compile, and the compiler names
// the class (CTest RequestRowNeedsItsCheck, scripts/check_compile_fail.py). With KY_COMPLETE_ROW the
// class has its check, and the same rows compile.
#include "Network2/CNetMsg.h"
#include "Protocol/PlayerRequestRows.h"

class CForgottenCheckMsg : public CNetMsg {
public:
    KY_NET_MSG_NAME(CForgottenCheckMsg, ".?AVCForgottenCheckMsg@@")
};

#ifdef KY_COMPLETE_ROW
template <>
int CheckRequestOf(const PlayerRequestScope&, const CForgottenCheckMsg&) {
    return 0;
}
#endif

constexpr auto kForgottenCheckRows = MakePlayerRequestChecks(PlayerRequestList<CForgottenCheckMsg>{});
static_assert(kForgottenCheckRows.size() == 1);
