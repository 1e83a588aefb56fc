// Reads arbitrary bytes as the body of the session message class the first byte chooses (see
// ProtocolFuzzKit.h).
#include "TestSupport/KyProtocolSamples/ProtocolFuzzKit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return ProtocolFuzzOneInput<EProtocolMsgKind::Session>(data, size);
}
