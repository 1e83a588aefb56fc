#pragma once
// What every object's stream routine opens its stream with: finds the stream of (name, keys) in the
// environment, or opens it and remembers that it did; closes only what it opened.
#include "ScenLib/CStreamKeys.h"

#include <cstdint>
#include <string>

class INorvastStream;
class INorvastStreamEnv;

class StreamOpener {
public:
    // The environment may be null: the opener then has no stream and has failed. OpenStream's
    // exceptions pass through.
    StreamOpener(INorvastStreamEnv* env, const char* name, const CStreamKeys& keys);
    // Closes the stream when this opener opened it. A failure to close becomes an error of the
    // environment, since a destructor cannot throw.
    ~StreamOpener();
    StreamOpener(const StreamOpener&) = delete;
    StreamOpener& operator=(const StreamOpener&) = delete;

    // True when there is no stream or the stream already has errors.
    bool HasFailed() const;
    INorvastStream* GetStream() const { return m_stream; }
    INorvastStream& operator*() const { return *m_stream; }
    INorvastStream* operator->() const { return m_stream; }

    // Closes now what this opener opened; the environment's exceptions pass through.
    void Close();

private:
    // Closes what this opener opened and has not closed yet.
    void CloseOpened();

    INorvastStream* m_stream = nullptr;
    bool m_openedHere = false;
    INorvastStreamEnv* m_env;
    // The name as given, in m_shortName when it has at most 15 characters (every stream name), else
    // in m_longName: an object opens or finds a stream for every list it streams. A short name is
    // kept as its two words (StreamNameWords), which the environment compares.
    const char* m_name = "";
    uint64_t m_shortName[2];
    std::string m_longName;
    CStreamKeys m_keys;
};
