// Reads arbitrary bytes as the body of the session message class the first byte chooses (see
// ProtocolMsgFuzz.h).
#include "ProtocolMsgFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return ProtocolFuzzOneInput<EProtocolMsgKind::Session>(data, size);
}
