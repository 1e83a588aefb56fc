/*
 * Ties an environment stream to a scope: the constructor finds or opens it, and Close or the
 * destructor closes it if it was opened here. Short and long names take separate environment
 * calls, and the closing call must match the opening one.
 */
#include "ScenLib/StreamOpener.h"

#include "KyBase/os_exception.h"
#include "ScenLib/CStreamTableMap.h"
#include "ScenLib/INorvastStream.h"

#include <cstdint>
#include <exception>

StreamOpener::StreamOpener(INorvastStreamEnv* env, const char* name, const CStreamKeys& keys)
    : m_env(env), m_keys(keys) {
    if (name && StreamNameWords(name, m_shortName)) {
        m_name = reinterpret_cast<const char*>(m_shortName);
        if (m_env) m_stream = m_env->FindOrOpenShort(m_name, m_shortName, m_keys, m_openedHere);
        return;
    }
    if (name) {
        m_longName = name;
        m_name = m_longName.c_str();
    }
    if (m_env) m_stream = m_env->FindOrOpenStream(m_name, m_keys, m_openedHere);
}

inline void StreamOpener::CloseOpened() {
    // Cleared before the call, so a close that throws is not tried again by the destructor.
    m_openedHere = false;
    // m_name points into this object's own buffer only for a short name, so the address tells
    // which way the stream was opened.
    if (m_name == reinterpret_cast<const char*>(m_shortName))
        m_env->CloseShort(m_stream, m_name, m_shortName, m_keys);
    else
        m_env->CloseStream(m_stream, m_name, m_keys);
}

StreamOpener::~StreamOpener() {
    if (!m_stream || !m_openedHere) return;
    try {
        CloseOpened();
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
    CloseOpened();
}
