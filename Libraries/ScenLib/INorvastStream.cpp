#include "ScenLib/INorvastStream.h"

INorvastStreamEnv::~INorvastStreamEnv() = default;

INorvastStream::~INorvastStream() = default;

INorvastStreamCount::~INorvastStreamCount() = default;
