#pragma once
// The loader of an image pack for the image factory, the page store and the image packer: it answers
// all three from the pack's contents. Each of the three owns a small adaptor that forwards to it; the
// adaptors share what the loader reads (the pack, its contents and the loader itself) with the
// pack's factory handle, so images that outlive the handle still read a live pack.
#include "FFImgFactory/CIdManager.h"
#include "FFImgFactory/FFPageDesc.h"
#include "ImageDb2/CImgFactory.h"
#include "ImageDb2/CImgPacker.h"
#include "ImageDb2/CImgStore2.h"
#include "KyBase/refcount_ptr.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CFFContents;
class CNamedRecordDb;

class CFFFactory : public CImgFactory::FactoryLoader,
                   public CImgStore2::Store2Loader,
                   public CImgPacker::PackerLoader {
public:
    CFFFactory(CFFContents* contents, const refcount_ptr<CIdManager>& ids);

    // The frame names of an animation; the name alone for a name that is no animation or whose
    // frame list cannot be read.
    void GetAnimationFrames(const char* name, std::vector<std::string>& frames) override;

    void EnumPages(std::set<uint32_t>& pages) override;
    // sizeof(FFImg) for an image whose page description can be read (it is then cached), else 0.
    size_t GetImageObjectSize(const char* name, bool mirrored) override;
    // An FFImg over the cached description of the page (a global id), or null.
    CImgStore2::Image* CreatePageImage(uint32_t pageId, bool mirrored, void* block) override;

    const std::vector<std::string>& GetImageNameList() override;
    // 0, and false, for an image whose page lists no part of its name.
    size_t GetPackedSize(const char* name, bool mirrored) override;
    bool FillPacked(const char* name, bool mirrored, uint32_t* pageId, PackedImage** packed,
                    void* block) override;

private:
    // The part of the image on its page, with the page's description; null when there is none.
    const FFPagePart* FindPart(const char* name, bool mirrored, uint32_t* pageId, FFPageDescRef& desc);

    CFFContents* m_contents;
    refcount_ptr<CIdManager> m_ids;
};

// What the three adaptors and the factory handle share; destroyed with the last of them, loader
// first, the pack last.
struct FFPackShared {
    std::unique_ptr<CNamedRecordDb> pack;
    std::unique_ptr<CFFContents> contents;
    std::unique_ptr<CFFFactory> factory;
    ~FFPackShared();
};

class CImgStore2LoaderWeakDup : public CImgStore2::Store2Loader {
public:
    explicit CImgStore2LoaderWeakDup(const refcount_ptr<FFPackShared>& shared) : m_shared(shared) {}
    void EnumPages(std::set<uint32_t>& pages) override { m_shared->factory->EnumPages(pages); }
    size_t GetImageObjectSize(const char* name, bool mirrored) override {
        return m_shared->factory->GetImageObjectSize(name, mirrored);
    }
    CImgStore2::Image* CreatePageImage(uint32_t pageId, bool mirrored, void* block) override {
        return m_shared->factory->CreatePageImage(pageId, mirrored, block);
    }

private:
    refcount_ptr<FFPackShared> m_shared;
};

class CImgPackerLoaderWeakDup : public CImgPacker::PackerLoader {
public:
    explicit CImgPackerLoaderWeakDup(const refcount_ptr<FFPackShared>& shared) : m_shared(shared) {}
    const std::vector<std::string>& GetImageNameList() override {
        return m_shared->factory->GetImageNameList();
    }
    size_t GetPackedSize(const char* name, bool mirrored) override {
        return m_shared->factory->GetPackedSize(name, mirrored);
    }
    bool FillPacked(const char* name, bool mirrored, uint32_t* pageId, PackedImage** packed,
                    void* block) override {
        return m_shared->factory->FillPacked(name, mirrored, pageId, packed, block);
    }

private:
    refcount_ptr<FFPackShared> m_shared;
};

class CImgFactoryAnimLoaderWeakDup : public CImgFactory::FactoryLoader {
public:
    explicit CImgFactoryAnimLoaderWeakDup(const refcount_ptr<FFPackShared>& shared) : m_shared(shared) {}
    void GetAnimationFrames(const char* name, std::vector<std::string>& frames) override {
        m_shared->factory->GetAnimationFrames(name, frames);
    }

private:
    refcount_ptr<FFPackShared> m_shared;
};
