#pragma once
// The loaders of the capital picture: one process-wide object that turns a layer's name into a
// picture of the capital image pack and plays the sound of the same name from the capital wave
// store, and reports each failure to the general log as "CityLoaders: Error of type %s with '%s'".
// Sounds play only between Activate and Deactivate (while the city interface is active).
#include "Display2/IKyImage2.h"
#include "KyBase/refcount_ptr.h"

class CLogFile;

// A picture of the capital that can tell whether it is playing its frames by itself.
class ICity2DImage : public IKyImage2 {
public:
    virtual bool IsAnimating() = 0;
};

class ICityLoadersImages {
public:
    virtual ~ICityLoadersImages() = default;
    virtual void Activate() = 0;
    virtual void Deactivate() = 0;
    // A new picture owned by the caller, or null.
    virtual ICity2DImage* GetImage(const char* name, bool imageFlag) = 0;
};

class ICityLoadersSounds {
public:
    virtual ~ICityLoadersSounds() = default;
    virtual void Activate() = 0;
    virtual void Deactivate() = 0;
    virtual bool PlaySound(const char* name) = 0;
    virtual void StopAll() = 0;
};

class CCityLoaders {
public:
    CCityLoaders(const refcount_ptr<ICityLoadersImages>& images,
                 const refcount_ptr<ICityLoadersSounds>& sounds, CLogFile* log);
    CCityLoaders(const CCityLoaders&) = delete;
    CCityLoaders& operator=(const CCityLoaders&) = delete;

    // Makes the loaders over the image pack and the wave store and makes them the process-wide
    // ones (releasing any earlier ones). Always true: the capital screen can do without its
    // pictures and sounds. Each file that does not open is logged as one line.
    static bool Init(CLogFile* log, const char* imagesPath, const char* soundsPath);
    // Makes `loaders` the process-wide ones; an empty handle releases them.
    static void Install(const refcount_ptr<CCityLoaders>& loaders);
    // Empty before Init.
    static refcount_ptr<CCityLoaders> GetRef();

    // Images, then sounds.
    void Activate();
    // Sounds, then images.
    void Deactivate();
    bool IsActive() const { return m_active; }
    // Null when the picture cannot be had (reported with the type "IMAGE").
    ICity2DImage* GetImage(const char* name, bool imageFlag);
    // False when the sound does not start (reported with the type "SOUND").
    bool PlaySound(const char* name);

private:
    void Report(const char* type, const char* name);

    refcount_ptr<ICityLoadersImages> m_images;
    refcount_ptr<ICityLoadersSounds> m_sounds;
    CLogFile* m_log;
    bool m_active = false;
};
