/*
 * Tests that the sample dialog script loads, survives being written out and read back, and fails
 * in the expected way when altered. Most tests build a LoadedSampleScript, which writes the script
 * into its own temporary folder and loads it into its own registry, so they share no state. They
 * then inspect the resulting prototypes and the collected log lines. The text identifier test
 * instead reads the script source directly and looks its ids up in a CSV file.
 */
#include "SampleData/SampleScript.h"

#include "Interface/CAutoDialog.h"
#include "Interface/CAutoDialogFile.h"
#include "Interface/CDlgControlKinds.h"
#include "Interface/CDlgProtoDialog.h"
#include "Interface/CDlgPrototype.h"
#include "SampleData/SampleDataBuilder.h"
#include "TestSupport/KyTestCaseName.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

// Appends to a vector it does not own, so that vector must outlive the logger.
class SampleScriptLog : public CAutoDialog::ILogError {
public:
    explicit SampleScriptLog(std::vector<std::string>* lines) : m_lines(lines) {}
    void LogError(const char* text) override { m_lines->push_back(text); }

private:
    std::vector<std::string>* m_lines;
};

// The sample script (changed by a variant unless `variant` is empty) written into a game folder and
// loaded by a registry.
struct LoadedSampleScript {
    explicit LoadedSampleScript(const std::string& variant)
        : registry(refcount_ptr<CAutoDialog::IImageLoader>(),
                   refcount_ptr<CAutoDialog::ILogError>(new SampleScriptLog(&log)),
                   refcount_ptr<CAutoDialog::ITextLoader>()) {
        written = WriteSampleScript(SampleDataSourceDir(), dir.Path(), variant, error);
        // Loading is attempted only after a successful write. If the write fails, loaded stays
        // false and error, not log, is the place to look.
        loaded = written && registry.LoadScript((dir / kSampleScriptPath).c_str());
    }
    std::vector<std::string> Dialogs() const {
        std::vector<std::string> names;
        for (const auto& entry : registry.GetPrototypes())
            names.push_back(entry.first);
        return names;
    }

    kytest::TempDir dir;
    // Declared before registry so that it is destroyed after it, since the registry's logger holds
    // a pointer to this vector.
    std::vector<std::string> log;
    CAutoDialog registry;
    std::string error;
    bool written = false;
    bool loaded = false;
};

// Builds one control from a script line, taking the first token as the kind. Returns null for an
// unknown kind. The object is created inside raw memory of kind->size bytes, so the deleter must
// run the destructor and release the memory as two separate steps.
std::unique_ptr<CDlgPrototype, void (*)(CDlgPrototype*)> ReadControlLine(const std::string& line) {
    CDlgTokens tokens(line.c_str());
    const SDlgControlKind* kind = FindDlgControlKind(tokens.GetToken(0).c_str());
    std::unique_ptr<CDlgPrototype, void (*)(CDlgPrototype*)> proto(nullptr, [](CDlgPrototype* p) {
        p->~CDlgPrototype();
        ::operator delete(p);
    });
    if (!kind) return proto;
    proto.reset(kind->create(::operator new(kind->size)));
    proto->Parse(tokens);
    return proto;
}

TEST(SampleScriptTest, LoadsWithEveryKindAndTheMessageBox) {
    LoadedSampleScript script("");
    ASSERT_TRUE(script.written) << script.error;
    ASSERT_TRUE(script.loaded) << (script.log.empty() ? "" : script.log.front());
    EXPECT_TRUE(script.log.empty());
    EXPECT_EQ(script.Dialogs(), (std::vector<std::string>{"DLG_DEMO", "DLG_MESSAGE_BOX"}));

    const CDlgProtoDialog* demo = script.registry.FindPrototype("DLG_DEMO");
    std::set<int32_t> kinds;
    for (const auto& entry : demo->GetControls())
        kinds.insert(entry.second->GetKind());
    // The set drops repeats, so two controls of one kind count once and the size matches only if
    // enough different kinds appear.
    EXPECT_EQ(kinds.size(), static_cast<size_t>(kDlgControlKindCount));
    EXPECT_EQ(demo->GetClipArea(), (CKyRect{8, 8, 632, 472}));
    EXPECT_STREQ(demo->GetCursorName(), "DEMO_CURSOR");
    EXPECT_EQ(demo->GetCursorOffset(), (CKyPoint{4, 4}));
    EXPECT_FALSE(demo->GetAutoBackground());

    const CDlgProtoDialog* box = script.registry.FindPrototype("DLG_MESSAGE_BOX");
    EXPECT_TRUE(box->GetAutoBackground());
    EXPECT_EQ(box->GetClipArea(), box->GetArea());
    for (const char* name : {"TXT_INFO", "BTN_OK", "BTN_YES", "BTN_NO"})
        EXPECT_NE(box->FindControlPrototype(name), nullptr) << name;
}

TEST(SampleScriptTest, EveryControlLineWrittenReadsBackEqual) {
    LoadedSampleScript script("");
    ASSERT_TRUE(script.loaded);
    for (const auto& dialog : script.registry.GetPrototypes()) {
        for (const auto& control : dialog.second->GetControls()) {
            b_s written;
            // The first Write gives the reference text, so the comparison is between two written
            // forms and not with the layout of the script file.
            control.second->Write(written);
            auto again = ReadControlLine(written.str());
            ASSERT_TRUE(again) << written.c_str();
            EXPECT_EQ(again->GetKind(), control.second->GetKind());
            b_s rewritten;
            again->Write(rewritten);
            EXPECT_EQ(rewritten.str(), written.str());
        }
    }
}

TEST(SampleScriptTest, TextIdentifiersOfTheScriptHaveTexts) {
    std::string script;
    std::string error;
    ASSERT_TRUE(ReadSampleScript(SampleDataSourceDir(), script, error)) << error;
    const std::string texts = kytest::ReadText(SampleDataSourceDir() + "/Interf/Tapp.csv");
    const std::regex id("X[0-9]{3}TA[0-9]{4}");
    int found = 0;
    for (auto it = std::sregex_iterator(script.begin(), script.end(), id); it != std::sregex_iterator();
         ++it) {
        ++found;
        // The newline and comma make the id a whole first field: X001TA0002 is not satisfied by a
        // row starting X001TA00021.
        EXPECT_NE(texts.find("\n" + it->str() + ","), std::string::npos) << it->str();
    }
    // Without a minimum, a script with no matching ids would skip the loop and pass.
    EXPECT_GE(found, 5);
}

class BrokenScriptTest : public ::testing::TestWithParam<std::string> {};

TEST_P(BrokenScriptTest, FailsWithItsMessageAndKeepsTheDialogsBefore) {
    CSampleScriptVariant variant;
    std::string error;
    ASSERT_TRUE(
        variant.Read(SampleDataSourceDir() + "/" + kBrokenScriptFolder + "/" + GetParam() + ".txt", error))
        << error;
    LoadedSampleScript script(GetParam());
    ASSERT_TRUE(script.written) << script.error;
    EXPECT_FALSE(script.loaded);
    // A variant with a message must log exactly that one line; one without must fail to load
    // silently.
    if (variant.hasMessage)
        EXPECT_EQ(script.log, std::vector<std::string>{variant.message});
    else
        EXPECT_TRUE(script.log.empty()) << script.log.front();
    EXPECT_EQ(script.Dialogs(), variant.loaded);
}

// The variants are listed from the source folder before any test runs, each becoming its own test
// case.
INSTANTIATE_TEST_SUITE_P(Variants, BrokenScriptTest,
                         ::testing::ValuesIn(ListSampleScriptVariants(SampleDataSourceDir())),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return kytest::TestCaseName(info.param.c_str());
                         });

} // namespace
