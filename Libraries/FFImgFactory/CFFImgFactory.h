#pragma once
// The image factory of one image pack: images and animations by name, drawn from the pack's pages.
// Each pack opened gets page ids of its own (see CIdManager).
#include "Display2/IKyImage2.h"

#include <memory>
#include <string>
#include <vector>

class CFFImgFactory {
public:
    // Opens the pack and reads its index. Null when the pack does not open, or has no "-index.opt"
    // (logged as "FFImgFactory: no index in '<path>'" to the presentation manager's log); a pack
    // refused uses no id base. With `dropNames` the pack's record names are freed once read.
    static std::unique_ptr<CFFImgFactory> Create(const char* path, bool dropNames);
    ~CFFImgFactory();
    CFFImgFactory(const CFFImgFactory&) = delete;
    CFFImgFactory& operator=(const CFFImgFactory&) = delete;

    // The image of the name, mirrored left for right or not: `out` is emptied first and receives the
    // image (a CImgFactory::Image) on success. Images may outlive the factory.
    bool CreateImage(const char* name, bool mirrored, std::unique_ptr<IKyImage2>& out);

    // The image and animation names of the index, in its order (byte order in a sound pack).
    const std::vector<std::string>& GetImageNames() const;
    const std::vector<std::string>& GetAnimationNames() const;
    const std::string& GetPath() const;
    // The pack's id base: 100000 times the packs opened before it.
    uint32_t GetIdBase() const;

    struct Impl;

private:
    explicit CFFImgFactory(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};
