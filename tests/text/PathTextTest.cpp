// Path texts built from requester answers: separators, folder texts, and
// names made relative to the working folder.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "PathText.h"

namespace {

TEST(PathText, ForwardSlashesAndFolderText) {
    EXPECT_EQ(PathText::ForwardSlashes("C:\\media\\textures\\a.png"), "C:/media/textures/a.png");
    EXPECT_EQ(PathText::FolderText("/home/me/media"), "/home/me/media/");
    EXPECT_EQ(PathText::FolderText("/home/me/media/"), "/home/me/media/");
    EXPECT_EQ(PathText::FolderText("materials\\"), "materials/");
    EXPECT_EQ(PathText::FolderText(""), "/");
}

TEST(PathText, Normalised) {
    struct Case {
        const char* path;
        const char* normal;
    };
    const Case cases[] = {
        {"/a/./b//c", "/a/b/c"},
        {"/a/b/../c", "/a/c"},
        {"/../a", "/a"},
        {"a/../../b", "../b"},
        {"a/b/", "a/b/"},
        {"/a/b/..", "/a"},
        {"./", "."},
        {"", "."},
        {"/", "/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PathText::Normalised(c.path), c.normal) << '"' << c.path << '"';
}

TEST(PathText, RelativeTo) {
    struct Case {
        const char* path;
        const char* folder;
        const char* relative;
    };
    const Case cases[] = {
        {"/m/textures/a.png", "/m/", "textures/a.png"},
        {"/m/textures/a.png", "/m", "textures/a.png"},
        {"/m//textures/./a.png", "/m/", "textures/a.png"},
        // Outside: kept whole, even when it starts with the folder's text.
        {"/media2/a.png", "/media/", "/media2/a.png"},
        {"/other/a.png", "/m/", "/other/a.png"},
        // Leaving the folder through ".." names the place it reaches.
        {"/m/../x/a.png", "/m/", "/x/a.png"},
        // No folder: the path as given.
        {"/m/./a.png", "", "/m/./a.png"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PathText::RelativeTo(c.path, c.folder), c.relative)
            << '"' << c.path << "\" in \"" << c.folder << '"';
    }
}

// Inside a folder or not: the drop of a mesh keeps only names inside the
// working folder, whatever the spelling of the path.
TEST(PathText, Inside) {
    struct Case {
        const char* path;
        const char* folder;
        const char* inside; // nullptr: outside
    };
    const Case cases[] = {
        {"/m/meshes/a.b3d", "/m/", "meshes/a.b3d"},
        {"/m/./meshes//a.b3d", "/m", "meshes/a.b3d"},
        {"/x/../m/a.b3d", "/m/", "a.b3d"},
        {"/a.b3d", "/", "a.b3d"},
        // Outside, though the path changes when normalised or shares the
        // folder's text.
        {"/other/./a.b3d", "/m/", nullptr},
        {"/media2/a.b3d", "/media/", nullptr},
        {"/m/../a.b3d", "/m/", nullptr},
        // The folder itself, and no folder at all.
        {"/m/", "/m/", nullptr},
        {"/m", "/m/", nullptr},
        {"/m/a.b3d", "", nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> inside = PathText::Inside(c.path, c.folder);
        SCOPED_TRACE(std::string(c.path) + " in \"" + c.folder + '"');
        if (c.inside)
            EXPECT_EQ(inside, std::string(c.inside));
        else
            EXPECT_EQ(inside, std::nullopt);
    }
}

} // namespace
