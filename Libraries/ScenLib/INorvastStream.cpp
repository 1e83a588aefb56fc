#include "ScenLib/INorvastStream.h"

INorvastStreamEnv::~INorvastStreamEnv() = default;

INorvastStream* INorvastStreamEnv::FindOrOpenStream(const char* name, const CStreamKeys& keys, bool& opened) {
    opened = false;
    if (INorvastStream* stream = FindStream(name, keys)) return stream;
    OpenStream(name, keys);
    opened = true;
    return FindStream(name, keys);
}

INorvastStream::~INorvastStream() = default;

INorvastStreamCount::~INorvastStreamCount() = default;
