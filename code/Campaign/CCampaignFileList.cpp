/*
 * Scans a folder for campaign packages and gathers a summary of each. Every .csg file that opens
 * as a package is matched by its save flag against the mode and copied into an info record, and
 * the package is closed before the next one. For a save, turn and difficulty come from its
 * current-quest member, which is read anew for each of the two.
 */
#include "Campaign/CCampaignFileList.h"

#include "Campaign/CCampaignFile.h"
#include "Campaign/CQuestList.h"
#include "GlobalData/LEnumerations.h"
#include "KyPack/KyPackFile.h"

#include <cctype>
#include <filesystem>
#include <memory>
#include <system_error>

namespace {

constexpr char kCurrentQuest[] = "K2CC_Current.sg";

// The descriptor is closed whether or not the entry could be read.
bool ReadCurrentQuest(const CCampaignFile& package, CQuestEntry& entry) {
    const int handle = package.HasMember(kCurrentQuest) ? package.OpenMember(kCurrentQuest) : -1;
    if (handle < 0) return false;
    const bool read = ReadQuestEntry(entry, handle, package.GetMemberSize(kCurrentQuest));
    KyPackCloseFile(handle);
    return read;
}

} // namespace

CCampaignFileList::CCampaignFileList(const std::string& folder, int mode) {
    ListCampaignFiles(folder, m_files, mode);
}

// Appends to list without clearing it, so results of several folders can be gathered in one.
void ListCampaignFiles(const std::string& folder, std::vector<CCampaignFileInfo>& list, int mode) {
    if (folder.empty()) return;
    std::error_code ec;
    // With ec, a folder that cannot be opened gives an empty range instead of an exception.
    for (const auto& file : std::filesystem::directory_iterator(folder, ec)) {
        std::string extension = file.path().extension().string();
        for (char& c : extension)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        if (extension != ".csg") continue;
        const std::string path = file.path().string();
        std::unique_ptr<CCampaignFile> package = CCampaignFile::Open(path);
        if (!package) continue;
        // Any nonzero flag counts as a save; a mode that is neither constant keeps nothing.
        const bool keep = (mode == CCampaignFileList::kSaves && package->IsSave() != 0) ||
                          (mode == CCampaignFileList::kCampaigns && package->IsSave() == 0);
        if (!keep) continue;
        CCampaignFileInfo info;
        info.path = path;
        info.name = package->GetName();
        info.description = package->GetDescription();
        info.questCount = package->GetQuestCount();
        info.turn = GetSaveTurn(*package);
        info.difficulty = GetSaveDifficulty(*package);
        info.race = package->GetRaceId();
        info.level = package->GetLevel();
        info.author = package->GetAuthor();
        list.push_back(std::move(info));
    }
}

// A plain campaign is at turn 1; 0 is returned for a save whose current quest cannot be read.
int32_t GetSaveTurn(const CCampaignFile& package) {
    if (package.IsSave() == 0) return 1;
    CQuestEntry entry;
    return ReadCurrentQuest(package, entry) ? entry.turn : 0;
}

int32_t GetSaveDifficulty(const CCampaignFile& package) {
    if (package.IsSave() == 0) return LDifficultyLevel::L_EASY.GetValue();
    CQuestEntry entry;
    return ReadCurrentQuest(package, entry) ? entry.difficulty : 0;
}
