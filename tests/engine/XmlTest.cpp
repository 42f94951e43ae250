// The engine's XML reader and writer: round trips of awkward texts through a
// file with a non-ASCII name, hostile and malformed files that must neither
// crash the reader nor expand entities, and a writer that never leaves a
// half-written file behind.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Export.h"
#include "TestFiles.h"
#include "UniqueFd.h"

namespace {

namespace fs = std::filesystem;

// Node types as the reader reports them; the expected list below also uses 8 for a comment.
constexpr int kElement = 1, kText = 3, kEnd = 15;

struct Node {
    int type;
    std::string name, data;
    // Defaulted equality lets whole vectors of nodes be compared, and the printer below shows them
    // when they differ.
    bool operator==(const Node&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Node& n) {
    return out << "{" << n.type << ", \"" << n.name << "\", \"" << n.data << "\"}";
}

// Every node of the document, or none when the file does not open. Stops
// after `limit` nodes so that a reader that never ends fails the test.
std::vector<Node> ReadAll(const fs::path& file, bool& opened, std::size_t limit = 100000) {
    std::vector<Node> nodes;
    nq_handle reader = nqXMLRead(file.c_str());
    // opened is set before any node is read, so a file that opens but yields no nodes still counts
    // as opened.
    opened = reader != 0;
    // The size check comes before the read, so no node beyond limit is read. Reaching the limit
    // then fails the expectation below.
    while (reader && nodes.size() < limit && nqXMLReadNode(reader))
        nodes.push_back({nqXMLNodeType(reader), nqXMLNodeName(reader), nqXMLNodeData(reader)});
    EXPECT_LT(nodes.size(), limit);
    if (reader) {
        // A reader's close must return 1, even when the loop above stopped early.
        EXPECT_EQ(nqXMLClose(reader), 1);
    }
    return nodes;
}

using nqtest::FilesIn;
using nqtest::ReadFile;
using nqtest::WriteFile;

// folder_ is declared before dir, so the temporary directory already exists when dir is
// initialised from it.
class XmlTest : public ::testing::Test {
  protected:
    // Writes <root><name>text</name>...</root>, one element per line.
    bool WriteDocument(const fs::path& file,
                       const std::vector<std::pair<std::string, std::string>>& elements) {
        nq_handle w = nqXMLWrite(file.c_str());
        if (!w)
            return false;
        nqXMLWriteHeader(w);
        nqXMLWriteElement(w, "root", "", 0);
        nqXMLWriteLineBreak(w);
        for (const auto& [name, text] : elements) {
            nqXMLWriteElement(w, name.c_str(), "", 0);
            nqXMLWriteText(w, text.c_str());
            nqXMLWriteClosingTag(w, name.c_str());
            nqXMLWriteLineBreak(w);
        }
        nqXMLWriteClosingTag(w, "root");
        // Only the result of close is returned; the results of the calls before it are not
        // checked.
        return nqXMLClose(w) == 1;
    }

    nqtest::TempDir folder_{"nq-xml"};
    const fs::path dir = folder_.Path();
};

TEST_F(XmlTest, TextsRoundTripThroughAFileWithANonAsciiName) {
    const std::vector<std::string> texts = {
        "& < > \" '",
        "&amp; &lt; <![CDATA[x]]> ]]>",
        "/home/zoë/média/設定/😀/",
        "",
        " ",
        "  leading and trailing  ",
        "line\nbreak\ttab\r\nwindows",
        // Bytes XML cannot hold come back byte for byte.
        "/home/j\xe9r\xf4me/media/",
        "/tmp/a\x01b\x1f\x7f/",
        "\xc0\x80 \xed\xa0\x80 \xff",
    };
    std::vector<std::pair<std::string, std::string>> elements;
    for (std::size_t i = 0; i < texts.size(); ++i)
        elements.push_back({"v" + std::to_string(i), texts[i]});
    fs::create_directory(dir / "réglages");
    const fs::path file = dir / "réglages" / "paramètres.xml";
    ASSERT_TRUE(WriteDocument(file, elements));

    // The value of each element is the node right after its start.
    bool opened = false;
    std::vector<Node> nodes = ReadAll(file, opened);
    ASSERT_TRUE(opened);
    std::vector<std::string> read;
    // The i + 1 bound keeps nodes[i + 1] in range. An empty element has its end node next, and
    // that node's data is empty, so "" still reads back as "".
    for (std::size_t i = 0; i + 1 < nodes.size(); ++i)
        if (nodes[i].type == kElement && nodes[i].name != "root")
            read.push_back(nodes[i + 1].data);
    EXPECT_EQ(read, texts);
}

TEST_F(XmlTest, WritesOneElementPerLineWithoutATrailingLineBreak) {
    const fs::path file = dir / "settings.xml";
    nq_handle w = nqXMLWrite(file.c_str());
    ASSERT_NE(w, 0);
    nqXMLWriteHeader(w);
    nqXMLWriteElement(w, "settings", "", 0);
    nqXMLWriteLineBreak(w);
    nqXMLWriteElement(w, "path", "", 0);
    nqXMLWriteText(w, "/home/u/media/");
    nqXMLWriteClosingTag(w, "path");
    nqXMLWriteLineBreak(w);
    nqXMLWriteElement(w, "ravivadiZo", "", 0);
    nqXMLWriteLineBreak(w);
    nqXMLWriteClosingTag(w, "ravivadiZo");
    nqXMLWriteLineBreak(w);
    nqXMLWriteClosingTag(w, "settings");
    ASSERT_EQ(nqXMLClose(w), 1);
    // No line break follows </settings>, because none was written after it.
    EXPECT_EQ(ReadFile(file), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<settings>\n"
                              "<path>/home/u/media/</path>\n"
                              "<ravivadiZo>\n"
                              "</ravivadiZo>\n"
                              "</settings>");
}

TEST_F(XmlTest, TheNodeAfterAnElementStartIsItsTextOrItsEnd) {
    const fs::path file = dir / "doc.xml";
    WriteFile(file, "<a><!-- note --><b></b><c/><d>x</d><e><![CDATA[<y>]]></e></a>");
    bool opened = false;
    std::vector<Node> nodes = ReadAll(file, opened);
    ASSERT_TRUE(opened);
    // <c/> reads as a start and an end, just as <b></b> does. The CDATA section comes back as a
    // text node holding <y> as written.
    const std::vector<Node> expected = {
        {kElement, "a", ""}, {8, "#comment", " note "}, {kElement, "b", ""},
        {kEnd, "b", ""},     {kElement, "c", ""},       {kEnd, "c", ""},
        {kElement, "d", ""}, {kText, "#text", "x"},     {kEnd, "d", ""},
        {kElement, "e", ""}, {kText, "#text", "<y>"},   {kEnd, "e", ""},
        {kEnd, "a", ""},
    };
    EXPECT_EQ(nodes, expected);
}

// Whether the reader opens the file: a well-formed file opens, a malformed
// one gives no reader; for some hostile files either is sound.
enum class Opens { Yes, No, Either };

struct HostileCase {
    const char* label;
    std::string content;
    Opens opens;
};

// Each entity from l1 to l9 names the one before it ten times, so &l9; would expand to 10^9 copies
// of lol, three billion bytes.
const std::string kLaughs = R"(<?xml version="1.0"?>
<!DOCTYPE lolz [
 <!ENTITY lol "lol">
 <!ENTITY l1 "&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;">
 <!ENTITY l2 "&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;">
 <!ENTITY l3 "&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;">
 <!ENTITY l4 "&l3;&l3;&l3;&l3;&l3;&l3;&l3;&l3;&l3;&l3;">
 <!ENTITY l5 "&l4;&l4;&l4;&l4;&l4;&l4;&l4;&l4;&l4;&l4;">
 <!ENTITY l6 "&l5;&l5;&l5;&l5;&l5;&l5;&l5;&l5;&l5;&l5;">
 <!ENTITY l7 "&l6;&l6;&l6;&l6;&l6;&l6;&l6;&l6;&l6;&l6;">
 <!ENTITY l8 "&l7;&l7;&l7;&l7;&l7;&l7;&l7;&l7;&l7;&l7;">
 <!ENTITY l9 "&l8;&l8;&l8;&l8;&l8;&l8;&l8;&l8;&l8;&l8;">
]>
<settings><common><path>&l9;</path></common></settings>)";

std::vector<HostileCase> HostileCases(const fs::path& secret) {
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep = "<a>" + deep + "</a>";
    std::string garbage;
    for (int i = 0; i < 4096; ++i)
        garbage += static_cast<char>((i * 7919 + 13) % 256);
    return {
        {"empty file", "", Opens::No},
        {"cut short", "<settings><common><path>/home/u", Opens::No},
        {"not XML", "path = /home/u/media\nzoom = 5\n", Opens::No},
        {"binary garbage", garbage, Opens::No},
        {"mismatched tags", "<settings><path>x</common></settings>", Opens::No},
        {"two roots", "<a/><b/>", Opens::No},
        {"invalid UTF-8", "<a>\xff\xfe</a>", Opens::No},
        {"nested 5000 deep", deep, Opens::No},
        {"billion laughs", kLaughs, Opens::Either},
        {"external entity to a local file",
         "<!DOCTYPE s [<!ENTITY x SYSTEM \"file://" + secret.string() +
             "\">]><s><path>&x;</path></s>",
         Opens::Yes},
        {"external DTD", "<!DOCTYPE s SYSTEM \"" + secret.string() + "\"><s><path>&x;</path></s>",
         Opens::Yes},
        {"parameter entity pulling in a file",
         "<!DOCTYPE s [<!ENTITY % p SYSTEM \"" + secret.string() + "\"> %p;]><s/>", Opens::Yes},
    };
}

TEST_F(XmlTest, HostileAndMalformedFilesNeitherCrashNorExpandEntities) {
    const fs::path secret = dir / "secret.txt";
    WriteFile(secret, "SECRET-CONTENT");
    // Each case checks whether the file opens, then that no node holds the referenced file's text
    // or two adjacent copies of lol.
    for (const HostileCase& c : HostileCases(secret)) {
        SCOPED_TRACE(c.label);
        // The same file is overwritten for every case.
        const fs::path file = dir / "hostile.xml";
        WriteFile(file, c.content);
        bool opened = false;
        std::vector<Node> nodes = ReadAll(file, opened);
        if (c.opens != Opens::Either) {
            EXPECT_EQ(opened, c.opens == Opens::Yes);
        }
        std::size_t textBytes = 0;
        for (const Node& n : nodes) {
            textBytes += n.data.size();
            EXPECT_EQ(n.data.find("SECRET"), std::string::npos);
            EXPECT_EQ(n.data.find("lollol"), std::string::npos);
        }
        // Caps all node data at under 1000 bytes, so an expansion that slipped past the string
        // checks above still fails.
        EXPECT_LT(textBytes, 1000u);
    }
}

TEST_F(XmlTest, FilesThatCannotBeReadGiveNoReader) {
    fs::create_directory(dir / "folder");
    // A FIFO nobody writes to is refused at once rather than waited on.
    ASSERT_EQ(mkfifo((dir / "fifo.xml").c_str(), 0644), 0);
    // /dev/null opens but holds no document, and fs::path() passes an empty string.
    for (const fs::path& file :
         {dir / "missing.xml", dir / "folder", dir / "fifo.xml", fs::path("/dev/null"), fs::path()})
        EXPECT_EQ(nqXMLRead(file.c_str()), 0) << file;
    EXPECT_EQ(nqXMLRead(nullptr), 0);
}

// Files whose declared encoding does not match their bytes are refused, and
// libxml2 says nothing about them on standard error.
TEST_F(XmlTest, FilesWhoseEncodingLiesAreRefusedQuietly) {
    // The UTF-16 bytes are given an explicit length because they contain zero bytes, which would
    // end a C string.
    const std::vector<std::pair<const char*, std::string>> files = {
        {"EUC-JP", "<?xml version=\"1.0\" encoding=\"EUC-JP\"?>\n<a>\xff\xff\xff</a>"},
        {"Shift_JIS", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<a>\x80\xa0\xfd</a>"},
        {"UTF-16", std::string("\xfe\xff\x00<\x00a\x00>\xd8\x00\x00<\x00/\x00a\x00>", 17)},
        {"GB18030", "<?xml version=\"1.0\" encoding=\"GB18030\"?>\n<a>\x81\x30\xff</a>"},
    };
    const fs::path captured = dir / "stderr";
    // Buffered output is flushed before fd 2 is swapped, so nothing written earlier lands in the
    // capture file.
    std::fflush(stderr);
    const nq::UniqueFd saved(dup(2));
    // O_CLOEXEC keeps the capture descriptor from being inherited across an exec.
    const nq::UniqueFd sink(open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    ASSERT_TRUE(saved && sink);
    // Until it is restored below, anything written to fd 2 goes to the capture file.
    dup2(sink.Get(), 2);
    std::vector<nq_handle> results;
    for (const auto& [what, bytes] : files) {
        WriteFile(dir / "doc.xml", bytes);
        results.push_back(nqXMLRead((dir / "doc.xml").c_str()));
        // Each file goes through both the plain reader and the material loader, so all eight
        // results must be 0.
        results.push_back(nqMaterialLoad((dir / "doc.xml").c_str()));
    }
    // Flushed again before fd 2 is restored, so stdio output from the loads reaches the capture
    // file instead of staying in the buffer.
    std::fflush(stderr);
    dup2(saved.Get(), 2);
    EXPECT_EQ(results, std::vector<nq_handle>(2 * files.size(), 0));
    EXPECT_EQ(ReadFile(captured), "");
}

TEST_F(XmlTest, WriterReplacesTheFileOnlyWhenTheDocumentIsComplete) {
    const fs::path file = dir / "settings.xml";
    WriteFile(file, "OLD");
    // A mode other than the default, so the check at the end shows that the replacement kept it.
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);

    // Nothing changes while the document is written, nor when it is unbalanced.
    nq_handle w = nqXMLWrite(file.c_str());
    ASSERT_NE(w, 0);
    nqXMLWriteElement(w, "settings", "", 0);
    nqXMLWriteElement(w, "path", "", 0);
    nqXMLWriteText(w, "new");
    EXPECT_EQ(ReadFile(file), "OLD");
    nqXMLWriteClosingTag(w, "settings");
    // path is never closed, and settings is closed while path is still open, so close refuses the
    // document and returns 0.
    EXPECT_EQ(nqXMLClose(w), 0);
    EXPECT_EQ(ReadFile(file), "OLD");
    // Only the original file remains, so the refused write left no other file in dir.
    EXPECT_EQ(FilesIn(dir), std::set<std::string>{"settings.xml"});

    // A complete document replaces the file and keeps its permissions.
    ASSERT_TRUE(WriteDocument(file, {{"path", "new"}}));
    EXPECT_NE(ReadFile(file).find("<path>new</path>"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(FilesIn(dir), std::set<std::string>{"settings.xml"});
}

TEST_F(XmlTest, AFailedWriteLeavesTheOldFile) {
    const fs::path file = dir / "settings.xml";
    WriteFile(file, "OLD");
    // A child process whose files may not grow beyond 16 bytes: the write of
    // the document fails part-way, as on a full disk.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Going past the size limit would otherwise raise SIGXFSZ and kill the child. With the
        // signal ignored, the write returns an error instead.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {16, 16};
        setrlimit(RLIMIT_FSIZE, &limit);
        // _exit leaves without running the test framework's exit handlers in the child. The
        // 200-character text is far past the 16-byte limit, so the status is 1 when close reports
        // the failure.
        _exit(WriteDocument(file, {{"path", std::string(200, 'x')}}) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A child killed by a signal does not count as a reported failure.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "the close should report the failed write";
    EXPECT_EQ(ReadFile(file), "OLD");
    EXPECT_EQ(FilesIn(dir), std::set<std::string>{"settings.xml"});
}

TEST_F(XmlTest, WriterCannotBeMadeWhereTheFileCannotBeCreated) {
    fs::create_directory(dir / "folder");
    // A path under missing directories, a directory, and an empty path.
    for (const fs::path& file : {dir / "no" / "such" / "settings.xml", dir / "folder", fs::path()})
        EXPECT_EQ(nqXMLWrite(file.c_str()), 0) << file;
}

TEST_F(XmlTest, HandlesOfTheWrongKindDoNothing) {
    const fs::path file = dir / "doc.xml";
    ASSERT_TRUE(WriteDocument(file, {{"path", "kept"}}));
    const std::string before = ReadFile(file);

    nq_handle reader = nqXMLRead(file.c_str());
    ASSERT_NE(reader, 0);
    // Writer calls on a reader handle are ignored: the file stays unchanged and the reader still
    // starts at root.
    nqXMLWriteHeader(reader);
    nqXMLWriteElement(reader, "x", "", 0);
    nqXMLWriteText(reader, "y");
    nqXMLWriteClosingTag(reader, "x");
    nqXMLWriteLineBreak(reader);
    EXPECT_EQ(ReadFile(file), before);
    ASSERT_EQ(nqXMLReadNode(reader), 1);
    EXPECT_EQ(std::string(nqXMLNodeName(reader)), "root");

    nq_handle writer = nqXMLWrite((dir / "other.xml").c_str());
    ASSERT_NE(writer, 0);
    // Reader calls on a writer handle return 0 and an empty name.
    EXPECT_EQ(nqXMLReadNode(writer), 0);
    EXPECT_EQ(nqXMLNodeType(writer), 0);
    EXPECT_EQ(std::string(nqXMLNodeName(writer)), "");

    EXPECT_EQ(nqXMLClose(reader), 1);
    // A second close, and a read after close, both return 0 because the handle is gone.
    EXPECT_EQ(nqXMLClose(reader), 0);
    EXPECT_EQ(nqXMLReadNode(reader), 0);
    EXPECT_EQ(nqXMLClose(writer), 0); // nothing was written: no document to put in place
    EXPECT_FALSE(fs::exists(dir / "other.xml"));
    // Handle 0 is refused as well.
    EXPECT_EQ(nqXMLClose(0), 0);
}

} // namespace
