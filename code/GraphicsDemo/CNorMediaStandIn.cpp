/*
 * Opens the two battle sound stores, fills the music table and turns track names into wave file
 * paths. The sound information is loaded before the waves, and the release runs in the opposite
 * order. The music table gets NorReadMusicRow as a callback, which sorts a row into one of two
 * lists.
 */
#include "CNorMediaStandIn.h"

#include "GlobalData/GlobalDbRead.h"
#include "GlobalData/KyDbException.h"
#include "ImgLib/BattleSounds.h"
#include "ImgLib/CBattleSoundInfo.h"
#include "ImgLib/UnitSoundNames.h"
#include "KyDbf/CDBTable.h"
#include "KyFile/CLogFile.h"
#include "KySound/CSoundSystemSample.h"
#include "Menus/CGameSettings.h"

#include <cstdio>

namespace {

// The start-up's error report: one line of the log.
void NorMediaReport(CLogFile* log, const char* format, const std::string& path) {
    char text[1024];
    // The format must hold exactly one %s. A path too long for the buffer is cut at 1023
    // characters instead of overrunning it.
    std::snprintf(text, sizeof text, format, path.c_str());
    if (log) log->Write(text);
}

} // namespace

bool NorInitBattleSounds(const CGameSettings& settings, CLogFile* log, void* owner) {
    if (!CSoundSystemSample::GetRef()) return false;
    const std::string sounds = settings.GetSoundsFolder();
    const std::string info = sounds + "/battle.wdt";
    if (!InitBattleSoundInfo(info.c_str(), log)) {
        NorMediaReport(log, "Failed to initialize battle sound DB.\nFile %s", info);
        return false;
    }
    const std::string store = sounds + "/battle.wdb";
    if (!InitBattleSounds(store.c_str(), owner)) {
        NorMediaReport(log, "Failed to initialize battle sounds.\nFile %s", store);
        return false;
    }
    return true;
}

void NorReleaseBattleSounds() {
    ReleaseBattleSounds();
    ReleaseBattleSoundInfo();
}

void NorReadMusicRow(CDBTable& row, std::vector<b_s>& listA, std::vector<b_s>& listB) {
    char name[9];
    DbReadSoundName(name, row, "FILENAME");
    bool ambient = false;
    DbReadBool(ambient, row, "AMBIENT");
    (ambient ? listB : listA).emplace_back(name);
}

bool NorBuildMusicTable(const CGameSettings& settings, IDBenvironment* env, CMusicTable& table,
                        std::string& error) {
    try {
        table.Build(env, settings.GetImgDataFolder(), &NorReadMusicRow);
    } catch (const KyDbException& e) {
        // Only this exception type becomes a false result; others pass through to the caller.
        error = e.what();
        return false;
    }
    return true;
}

std::string CNorMusicStandIn::Path(const char* track) const {
    // A null or empty track gives an empty path rather than "<folder>/.WAV", and PlayMain and
    // PlayOverlay hand that on to the holder. With folder "Music", the track "T1" becomes
    // "Music/T1.WAV".
    if (!track || !*track) return std::string();
    return m_folder + "/" + track + ".WAV";
}
