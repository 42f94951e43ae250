// File watches: changes on disk, however a file is saved, reported as one
// GadgetAction of the queue once settled; deletions are not news.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "GuiInspect.h"
#include "TestFiles.h"

namespace {

namespace fs = std::filesystem;
using Files = std::vector<std::string>;

class FileWatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        gui::FlushEvents();
        a = (folder / "a.png").string();
        b = (folder / "b.png").string();
        Write(a, "first a");
        Write(b, "first b");
        watch = gui::CreateFileWatch();
        ASSERT_TRUE(watch);
        gui::SetWatchedFiles(watch, {a, b});
    }
    void TearDown() override {
        gui::FreeGadget(watch);
        gui::FlushEvents();
    }
    static void Write(const std::string& file, const std::string& text) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    }
    // Lets the toolkit run for a while; true when the watch raised its event.
    bool Raised(std::chrono::milliseconds within) {
        return nqtest::PollUntil(
            [&] {
                gui::ProcessPending();
                const auto queued = gui::PeekQueue();
                return std::any_of(queued.begin(), queued.end(), [&](const gui::Event& e) {
                    return e.id == gui::GadgetAction && e.source == watch;
                });
            },
            within);
    }
    // Waits (generously: the machine may be busy) for news and takes it.
    Files News() {
        EXPECT_TRUE(Raised(std::chrono::seconds(10)));
        gui::FlushEvents();
        return gui::TakeChangedFiles(watch);
    }
    // Nothing is reported over several looks.
    void ExpectQuiet() {
        EXPECT_FALSE(Raised(std::chrono::milliseconds(400)));
        EXPECT_EQ(gui::TakeChangedFiles(watch), Files{});
    }

    nqtest::TempDir temp{"nq-watch"};
    const fs::path folder = temp.Path();
    std::string a, b;
    gui::Gadget watch;
};

TEST_F(FileWatchTest, SavesInPlaceAndRenamesOverAreReportedUntilTaken) {
    ExpectQuiet(); // what is on disk when watching starts is not news

    Write(a + ".tmp", "second a, longer");
    fs::rename(a + ".tmp", a);
    EXPECT_TRUE(Raised(std::chrono::seconds(10)));
    gui::FlushEvents(); // as a modal loop drops it: raised again
    EXPECT_EQ(News(), Files{a});
    ExpectQuiet();

    // Two saves may land in one look or in two: together they are both news.
    Write(b, "second b");
    Write(a, "third a");
    Files both = News();
    if (both.size() == 1)
        both.push_back(News().at(0));
    std::sort(both.begin(), both.end());
    EXPECT_EQ(both, (Files{a, b}));
}

TEST_F(FileWatchTest, AFileThatDisappearsIsNewsOnlyWhenItIsBack) {
    fs::remove(a);
    ExpectQuiet();
    Write(a, "a again");
    EXPECT_EQ(News(), Files{a});

    // Files followed before keep what was seen of them; new ones start quiet.
    const std::string c = (folder / "c.png").string();
    Write(c, "c");
    gui::SetWatchedFiles(watch, {c, a});
    EXPECT_EQ(gui::WatchedFiles(watch), (Files{c, a}));
    ExpectQuiet();
    Write(b, "b is no longer followed");
    ExpectQuiet();
}

} // namespace
