/*
 * Connects the iso view to the ambient sound manager. The constructor builds a chain in which each
 * part uses the one before it: store, player, sample layer, manager. Afterwards each scroll is
 * turned into a centre cell and a sound point for the manager.
 */
#include "ImgLib/AudioRgn/CAudioRegionCtrl.h"

#include "ImgLib/AudioRgn/AudioRegionSamples.h"
#include "ImgLib/AudioRgn/AudioRgn.h"
#include "KyFile/CLogFile.h"
#include "KySound/CSoundSystemSample.h"
#include "KySound/CWavStore.h"
#include "KySound/CWavStorePlayer.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/Common/INorvastObjectMap.h"

#include <string>

CAudioRegionCtrl::CAudioRegionCtrl(const INorvastObjectMap* map, const char* soundsFolder, int32_t maxSounds,
                                   CLogFile* log) {
    IsoEngineAcquire(m_engine);
    IsoEngineAddScrollCallback(this);
    std::string path = soundsFolder ? soundsFolder : "";
    // A separator is added only where one is lacking: "sounds" gives "sounds/AudioRgn.wdb", and an
    // empty folder gives the bare file name.
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    path += kStoreName;
    m_store = WaveStoreCreate(path.c_str());
    if (!WaveStoreIsOpen(m_store) && log)
        log->Write(("AudioRegions: the ambient sounds " + path + " do not open").c_str());
    m_player = WaveStoreCreatePlayer(m_store);
    m_samples = std::make_unique<CAudioRegionSampleLayer>(CSoundSystemSample::GetRef(), m_player.get());
    const CNorvastMap* norvastMap = map ? GetNorvastMap(map) : nullptr;
    m_manager = std::make_unique<CAudioRegionMgr>(m_samples.get(), maxSounds,
                                                  norvastMap ? norvastMap->GetSide() : 0, maxSounds > 0);
}

CAudioRegionCtrl::~CAudioRegionCtrl() {
    // The callback goes first so that no scroll reaches a dead manager. The manager must then go
    // before the sample layer, through which it stops its sounds, and the layer before its player.
    // The members' own destruction order would destroy the layer first.
    IsoEngineRemoveScrollCallback(this);
    ClearRegions();
    m_manager.reset();
    m_samples.reset();
    m_player.reset();
    m_store = refcount_ptr<CWavStore>();
    m_engine = refcount_ptr<CIsoEngine>();
}

bool CAudioRegionCtrl::AddRegion(IAudioRegion* region) {
    if (region) m_manager->AddRegion(region);
    return true;
}

bool CAudioRegionCtrl::IsStoreOpen() const {
    return WaveStoreIsOpen(m_store);
}

void CAudioRegionCtrl::OnScroll(const CKyPoint&, CIsoEngine*) {
    CKyPoint cell;
    int32_t dx = 0, dy = 0;
    IsoEngineGetCenterCell(cell, &dx, &dy);
    // The scale matches CalcSoundPoint, so distances are comparable: cell (10, 20) with offset (5,
    // 3) gives (645, 643).
    m_manager->OnViewChanged(cell, CKyPoint(cell.x * 64 + dx, cell.y * 32 + dy));
}

void BuildAudioRegions(const INorvastObjectMap* map, CAudioRegionCtrl* control) {
    if (!control) return;
    // Clearing comes before the map test, so a null map leaves the control empty. Added regions
    // stay silent until the next scroll or resumption.
    control->ClearRegions();
    if (!map) return;
    for (auto it = map->Begin(), end = map->End(); !it->Equals(*end); it->Next())
        if (const CNorvastID* id = it->GetCurrentId())
            if (IAudioRegion* region = CreateAudioRegion(map, *id)) control->AddRegion(region);
}
