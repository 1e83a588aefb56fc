#pragma once
// Makes drawable images by name. A name stands for one image or for an animation (a list of frame
// names); each frame is drawn piece by piece, the pieces from the packer, from its page's texture
// out of the store. One name gives a still image, several an animation the animator advances.
// Images may outlive the factory: they share its store, packer and loader, which go with the last
// of them.
#include "Display2/IKyImage2.h"
#include "KyBase/refcount_ptr.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CImgPacker;
class CImgStore2;

class CImgFactory {
public:
    // Tells whether a name is an animation.
    class FactoryLoader {
    public:
        virtual ~FactoryLoader() = default;
        // Clears `frames` and fills it with the frame names of the name; the name alone for a plain
        // image, nothing for a name the loader does not know.
        virtual void GetAnimationFrames(const char* name, std::vector<std::string>& frames) = 0;
    };

    // Turns the page ids of one pack into ids unique among all packs.
    class IdManager {
    public:
        virtual ~IdManager() = default;
        virtual uint32_t ToGlobal(uint32_t localId) = 0;
        virtual uint32_t ToLocal(uint32_t globalId) = 0;
    };

    // What the factory hands out.
    class Image : public IKyImage2 {
    public:
        // The frame's image (owned by this one), null for an index not below the frame count.
        virtual IKyImage2* GetFrameImage(uint32_t index) = 0;
        // True while the image advances by itself.
        virtual bool IsAnimating() = 0;
    };

    // What the factory and its images share.
    struct Internals;

    CImgFactory(std::unique_ptr<CImgStore2> store, std::unique_ptr<CImgPacker> packer,
                std::unique_ptr<FactoryLoader> loader);
    ~CImgFactory();
    CImgFactory(const CImgFactory&) = delete;
    CImgFactory& operator=(const CImgFactory&) = delete;

    // The image of the name: `out` is emptied first and receives a CImgFactory::Image on success.
    // Page ids from the packer go through `ids` (when given) before the store sees them.
    bool CreateImage(const char* name, bool mirrored, std::unique_ptr<IKyImage2>& out, IdManager* ids);

    CImgStore2& GetStore();
    CImgPacker& GetPacker();

private:
    refcount_ptr<Internals> m_internals;
};
