#include "ScenLib/StreamOpener.h"

#include "KyBase/os_exception.h"
#include "ScenLib/CStreamTableMap.h"
#include "ScenLib/INorvastStream.h"

#include <cstdint>
#include <cstring>
#include <exception>

StreamOpener::StreamOpener(INorvastStreamEnv* env, const char* name, const CStreamKeys& keys)
    : m_env(env), m_keys(keys) {
    uint64_t words[2];
    if (name && StreamNameWords(name, words)) {
        std::memcpy(m_shortName, words, sizeof words);
        m_name = m_shortName;
    } else if (name) {
        m_longName = name;
        m_name = m_longName.c_str();
    }
    if (!m_env) return;
    m_stream = m_env->FindOrOpenStream(m_name, m_keys, m_openedHere);
}

StreamOpener::~StreamOpener() {
    try {
        Close();
    } catch (const os_exception& e) {
        m_env->AddError(e.what() ? e.what() : "");
    } catch (const std::exception& e) {
        m_env->AddError(e.what());
    }
}

bool StreamOpener::HasFailed() const {
    return !m_stream || m_stream->GetErrors() != nullptr;
}

void StreamOpener::Close() {
    if (!m_stream || !m_openedHere) return;
    m_openedHere = false;
    m_env->CloseStream(m_stream, m_name, m_keys);
}
