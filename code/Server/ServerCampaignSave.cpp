// The logic's campaign save (see CNorServerLogicCore::WriteCampaignSave).
#include "Campaign/CCampaignFile.h"
#include "Campaign/CQuestList.h"
#include "Server/CNorServerLogicCore.h"

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace {

constexpr char kCampaignCurrentQuest[] = "K2CC_Current.sg";

// Whether `path` names a file inside `folder` (after resolving "..", links and the like).
bool CampaignPathInside(const std::filesystem::path& path, const std::string& folder) {
    // `path` must already be canonical, as only the folder is resolved here. Comparing by path
    // elements keeps out a sibling with a similar name: under root /g/Campaign, /g/Campaign/a.x
    // becomes "a.x" and passes, while /g/CampaignOld/a.x becomes "../CampaignOld/a.x" and fails.
    // The folder itself (".") and a path with no relative form (empty) fail too.
    std::error_code ec;
    const std::filesystem::path root = std::filesystem::weakly_canonical(folder, ec);
    if (ec || root.empty()) return false;
    const std::filesystem::path relative = path.lexically_relative(root);
    return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

} // namespace

std::string CNorServerLogicCore::GetCampaignFolder() const {
    if (!m_campaignFolder.empty()) return m_campaignFolder;
    return (m_gameFolder.empty() ? std::string(".") : m_gameFolder) + "/Campaign";
}

// Each check comes before the first write, so a refused save leaves no file behind. The steps
// depend on each other: the path is resolved before it is compared with the folders, and the
// quests are loaded before the index is held against their count.
bool CNorServerLogicCore::WriteCampaignSave(const std::string& name, const std::string& savePath,
                                            const std::string& campaignFile, int32_t campaignIndex) {
    namespace fs = std::filesystem;
    // A relative package path is one of the game folder, as the game's own folders are.
    fs::path given(campaignFile);
    if (given.is_relative()) given = fs::path(m_gameFolder.empty() ? "." : m_gameFolder) / given;
    std::error_code ec;
    const fs::path package = fs::weakly_canonical(given, ec);
    if (ec ||
        !(CampaignPathInside(package, GetCampaignFolder()) || CampaignPathInside(package, GetSaveFolder()))) {
        LogLine("Campaign save refused: the campaign '" + campaignFile + "' is outside the campaign folders");
        return false;
    }
    CQuestList quests;
    const std::unique_ptr<CCampaignFile> campaign = quests.Load(package.string());
    // Every quest of the order must read, or the save would skip the ones that do not.
    if (!campaign || int32_t(quests.Size()) != campaign->GetQuestCount()) {
        LogLine("Campaign save failed: the campaign '" + campaignFile + "' does not open");
        return false;
    }
    if (campaignIndex < 0 || campaignIndex >= campaign->GetQuestCount()) {
        LogLine("Campaign save refused: the campaign has no quest " + std::to_string(campaignIndex));
        return false;
    }
    // The save is a shorter campaign that starts with the running game: its first entry takes its
    // content from the file at savePath, and the later quests follow unchanged. With index 2 of 5
    // quests it holds three entries: the running one, then 3 and 4.
    CQuestList save;
    CQuestEntry current = quests[size_t(campaignIndex)];
    current.memberName = kCampaignCurrentQuest;
    current.sourcePath = savePath;
    current.sourceKind = CQuestEntry::kPlainFile;
    save.Add(current);
    for (size_t i = size_t(campaignIndex) + 1; i < quests.Size(); ++i)
        save.Add(quests[i]);
    // Taken over from the loaded campaign, so the save carries the same name, race and level.
    CCampaignDescription description;
    description.race = campaign->GetRaceId();
    description.name = campaign->GetName();
    description.description = campaign->GetDescription();
    description.author = campaign->GetAuthor();
    description.level = campaign->GetLevel();
    const std::string target = GetSaveFolder() + "/" + name + ".csg";
    if (!save.SaveAs(1, description, target)) {
        LogLine("Campaign save to '" + target + "' failed");
        return false;
    }
    return true;
}
