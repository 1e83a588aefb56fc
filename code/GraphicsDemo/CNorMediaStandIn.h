#pragma once
// Stand-ins for the media start-up's share of the sounds and the music until the application shell
// exists: the battle sounds (the sound information store from "battle.wdt" and the battle wave
// store "battle.wdb" of the Sounds folder, each failure reported with its message), the music table
// from "IMusic.dbf" of the ImgData folder with its row reader, and a music manager that owns one
// music stream holder.
#include "Display2/CStreamHolder.h"
#include "ImgLib/CMusicTable.h"
#include "KyBase/b_s.h"

#include <cstdint>
#include <string>
#include <vector>

class CDBTable;
class CGameSettings;
class CLogFile;
class IDBenvironment;

// The stage "battle sounds": nothing (false, no message) without the sound system's sample player;
// then the sound information store from "battle.wdt" ("Failed to initialize battle sound DB.\nFile %s"
// to the log when it does not load) and the battle sound store over "battle.wdb" with `owner`
// ("Failed to initialize battle sounds.\nFile %s"). True when both stand.
bool NorInitBattleSounds(const CGameSettings& settings, CLogFile* log, void* owner);
// Drops both stores (the end of the run, before the sound system goes).
void NorReleaseBattleSounds();

// The row reader: FILENAME as a sound name, AMBIENT choosing the list (true: list B, else list A).
void NorReadMusicRow(CDBTable& row, std::vector<b_s>& listA, std::vector<b_s>& listB);
// Builds the table from "IMusic.dbf" of the settings' ImgData folder. False with the table's error.
bool NorBuildMusicTable(const CGameSettings& settings, IDBenvironment* env, CMusicTable& table,
                        std::string& error);

// The music manager's share: one holder, tracks named as the table names them and played from the
// Music folder with ".WAV".
class CNorMusicStandIn {
public:
    explicit CNorMusicStandIn(const std::string& musicFolder) : m_folder(musicFolder) {}

    // The main music from its start; false when the track does not open (or there is no sound).
    bool PlayMain(const char* track) { return m_holder.Play(Path(track).c_str()); }
    // Fades the main music out and plays the track after it.
    bool PlayOverlay(const char* track, uint32_t fadeMs) {
        return m_holder.FadeTo(Path(track).c_str(), fadeMs);
    }
    // Back to the main music where the overlay interrupted it.
    void ResumeMain() { m_holder.Resume(-1); }
    void Stop() { m_holder.Stop(); }
    CStreamHolder& GetHolder() { return m_holder; }

private:
    std::string Path(const char* track) const;

    std::string m_folder;
    CStreamHolder m_holder;
};
