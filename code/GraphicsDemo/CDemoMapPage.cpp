#include "CDemoMapPage.h"

#include "CNorAmbientSoundStandIn.h"
#include "CNorGameStandIns.h"
#include "DemoMapStart.h"
#include "ImgLib/CImageLibrary.h"
#include "ImgLib/Images/TerrainImg/TerrainImages.h"
#include "Interface/CInterface.h"
#include "Interface/CInterfManager.h"
#include "IsoEngine/CIsoInterface.h"
#include "IsoEngine/IsoEngine.h"
#include "KyBase/KyRandom.h"
#include "KyBase/b_s.h"
#include "Menus/CGameSettings.h"
#include "Display2/CFlatMap.h"
#include "Display2/CKyPresentationManager.h"
#include "PalMapLib/CPalMapInterf.h"
#include "PalMapLib/PalMap.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/ScenIdTypes.h"

#include <iterator>

namespace {

// The minimap's kinds of marks, each a range of marks.
struct DemoMinimapKind {
    const char* name;
    int32_t first, last;
};
constexpr DemoMinimapKind kDemoMinimapKinds[] = {
    {"capital", kPalMapCapitalHuman, kPalMapCapitalUndead},
    {"city", kPalMapCityNeutral, kPalMapCityUndead},
    {"stack", kPalMapStackNeutral, kPalMapStackUndead},
    {"crystal", kPalMapCrystalGold, kPalMapCrystalWhite},
    {"mountain", kPalMapMountain1, kPalMapMountain1 + 4},
    {"ruin", kPalMapRuin, kPalMapRuin},
};

// "minimap: capital 2 city 9 ..." over the minimap's marks; "minimap: none" without a minimap.
std::string DemoMinimapMarks() {
    refcount_ptr<CPalMapData> data = GetIsoViewHolder();
    if (!data) return "minimap: none";
    int counts[std::size(kDemoMinimapKinds)] = {};
    for (const CFlatMap::CObject& object : data->GetFlatMap()->GetObjectsInDrawOrder())
        for (size_t k = 0; k < std::size(kDemoMinimapKinds); ++k)
            for (int32_t mark = kDemoMinimapKinds[k].first; mark <= kDemoMinimapKinds[k].last; ++mark)
                if (data->GetIcon(mark) == object.icon) ++counts[k];
    std::string line = "minimap:";
    for (size_t k = 0; k < std::size(kDemoMinimapKinds); ++k)
        line += std::string(" ") + kDemoMinimapKinds[k].name + " " + std::to_string(counts[k]);
    return line;
}

} // namespace

void CDemoMapPage::LayerCounter::OnIsoMapOp(const IsoMapOp& op) {
    if (op.kind == IsoMapOp::Kind::Add) ++counts[op.layer];
}

CDemoMapPage::CDemoMapPage() = default;

std::unique_ptr<CDemoMapPage> CDemoMapPage::Create(const std::string& gameDir, std::string& error) {
    std::unique_ptr<CDemoMapPage> page(new CDemoMapPage());
    if (!page->Start(gameDir, error)) return nullptr;
    return page;
}

bool CDemoMapPage::Start(const std::string& gameDir, std::string& error) {
    if (!StartDemoMapPhase(gameDir, m_scenario, m_settings, m_library, m_phase, error)) return false;
    const INorvastObjectMap* map = m_scenario.map.get();
    // The view's cosmetic draws (start frames, fog variants, clouds) from a fixed seed: one picture.
    SeedRandomModulo(1);
    const CNorvastID human = DemoHumanPlayer(*map);
    SetIsoMapRecorder(&m_counter);
    m_phase->StartMapDisplay(map, *m_settings, human.IsEmpty() ? nullptr : &human);
    SetIsoMapRecorder(nullptr);

    // A plain interface over the screen holds the view and, drawn after it, the minimap; both get
    // the mouse.
    const CKyRect screen(0, 0, 800, 600);
    m_root = new CInterface(nullptr, &screen);
    m_view = new CIsoInterface(m_root, &screen);
    m_root->AddChild(m_view);
    if (!GetInterfManager()->PushInterface(m_root)) {
        delete m_root;
        m_root = nullptr;
        m_view = nullptr;
        error = "the map view cannot be shown";
        return false;
    }
    // The regions are made before the view's first move, which chooses the sounds.
    m_ambient = std::make_unique<CNorAmbientSoundStandIn>();
    refcount_ptr<CKyPresentationManager> presentation = GetPresentationManager();
    m_ambient->CreateAudioRegionCtrl(map, *m_settings, presentation ? presentation->GetLog() : nullptr);
    // The human capital in the middle, else the map's middle cell.
    const CFortification* capital = human.IsEmpty() ? nullptr : GetPlayerCapital(human, map);
    const int32_t side = IsoEngineGetMapSize().x;
    m_view->CenterOn(capital ? capital->GetPosition() + CKyPoint(2, 2) : CKyPoint(side / 2, side / 2));
    // The minimap in the bottom-right corner, as large as its texture; none when it was not made.
    if (refcount_ptr<CPalMapData> data = GetIsoViewHolder()) {
        const CKyPoint size = data->GetFlatMap()->GetTextureSize();
        const CKyRect area = CKyRect::FromPosSize(800 - size.x - 8, 600 - size.y - 8, size.x, size.y);
        auto* minimap = new CPalMapInterf(m_root, &area);
        m_root->AddChild(minimap);
        // The flat map follows the view; the frame sits on its view point.
        minimap->OnScroll(CKyPoint(), nullptr);
    }
    return true;
}

CDemoMapPage::~CDemoMapPage() {
    SetIsoMapRecorder(nullptr);
    if (m_root) {
        GetInterfManager()->RemoveInterface(m_root);
        delete m_root;
    }
    m_ambient.reset();
    m_phase.reset();
    GroundImageSet::Release();
    if (m_library) ImageLibraryRelease();
}

std::vector<std::string> CDemoMapPage::Describe() const {
    std::vector<std::string> lines;
    std::string line = "placed:";
    int inLine = 0;
    for (const auto& [layer, count] : m_counter.counts) {
        if (inLine == 11) {
            lines.push_back(line);
            line = "placed:";
            inLine = 0;
        }
        line += " " + layer + " " + std::to_string(count);
        ++inLine;
    }
    if (inLine > 0) lines.push_back(line);
    // Folded into the last line: the demonstration's summary keeps to a hundred lines.
    if (lines.empty()) lines.push_back("placed: nothing");
    lines.back() += "; " + DemoMinimapMarks();
    lines.back() += "; audio regions " + std::to_string(m_ambient ? m_ambient->GetRegionCount() : 0);
    return lines;
}
