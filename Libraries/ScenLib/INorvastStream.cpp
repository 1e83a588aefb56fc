/*
 * Supplies the default find-or-open and short-name operations on top of the environment's own
 * virtual ones, so an environment need not override them.
 */
#include "ScenLib/INorvastStream.h"

INorvastStreamEnv::~INorvastStreamEnv() = default;

INorvastStream* INorvastStreamEnv::FindOrOpenStream(const char* name, const CStreamKeys& keys, bool& opened) {
    opened = false;
    if (INorvastStream* stream = FindStream(name, keys)) return stream;
    // OpenStream returns nothing, hence the second search. If that finds nothing, the result is
    // null although `opened` is true.
    OpenStream(name, keys);
    opened = true;
    return FindStream(name, keys);
}

INorvastStream* INorvastStreamEnv::FindOrOpenShort(const char* name, const uint64_t (&)[2],
                                                   const CStreamKeys& keys, bool& opened) {
    return FindOrOpenStream(name, keys, opened);
}

void INorvastStreamEnv::CloseShort(INorvastStream* stream, const char* name, const uint64_t (&)[2],
                                   const CStreamKeys& keys) {
    CloseStream(stream, name, keys);
}

INorvastStream::~INorvastStream() = default;

INorvastStreamCount::~INorvastStreamCount() = default;
