#pragma once
// The campaign packages (".csg") of a folder: campaign saves (mode 0) or campaigns (mode 1), each
// with what a menu shows of it.
#include "GlobalData/CNorvastID.h"

#include <cstdint>
#include <string>
#include <vector>

class CCampaignFile;

struct CCampaignFileInfo {
    std::string path;
    std::string name;
    std::string description;
    int32_t questCount = 0;
    int32_t turn = 0;
    int32_t difficulty = 0;
    CNorvastID race;
    int32_t level = 0;
    std::string author;
};

class CCampaignFileList {
public:
    static constexpr int kSaves = 0;
    static constexpr int kCampaigns = 1;

    CCampaignFileList(const std::string& folder, int mode);
    size_t Size() const { return m_files.size(); }
    const CCampaignFileInfo& At(size_t index) const { return m_files[index]; }

private:
    std::vector<CCampaignFileInfo> m_files;
};

// Appends the packages of `folder` (files ending in ".csg", in any letter case) that open and whose kind
// suits the mode; nothing for an empty folder path or another mode. Files come in the order the folder lists
// them.
void ListCampaignFiles(const std::string& folder, std::vector<CCampaignFileInfo>& list, int mode);
// A campaign: turn 1 and the easy difficulty's value. A campaign save: the turn and difficulty of
// its "K2CC_Current.sg" (0 when that header does not read).
int32_t GetSaveTurn(const CCampaignFile& package);
int32_t GetSaveDifficulty(const CCampaignFile& package);
