// The type and flag tables and the summary's type and flags lines.
#include <gtest/gtest.h>

#include <string>

#include "MaterialText.h"
#include "nightquill.h"

namespace {

using namespace MaterialText;

TEST(MaterialText, TypeLines) {
    struct Case {
        int type;
        const char* line;
    };
    const Case cases[] = {
        // The engine's own values name the lines, so the tables cannot drift
        // from the types the engine draws.
        {NQ_MATERIAL_MODULATE, "Type: Modulate"},
        {NQ_MATERIAL_DETAIL_MAPPED, "Type: Detail Mapped"}, // the dialog says "Detail mapped"
        {NQ_MATERIAL_REFLECTION_ALPHA, "Type: Reflection Alpha"},
        {NQ_MATERIAL_PARALLAX_MAPPED, "Type: Parallax Mapped"},
        // Types no table names, possible only from a file, keep their line.
        {0, "Type: Unknown (0)"},
        {13, "Type: Unknown (13)"},
        {-1, "Type: Unknown (-1)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TypeLine(c.type), c.line) << "type " << c.type;
}

TEST(MaterialText, FlagsLines) {
    struct Case {
        int flags;
        const char* line;
    };
    const Case cases[] = {
        {0, "Flags: None"},
        {NQ_FLAG_FULLBRIGHT, "Flags: Fullbright"},
        {NQ_FLAG_FULLBRIGHT | NQ_FLAG_WIREFRAME, "Flags: Fullbright, Wireframe"},
        {NQ_FLAG_NO_CULL, "Flags: No cull"}, // the dialog's name says "No Cull"
        {NQ_FLAG_NO_Z_WRITE, "Flags: No Z-Write"},
        {255, "Flags: Fullbright, Flat-shaded, Fog, No cull, Wireframe, No Z-Depth, No Z-Write, "
              "Anisotropic"},
        // Bits above 128 are not named, and leave no separator behind.
        {256, "Flags: "},
        {256 | 2, "Flags: Flat-shaded"},
        {-1, "Flags: Fullbright, Flat-shaded, Fog, No cull, Wireframe, No Z-Depth, No Z-Write, "
             "Anisotropic"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FlagsLine(c.flags), c.line) << "flags " << c.flags;
}

// Every name of the type and flags dialogs is checked in the dialogs' own
// tables (DialogTest); here, what joins the flags line.
TEST(MaterialText, EveryFlagSummaryTextEndsInASeparator) {
    for (const char* text : kFlagSummaryTexts)
        EXPECT_EQ(std::string(text).substr(std::string(text).size() - 2), ", ") << text;
}

} // namespace
