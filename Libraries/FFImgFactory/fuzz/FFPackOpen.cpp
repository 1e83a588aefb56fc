// Builds an image pack from the input: four byte strings, each after its 32-bit length, become the
// records "-index.opt", "-images.opt", "-anims.opt" and the first page's PNG (its record made first,
// so its key is the first data key, as the seeds' index expects). Then opens it as an image
// factory, lists its names, creates every name plain and mirrored, and loads every page the index
// names into an 8-bit surface of the described size through the pack's page pictures.
#include "Display2/CLockedSurface.h"
#include "FFImgFactory/CFFContents.h"
#include "FFImgFactory/CFFFactory.h"
#include "FFImgFactory/CFFImgFactory.h"
#include "FFImgFactory/CFFPackWriter.h"
#include "FFImgFactory/FFImg.h"
#include "KyPack/CNamedRecordDb.h"
#include "PlatformBase/KyByteOrder.h"
#include "TestSupport/KyFuzzScratch.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kFuzzRecords[] = {"-page-1", "-index.opt", "-images.opt", "-anims.opt"};
// The input order of the four strings.
constexpr int kFuzzInputOrder[] = {1, 2, 3, 0};

void FuzzPut(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes) {
    uint8_t size[4];
    ky::PutLe32(size, static_cast<uint32_t>(bytes.size()));
    out.insert(out.end(), size, size + 4);
    out.insert(out.end(), bytes.begin(), bytes.end());
}

void WriteSeeds(const std::string& folder) {
    const std::string pack = folder + "/pack.tmp";
    CFFPackWriter writer;
    writer.SetLimits(64, 8);
    std::vector<uint8_t> palette(1024);
    for (int i = 0; i < 256; ++i)
        palette[4 * i] = palette[4 * i + 1] = static_cast<uint8_t>(i);
    writer.SetImageFormat(palette.data(), 0, 255);
    std::vector<uint8_t> pixels(24 * 16);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i % 7 ? i % 200 : 0);
    writer.AddImage("STILL", 24, 16, pixels.data(), 24);
    for (const char* frame : {"F1", "F2", "F3"})
        writer.AddImage(frame, 8, 8, pixels.data(), 24);
    writer.AddAnimation("RUN", {"F1", "F2", "F3"});
    if (!writer.Write(pack.c_str())) return;
    std::unique_ptr<CNamedRecordDb> db(CNamedRecordDb::Open(pack.c_str()));
    if (!db) return;
    std::vector<uint8_t> seed;
    for (int i : kFuzzInputOrder) {
        std::vector<uint8_t> bytes(db->GetRecordSize(kFuzzRecords[i]));
        db->ReadRecord(kFuzzRecords[i], bytes.data(), static_cast<uint32_t>(bytes.size()));
        FuzzPut(seed, bytes);
    }
    db.reset();
    std::remove(pack.c_str());
    FILE* f = std::fopen((folder + "/pack.seed").c_str(), "wb");
    if (!f) return;
    std::fwrite(seed.data(), 1, seed.size(), f);
    std::fclose(f);
}

// Loads the page of every image through a page picture, as the store would.
void FuzzLoadPages(CNamedRecordDb& db) {
    CFFContents contents(&db);
    if (!contents.Init(true)) return;
    CFFFactory loader(&contents, refcount_ptr<CIdManager>(new CIdManager(0)));
    for (const std::string& name : contents.GetImageNames())
        for (bool mirrored : {false, true}) {
            const size_t bytes = loader.GetImageObjectSize(name.c_str(), mirrored);
            if (bytes == 0) continue;
            if (bytes != sizeof(FFImg)) __builtin_trap();
            alignas(FFImg) uint8_t block[sizeof(FFImg)];
            const int32_t image = contents.FindImage(name);
            CImgStore2::Image* page = loader.CreatePageImage(contents.GetPageId(image), mirrored, block);
            if (!page) __builtin_trap();
            CKyPoint size;
            page->GetSize(&size);
            uint8_t palette[1024];
            page->GetPalette(palette);
            if (size.x > 0 && size.y > 0 && size.x <= 1152 && size.y <= 1152) {
                std::vector<uint8_t> pixels(static_cast<size_t>(size.x) * size.y);
                CLockedSurface surface(pixels.data(), CKyRect(0, 0, size.x, size.y), size.x, size.y, size.x,
                                       palette);
                page->Load(surface);
            }
            page->~Image();
            // Words, so that the header lies aligned.
            std::vector<uint64_t> packed((loader.GetPackedSize(name.c_str(), mirrored) + 7) / 8);
            uint32_t pageId = 0;
            PackedImage* header = nullptr;
            if (!packed.empty()) loader.FillPacked(name.c_str(), mirrored, &pageId, &header, packed.data());
        }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* seeds = std::getenv("KY_FUZZ_WRITE_SEEDS")) WriteSeeds(seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> records[4];
    size_t at = 0;
    for (int i : kFuzzInputOrder) {
        if (size - at < 4) break;
        const uint32_t length = ky::GetLe32(data + at);
        at += 4;
        const size_t take = length < size - at ? length : size - at;
        records[i].assign(data + at, data + at + take);
        at += take;
    }
    const kytest::FuzzScratchFile file("ffpackopen", ".ff");
    if (!CNamedRecordDb::Create(file.Path().c_str())) return 0;
    {
        std::unique_ptr<CNamedRecordDb> db(CNamedRecordDb::Open(file.Path().c_str()));
        if (!db) return 0;
        for (int i = 0; i < 4; ++i)
            if (!records[i].empty())
                db->AddRecord(kFuzzRecords[i], records[i].data(), static_cast<uint32_t>(records[i].size()));
    }
    if (std::unique_ptr<CFFImgFactory> factory = CFFImgFactory::Create(file.Path().c_str(), true)) {
        std::vector<std::string> names = factory->GetImageNames();
        names.insert(names.end(), factory->GetAnimationNames().begin(), factory->GetAnimationNames().end());
        for (const std::string& name : names)
            for (bool mirrored : {false, true}) {
                std::unique_ptr<IKyImage2> image;
                factory->CreateImage(name.c_str(), mirrored, image);
            }
    }
    std::unique_ptr<CNamedRecordDb> db(CNamedRecordDb::Open(file.Path().c_str()));
    if (db) FuzzLoadPages(*db);
    return 0;
}
