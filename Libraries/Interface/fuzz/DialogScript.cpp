// Reads the input as a dialog script. Every dialog that loads is built under a parent covering a
// parent, with images answered for every name and texts for every identifier, and each of its
// control lines is written, read back and written again. A field holding a comma or a quote may
// read back differently (or not at all); equal fields for the other lines are the tests' part.
#include "Interface/CAutoDialog.h"
#include "Interface/CAutoDialogFile.h"
#include "Interface/CDialogInterf.h"
#include "Interface/CDlgControlKinds.h"
#include "Interface/CDlgProtoDialog.h"
#include "Interface/CDlgPrototype.h"
#include "Interface/CImage2Drawn.h"
#include "TestSupport/KyFuzzScratch.h"
#include "TestSupport/KyTextTestSupport/KyFixtureFonts.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

namespace {

class ScriptFuzzImages : public CAutoDialog::IImageLoader {
public:
    IKyImage2* GetImage(const char* name, const CKyPoint&) override {
        // A name of "-" answers no image, as a missing picture does.
        return name && name[0] == '-' ? nullptr : new CImage2Fill(8, 8);
    }
};

class ScriptFuzzLog : public CAutoDialog::ILogError {
public:
    void LogError(const char* text) override {
        if (!text) __builtin_trap();
    }
};

class ScriptFuzzTexts : public CAutoDialog::ITextLoader {
public:
    bool LoadText(b_s& text) override {
        if (text.length() != 10) return false;
        text = "A text, long enough to wrap in a narrow box";
        return true;
    }
};

struct ScriptFuzzProtoDeleter {
    void operator()(CDlgPrototype* proto) const {
        proto->~CDlgPrototype();
        ::operator delete(proto);
    }
};

void CheckLineReadsBack(CDlgPrototype& control) {
    b_s written;
    control.Write(written);
    CDlgTokens tokens(written.c_str());
    const SDlgControlKind* kind = FindDlgControlKind(tokens.GetToken(0).c_str());
    if (!kind || kind->code != control.GetKind()) __builtin_trap();
    std::unique_ptr<CDlgPrototype, ScriptFuzzProtoDeleter> again(kind->create(::operator new(kind->size)));
    try {
        again->Parse(tokens);
    } catch (const CAutoDialogException&) {
        return;
    }
    b_s rewritten;
    again->Write(rewritten);
    if (rewritten.empty()) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* folder = std::getenv("KY_FUZZ_WRITE_SEEDS");
    if (!folder) return 0;
    const std::string seed = "DIALOG,DLG_A,0,0,300,200,BACK,CUR,1,2,4,4,290,190,0\nBEGIN\n"
                             "\tIMAGE\tPIC,0,0,20,20,IMG,\"tip, with comma\"\n"
                             "\tBUTTON\tBTN,20,0,40,20,A,B,C,D,\"X100TA0001\",1,13,65\n"
                             "\tBUTTONSD\tBSD,40,0,60,20,\"Ok\",\"\",0,1,7,112\n"
                             "\tTOGGLE\tTG,0,20,20,40,a,b,c,d,e,f,g,\"\",32\n"
                             "\tTOGGLESD\tTS,20,20,40,40,\"x\",\"y\",\"\",\"\",49\n"
                             "\tRADIO\tRAD,TG,TS\n"
                             "\tTEXT\tTX,0,40,100,60,\\fNormal;,\"X100TA0002\",\"\"\n"
                             "\tEDIT\tED,0,60,100,80,\"\",4,\"\",1,1\n"
                             "\tLBOX\tLP,100,0,200,100,10,10,1,1,BTN,BSD,,,,,BTN,S,N,1,\"\",1\n"
                             "\tTLBOX\tLT,200,0,300,100,2,2,0,BTN,,,,,,,\"\",\"\",S,N,1,\"\",0\n"
                             "\tSCROLL\tSC,0,100,100,110,T,H,BTN,BSD,\"\"\n"
                             "\tSPIN\tSP,0,120,60,140,BTN,BSD,\"\",\"\",1\n"
                             "END\n"
                             "DIALOG,DLG_B,0,0,100,100,,,,,0,0,1,1,1\nBEGIN\nEND\n";
    FILE* f = std::fopen((std::string(folder) + "/script.dlg").c_str(), "wb");
    if (f) {
        std::fwrite(seed.data(), 1, seed.size(), f);
        std::fclose(f);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const kytest::FuzzScratchFile scratch("DialogScript", ".dlg");
    static const bool fonts = kytest::RegisterFixtureFonts();
    (void)fonts;
    if (!scratch.Write(data, size)) return 0;
    CAutoDialog registry(refcount_ptr<CAutoDialog::IImageLoader>(new ScriptFuzzImages),
                         refcount_ptr<CAutoDialog::ILogError>(new ScriptFuzzLog),
                         refcount_ptr<CAutoDialog::ITextLoader>(new ScriptFuzzTexts));
    registry.LoadScript(scratch.Path().c_str());
    CInterfFullScreen parent;
    for (const auto& entry : registry.GetPrototypes()) {
        const CKyRect& area = entry.second->GetArea();
        // Built at its own size, away from the origin, as a screen places it.
        const CKyRect rect = CKyRect::FromPosSize(7, 5, area.Width(), area.Height());
        std::unique_ptr<CDialogInterf> dialog(registry.BuildDialog(entry.first.c_str(), &parent, rect));
        for (const auto& control : entry.second->GetControls())
            CheckLineReadsBack(*control.second);
    }
    return 0;
}
