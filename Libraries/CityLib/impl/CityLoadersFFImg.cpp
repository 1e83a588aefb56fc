#include "CityLib/impl/CityLoadersFFImg.h"

#include "FFImgFactory/CFFImgFactory.h"
#include "KyFile/CLogFile.h"
#include "KySound/TSoundParams.h"

#include <string>

namespace {

void CityFilesLine(CLogFile* log, const std::string& line) {
    if (log) log->Write(line.c_str());
}

} // namespace

// The process-wide loaders are made here, over the loaders of this file.
bool CCityLoaders::Init(CLogFile* log, const char* imagesPath, const char* soundsPath) {
    auto* images = new CCityLoadersFFImg(imagesPath);
    auto* sounds = new CCityLoadersWdb(soundsPath);
    // The capital shows without its pictures or sounds, so a file that does not open only gets a line.
    if (!images->IsOpen())
        CityFilesLine(log,
                      std::string("CityLoaders: Error opening '") + (imagesPath ? imagesPath : "") + "'");
    if (!sounds->IsOpen())
        CityFilesLine(log,
                      std::string("CityLoaders: Error opening '") + (soundsPath ? soundsPath : "") + "'");
    Install(refcount_ptr<CCityLoaders>(new CCityLoaders(refcount_ptr<ICityLoadersImages>(images),
                                                        refcount_ptr<ICityLoadersSounds>(sounds), log)));
    return true;
}

CCityLoadersFFImg::CCityLoadersFFImg(const char* path) : m_factory(CFFImgFactory::Create(path, true)) {}

CCityLoadersFFImg::~CCityLoadersFFImg() = default;

ICity2DImage* CCityLoadersFFImg::GetImage(const char* name, bool) {
    std::unique_ptr<IKyImage2> picture;
    if (!m_factory || !name || !m_factory->CreateImage(name, false, picture) || !picture) return nullptr;
    return new CFFImgImage(std::move(picture));
}

bool CFFImgImage::IsAnimating() {
    // The pack factory makes only factory images; another picture does not play by itself.
    auto* image = dynamic_cast<CImgFactory::Image*>(m_picture.get());
    return image && image->IsAnimating();
}

CCityLoadersWdb::CCityLoadersWdb(const char* path) : m_store(WaveStoreCreate(path)) {}

CCityLoadersWdb::~CCityLoadersWdb() = default;

void CCityLoadersWdb::Activate() {
    m_player = WaveStoreCreatePlayer(m_store);
}

void CCityLoadersWdb::Deactivate() {
    m_player.reset();
}

bool CCityLoadersWdb::PlaySound(const char* name) {
    if (!m_player || !WaveStoreHasSound(m_player.get(), name)) return false;
    return WaveStorePlaySound(m_player.get(), name, TSoundParams(), KySampleEndCallback()) != 0;
}

void CCityLoadersWdb::StopAll() {
    if (m_player) WaveStoreStopAll(m_player.get());
}
