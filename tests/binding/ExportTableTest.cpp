// The binding's export table: 310 decorated names in binding order, family by
// family, and every slot on the failure stub until the library is bound.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "EngineBinding.h"

namespace {

using namespace EngineBinding;

// Each family's first export and its size, in binding order.
struct Family {
    // The decorated name expected at the family's starting index; the whole suffix after '@' is
    // part of the name that must match.
    const char* first;
    int size;
};
// The sizes add up to 310: 2, 6, 15, 18, … 305, 308, 310. So a family added, dropped or resized in
// the binding must be changed here too, or every later start index shifts.
const Family kFamilies[] = {
    {"_nqLibInit@0", 2},
    {"_nqBillboardNode@4", 4},
    {"_nqCameraNode@4", 9},
    {"_nqCollisionSlide@56", 3},
    {"_nqDisplayOpen@20", 9},
    {"_nqGetColor@16", 6},
    {"_nqViewport@16", 7},
    {"_nqEmitterNode@8", 4},
    {"_nqAddZip@4", 1},
    {"_nqFileRead@4", 18},
    {"_nqXMLRead@4", 15},
    {"_nqFontLoad@4", 2},
    {"_nqMousePosition@8", 8},
    {"_nqKeyHit@4", 4},
    {"_nqJoyName@4", 4},
    {"_nqLightNode@4", 5},
    {"_nqMaterialCreate@4", 24},
    {"_nqMatrixCreate@0", 19},
    {"_nqMeshLoad@4", 13},
    {"_nqNodeEmpty@4", 42},
    {"_nqParticleDataCreate@4", 41},
    {"_nqSceneTexturePath@4", 8},
    {"_nqShaderRegister@28", 6},
    {"_nqStringToInt@4", 16},
    {"_nqTerrainNode@24", 2},
    {"_nqTextureLoad@8", 9},
    {"_nqVectorCreate@0", 24},
    {"_nqLoadPending@0", 3},
    {"_nqDisplayOffscreen@12", 2},
};

TEST(ExportTable, Holds310NamesInFamilyOrder) {
    ASSERT_EQ(ExportCount, 310);
    int index = 0;
    // Walks running offsets through the table. The first family starts at 0, the second at 2 and
    // the third at 6, so a miscount shows up at the first family after it.
    for (const Family& f : kFamilies) {
        EXPECT_STREQ(ExportName(index), f.first) << "family starting at " << index;
        index += f.size;
    }
    EXPECT_EQ(index, ExportCount);
    // The last family starts at 308 with size 2, so index 309 is its second member and the last
    // export overall.
    EXPECT_STREQ(ExportName(ExportCount - 1), "_nqDisplayPixels@12");
    // One past the end must give an empty string, not a name from another slot.
    EXPECT_STREQ(ExportName(ExportCount), "");
}

TEST(ExportTable, NamesAreDecoratedAndUnique) {
    // Leading zeros are rejected after '@', so "@04" fails while "@0" passes.
    const std::regex decorated("_nq[A-Za-z]+@(0|[1-9][0-9]*)");
    std::set<std::string> seen;
    for (int i = 0; i < ExportCount; ++i) {
        std::string name = ExportName(i);
        EXPECT_TRUE(std::regex_match(name, decorated)) << name;
        // The number after '@' must be a multiple of 4: "@56" passes, "@6" would fail.
        EXPECT_EQ(std::stoi(name.substr(name.find('@') + 1)) % 4, 0) << name;
        // insert reports false when the name was already in the set, which catches a duplicated
        // export.
        EXPECT_TRUE(seen.insert(name).second) << "twice: " << name;
    }
}

TEST(ExportTable, EverySlotHoldsTheFailureStubUntilBound) {
    for (int i = 0; i < ExportCount; ++i) {
        EXPECT_FALSE(SlotBound(i)) << ExportName(i);
        // Compared by address, so a slot holding any other function, or null, fails.
        EXPECT_EQ(Slot(i), reinterpret_cast<void*>(&FailureStub)) << ExportName(i);
    }
}

} // namespace
