/*
 * Collects shared scenario objects in a map of its own and streams that map as one message. A
 * sender creates the refresh with a scenario id, adds objects from a source map and streams it
 * out; a receiver starts without a map and gets one from Stream. Errors from the stream
 * environment go to one process-wide log pointer.
 */
#include "Protocol/CRefreshInfo.h"

#include "KyBase/b_s.h"
#include "KyFile/CLogFile.h"
#include "ScenLib/CNorStreamEnvNet.h"
#include "ScenLib/INorScenarioObject.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"

#include <atomic>

namespace {

std::atomic<CLogFile*> g_refreshErrorLog{nullptr};

// One log line whatever the text holds: its line breaks become "; ".
void RefreshLogError(const char* what, const char* errors) {
    // Loaded once into a local, so a concurrent SetErrorLog cannot turn the pointer null between
    // the test and the Write.
    CLogFile* log = g_refreshErrorLog.load(std::memory_order_acquire);
    if (!log) return;
    b_s text;
    for (const char* p = errors ? errors : ""; *p; ++p) {
        // A break at the very end adds nothing: "a\nb\n" becomes "a; b".
        if (*p != '\n')
            text += *p;
        else if (p[1])
            text += "; ";
    }
    // Write, not WriteFormat: a log of another kind (a test's, a window's) gets the line as well.
    b_s line = "CRefreshInfo: ";
    line += what;
    line += " '";
    line += text;
    line += "'";
    log->Write(line.c_str());
}

} // namespace

CRefreshInfo::CRefreshInfo() = default;

CRefreshInfo::CRefreshInfo(const CNorvastID& scenarioId)
    : m_map(std::make_unique<CNorvastScenarioMap>(scenarioId)) {}

// Defined here because unique_ptr needs the complete CNorvastScenarioMap to delete it; the header
// only declares that class.
CRefreshInfo::~CRefreshInfo() = default;

void CRefreshInfo::SetErrorLog(CLogFile* log) {
    // Only the pointer is stored, so the log has to outlive its use here. Release pairs with the
    // acquire loads, so a thread that sees the pointer also sees the log's construction.
    g_refreshErrorLog.store(log, std::memory_order_release);
}

CLogFile* CRefreshInfo::GetErrorLog() {
    return g_refreshErrorLog.load(std::memory_order_acquire);
}

bool CRefreshInfo::HasObject(const CNorvastID& id) const {
    return m_map && m_map->FindObject(id) != nullptr;
}

bool CRefreshInfo::AddObject(const CNorvastScenarioMap& source, const CNorvastID& id) {
    if (!m_map || HasObject(id)) return false;
    refcount_ptr<INorScenarioObject> object = source.FindObjectShared(id);
    return object && m_map->InsertObjectShared(object);
}

bool CRefreshInfo::Stream(CKyStream& stream) {
    if (!CNetMsg::Stream(stream)) return false;
    if (!stream.IsReading()) {
        uint32_t raw = m_map ? m_map->GetId().GetRaw() : CNorvastID::kInvalidRaw;
        if (!NetStreamU32(stream, raw)) return false;
        // Without a map the refresh carries no objects: a count of 0.
        CNorvastScenarioMap empty(CNorvastID::MakeInvalid());
        CNorStreamEnvNet env(&stream);
        // Both operands are lvalues of the same type, so this picks one of the maps without
        // copying it.
        if ((m_map ? *m_map : empty).StreamObjects(&env)) return true;
        RefreshLogError("Error writing objects", env.GetErrors());
        return false;
    }
    uint32_t raw = CNorvastID::kInvalidRaw;
    NetStreamU32(stream, raw);
    auto map = std::make_unique<CNorvastScenarioMap>(CNorvastID::FromRaw(raw));
    CNorStreamEnvNet env(&stream);
    if (!map->StreamObjects(&env)) {
        RefreshLogError("Error reading objects", env.GetErrors());
        return false;
    }
    // Reached only after the objects have all been read; the early return above drops the new map
    // and leaves m_map alone.
    m_map = std::move(map);
    return true;
}
