#include "CDemoMapPage.h"

#include "CNorGameStandIns.h"
#include "ImgLib/CImageLibrary.h"
#include "ImgLib/Images/TerrainImg/TerrainImages.h"
#include "Interface/CInterfManager.h"
#include "IsoEngine/CIsoInterface.h"
#include "IsoEngine/IsoEngine.h"
#include "KyBase/KyRandom.h"
#include "KyBase/b_s.h"
#include "Menus/CGameSettings.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/ScenIdTypes.h"

namespace {

// The first human player of the map in the map's order; the empty identifier when there is none.
CNorvastID DemoMapHumanPlayer(const INorvastObjectMap& map) {
    for (auto it = map.Begin(), end = map.End(); !it->Equals(*end); it->Next()) {
        const CNorvastID* id = it->GetCurrentId();
        if (id && id->GetType() == kIdTypePlayer && IsHumanPlayer(*id, &map)) return *id;
    }
    return CNorvastID();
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
    if (!OpenSampleToolScenario(gameDir, m_scenario)) {
        error = "the sample scenario of " + gameDir + " does not open";
        return false;
    }
    m_settings = ReadGameSettings(gameDir.c_str());
    if (!m_settings || !m_settings->IsValid()) {
        error = "the settings of " + gameDir + " cannot be read";
        return false;
    }
    if (!NorLoadImageData(*m_settings, m_scenario.env.get(), error)) return false;
    b_s failed;
    if (!ImageLibraryCreate(m_settings->GetImgsFolder(), false, nullptr, &failed)) {
        error = failed.empty() ? "an image library exists already"
                               : "the pack " + failed.str() + " does not open";
        return false;
    }
    m_library = true;
    m_phase = std::make_unique<CNorPhaseGameStandIn>();
    const INorvastObjectMap* map = m_scenario.map.get();
    if (!m_phase->Start(map, *m_settings, error)) return false;
    // The view's cosmetic draws (start frames, fog variants, clouds) from a fixed seed: one picture.
    SeedRandomModulo(1);
    const CNorvastID human = DemoMapHumanPlayer(*map);
    SetIsoMapRecorder(&m_counter);
    m_phase->StartMapDisplay(map, *m_settings, human.IsEmpty() ? nullptr : &human);
    SetIsoMapRecorder(nullptr);

    const CKyRect screen(0, 0, 800, 600);
    m_view = new CIsoInterface(nullptr, &screen);
    if (!GetInterfManager()->PushInterface(m_view)) {
        delete m_view;
        m_view = nullptr;
        error = "the map view cannot be shown";
        return false;
    }
    // The human capital in the middle, else the map's middle cell.
    const CFortification* capital = human.IsEmpty() ? nullptr : GetPlayerCapital(human, map);
    const int32_t side = IsoEngineGetMapSize().x;
    m_view->CenterOn(capital ? capital->GetPosition() + CKyPoint(2, 2) : CKyPoint(side / 2, side / 2));
    return true;
}

CDemoMapPage::~CDemoMapPage() {
    SetIsoMapRecorder(nullptr);
    if (m_view) {
        GetInterfManager()->RemoveInterface(m_view);
        delete m_view;
    }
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
    return lines;
}
