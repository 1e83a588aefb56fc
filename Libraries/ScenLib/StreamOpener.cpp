#include "ScenLib/StreamOpener.h"

#include "KyBase/os_exception.h"
#include "ScenLib/INorvastStream.h"

#include <exception>

StreamOpener::StreamOpener(INorvastStreamEnv* env, const char* name, const CStreamKeys& keys)
    : m_env(env), m_name(name ? name : ""), m_keys(keys) {
    if (!m_env) return;
    m_stream = m_env->FindOrOpenStream(m_name.c_str(), m_keys, m_openedHere);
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
    m_env->CloseStream(m_stream, m_name.c_str(), m_keys);
}
