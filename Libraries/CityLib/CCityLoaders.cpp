/*
 * Keeps the process-wide loaders in one slot, set by Install and read by GetRef, and passes
 * picture and sound requests on to the two loaders given at construction. Either loader may be
 * empty: its requests then fail and are logged like other failures.
 */
#include "CityLib/CCityLoaders.h"

#include "KyFile/CLogFile.h"

#include <string>

namespace {

// One formatted line through the log's Write, which a log of another kind may take over.
void CityLoadersLine(CLogFile* log, const std::string& line) {
    if (log) log->Write(line.c_str());
}

refcount_ptr<CCityLoaders>& CityLoadersSlot() {
    // Released with the other statics at program exit.
    static refcount_ptr<CCityLoaders> loaders;
    return loaders;
}

} // namespace

CCityLoaders::CCityLoaders(const refcount_ptr<ICityLoadersImages>& images,
                           const refcount_ptr<ICityLoadersSounds>& sounds, CLogFile* log)
    : m_images(images), m_sounds(sounds), m_log(log) {}

void CCityLoaders::Install(const refcount_ptr<CCityLoaders>& loaders) {
    CityLoadersSlot() = loaders;
}

refcount_ptr<CCityLoaders> CCityLoaders::GetRef() {
    return CityLoadersSlot();
}

void CCityLoaders::Activate() {
    if (m_images) m_images->Activate();
    if (m_sounds) m_sounds->Activate();
    // This only records the state; PlaySound does not test it and leaves a refusal to the sound
    // loader.
    m_active = true;
}

void CCityLoaders::Deactivate() {
    if (m_sounds) m_sounds->Deactivate();
    if (m_images) m_images->Deactivate();
    m_active = false;
}

ICity2DImage* CCityLoaders::GetImage(const char* name, bool imageFlag) {
    ICity2DImage* image = m_images ? m_images->GetImage(name, imageFlag) : nullptr;
    if (!image) Report("IMAGE", name);
    return image;
}

bool CCityLoaders::PlaySound(const char* name) {
    // A missing sound loader counts as a failure too, so a sound "BELL" then logs "CityLoaders:
    // Error of type SOUND with 'BELL'".
    const bool played = m_sounds && m_sounds->PlaySound(name);
    if (!played) Report("SOUND", name);
    return played;
}

void CCityLoaders::Report(const char* type, const char* name) {
    CityLoadersLine(m_log,
                    std::string("CityLoaders: Error of type ") + type + " with '" + (name ? name : "") + "'");
}
