#pragma once
// Carries scenario objects from the server's object map to a client's copy: the scenario id, then
// the objects as the network stream environment lays them out. On the sending side the refresh
// shares the server's objects; on the receiving side it owns the objects it read.
#include "GlobalData/CNorvastID.h"
#include "Network2/CNetMsg.h"

#include <memory>

class CLogFile;
class CNorvastScenarioMap;

class CRefreshInfo : public CNetMsg {
public:
    KY_NET_MSG_NAME(CRefreshInfo, ".?AVCRefreshInfo@@")

    // No map: the message maps stream one in.
    CRefreshInfo();
    // An empty map for the scenario.
    explicit CRefreshInfo(const CNorvastID& scenarioId);
    ~CRefreshInfo() override;
    CRefreshInfo(const CRefreshInfo&) = delete;
    CRefreshInfo& operator=(const CRefreshInfo&) = delete;

    // Writing: the header, the scenario id (the invalid id without a map), the objects. False when an
    // object cannot be written, so the refresh is never sent cut short.
    // Reading: the header, the scenario id (the invalid id when missing), then the objects into a new
    // map that replaces the one held. Any error in the objects refuses the whole refresh: the map held
    // stays as it was, and the error text goes to the refresh log. A client's copy is never updated
    // from part of a refresh.
    bool Stream(CKyStream& stream) override;

    bool HasObject(const CNorvastID& id) const;
    // Shares the source's object. False when the refresh holds it already, when the source has no
    // object of that id, or when the refresh has no map.
    bool AddObject(const CNorvastScenarioMap& source, const CNorvastID& id);

    // The map; null after default construction until a refresh is read.
    CNorvastScenarioMap* GetMap() const { return m_map.get(); }

    // Where refreshes refused or not written report the error text of their objects, one line
    // "CRefreshInfo: <what> '<error text>'" each: the process's one log, set by the program (or a
    // test) before its messages flow; null (the default) reports nothing. Safe from any thread.
    static void SetErrorLog(CLogFile* log);
    static CLogFile* GetErrorLog();

private:
    std::unique_ptr<CNorvastScenarioMap> m_map;
};
