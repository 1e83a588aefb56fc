#pragma once
// The kinds of a scenario table's column, by the stream operation that fills them; shared by the
// schema and the environment that records it.
enum class EScenColumnKind {
    kId,     // StreamId: C 10, the identifier's text
    kAmount, // StreamCurrency: C 29, the amount's text
    kString, // StreamString: C 254
    kBinary, // StreamBinary: C 255, the printable 6-bit form of up to 191 bytes
    kInt,    // StreamInt, StreamByte, StreamCount: N 11, room for every 32-bit value
    kFlag,   // StreamBool: L 1
};
