/*
 * Opens one pack and wires a CImgFactory to it through three adaptors that share the pack, its
 * contents and its loader. Create refuses a pack without a readable index before it takes an id
 * base. Afterwards image requests go to the CImgFactory along with the pack's id manager, while
 * the name lists come straight from the contents.
 */
#include "FFImgFactory/CFFImgFactory.h"

#include "Display2/CKyPresentationManager.h"
#include "FFImgFactory/CFFContents.h"
#include "FFImgFactory/CFFFactory.h"
#include "ImageDb2/CImgFactory.h"
#include "KyFile/CLogFile.h"
#include "KyPack/CNamedRecordDb.h"

#include <string>

struct CFFImgFactory::Impl {
    refcount_ptr<FFPackShared> shared;
    std::unique_ptr<CImgFactory> factory;
    refcount_ptr<CIdManager> ids;
    std::string path;

    // Drops the handle's share last, after the factory whose adaptors hold theirs; FFPackShared
    // itself goes only when no holder is left.
    ~Impl() {
        ids = refcount_ptr<CIdManager>();
        factory.reset();
        shared = refcount_ptr<FFPackShared>();
    }
};

CFFImgFactory::CFFImgFactory(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

CFFImgFactory::~CFFImgFactory() = default;

std::unique_ptr<CFFImgFactory> CFFImgFactory::Create(const char* path, bool dropNames) {
    std::unique_ptr<CNamedRecordDb> pack(CNamedRecordDb::Open(path));
    if (!pack) return nullptr;
    // The contents borrow the pack; declared after it, they are destroyed first when the index is
    // refused.
    auto contents = std::make_unique<CFFContents>(pack.get());
    // The index is read before the base is taken, so a pack refused uses none.
    if (!contents->Init(dropNames)) {
        const refcount_ptr<CKyPresentationManager> manager = GetPresentationManager();
        if (manager && manager->GetLog())
            manager->GetLog()->Write(("FFImgFactory: no index in '" + std::string(path) + "'").c_str());
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    // Bases are 100000 apart: with two packs opened before, the third gets 2 * 100000 = 200000.
    impl->ids.reset(new CIdManager(g_ffFactoryCount * CIdManager::kIdsPerPack));
    ++g_ffFactoryCount;
    impl->shared.reset(new FFPackShared);
    // The raw contents pointer stays good through the moves below, as moving a unique_ptr leaves
    // the object where it is.
    impl->shared->factory = std::make_unique<CFFFactory>(contents.get(), impl->ids);
    impl->shared->contents = std::move(contents);
    impl->shared->pack = std::move(pack);
    impl->factory = std::make_unique<CImgFactory>(
        std::make_unique<CImgStore2>(std::make_unique<CImgStore2LoaderWeakDup>(impl->shared)),
        std::make_unique<CImgPacker>(std::make_unique<CImgPackerLoaderWeakDup>(impl->shared)),
        std::make_unique<CImgFactoryAnimLoaderWeakDup>(impl->shared));
    return std::unique_ptr<CFFImgFactory>(new CFFImgFactory(std::move(impl)));
}

bool CFFImgFactory::CreateImage(const char* name, bool mirrored, std::unique_ptr<IKyImage2>& out) {
    return m_impl->factory->CreateImage(name, mirrored, out, m_impl->ids.get());
}

const std::vector<std::string>& CFFImgFactory::GetImageNames() const {
    return m_impl->shared->contents->GetImageNames();
}

const std::vector<std::string>& CFFImgFactory::GetAnimationNames() const {
    return m_impl->shared->contents->GetAnimationNames();
}

const std::string& CFFImgFactory::GetPath() const {
    return m_impl->path;
}

uint32_t CFFImgFactory::GetIdBase() const {
    return m_impl->ids->GetBase();
}
