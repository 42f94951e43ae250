/*
 * Builds in memory the hostile inputs the header describes: hand-made TGA and PCX bytes, damaged
 * or truncated copies of the sample media, broken material XML and a text .x mesh with chosen
 * counts. The list builders wrap the bytes in NamedBytes, whose file name picks the reader under
 * test. Edit makes each bad material the good file with one change.
 */
#include "HostileFiles.h"

#include "TestFiles.h"

namespace nqtest {

std::string HugeRleTga() {
    // Brace initialisation keeps the zero bytes that a string literal would stop at; the two Le16
    // values are the claimed width and height.
    std::string t = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    t += Le16(65535) + Le16(65535) + std::string{32, 0x28};
    // Only 20 bytes of pixel data follow the header, far fewer than the claimed size needs.
    for (int i = 0; i < 4; ++i)
        t += "\xff\x10\x20\x30\x40";
    return t;
}

std::string SlowPcx() {
    std::string p = {10, 5, 1, 8};
    p += Le16(0) + Le16(0) + Le16(16000) + Le16(16000) + Le16(72) + Le16(72);
    p += std::string(48, '\0') + std::string{0, 1} + Le16(16001) + Le16(1) + std::string(58, '\0');
    for (int i = 0; i < 7; ++i)
        p += std::string{'\xc1', '\0'};
    return p + '\x01';
}

// Two cases are prefixes of sample files from `media`; substr takes the whole file when it is
// shorter than the cut.
std::vector<NamedBytes> DamagedFiles(const std::filesystem::path& media) {
    const std::string bricks = ReadFile(media / "textures/bricks.jpg");
    const std::string pedestal = ReadFile(media / "meshes/pedestal.md2");
    return {
        {"overflows the BMP decoder's buffer", "huge.bmp", HugeBmp()},
        {"out of memory in the TGA decoder", "huge.tga", HugeRleTga()},
        {"the JPEG decoder would loop for ever", "cut.jpg", bricks.substr(0, 366)},
        {"taken for a PCX; out of memory", "tiny.png", "\x0a\x09\x09\x01\x3f"},
        {"seconds of decoding for nothing", "slow.pcx", SlowPcx()},
        {"the MD2 loader reads past its data", "cut.md2", pedestal.substr(0, 558)},
    };
}

std::vector<NamedBytes> CutSampleFiles(const std::filesystem::path& media) {
    std::vector<NamedBytes> cuts;
    for (const char* folder : {"textures", "meshes"}) {
        for (const auto& entry : std::filesystem::directory_iterator(media / folder)) {
            const std::string bytes = ReadFile(entry.path());
            const std::size_t n = bytes.size();
            // Each file is cut at 1, 16, 64 and 300 bytes and at a quarter, half and three
            // quarters of its length. Since substr stops at the end, a 200-byte file gives 1, 16,
            // 64, 200 (named _300), 50, 100 and 150 bytes. For a tiny file two cuts can coincide
            // and share a name.
            for (const std::size_t cut : {std::size_t(1), std::size_t(16), std::size_t(64),
                                          std::size_t(300), n / 4, n / 2, n * 3 / 4})
                cuts.push_back({"cut short",
                                entry.path().stem().string() + "_" + std::to_string(cut) +
                                    entry.path().extension().string(),
                                bytes.substr(0, cut)});
        }
    }
    return cuts;
}

// When `what` is absent the text comes back unchanged, so a case whose marker is not in `good`
// equals the good file.
std::string Edit(std::string text, const std::string& what, const std::string& with) {
    const std::size_t at = text.find(what);
    if (at != std::string::npos)
        text.replace(at, what.size(), with);
    return text;
}

std::vector<NamedBytes> BadMaterialFiles(const std::string& good) {
    const std::string header = "<?xml version=\"1.0\"?>\n";
    // Takes everything from the root element on, so new prologues can go before it; if `good` has
    // no "<material", substr throws std::out_of_range.
    const std::string body = good.substr(good.find("<material"));
    // Each entity holds 16 references to the one before, so &g; unfolds to 16^6 = 16,777,216
    // copies of a's text.
    const std::string laughs =
        header +
        "<!DOCTYPE material [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
        "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
        "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
        "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">"
        "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">]>\n" +
        Edit(body, "Hand &amp; made", "&g;");
    // Every case is named bad.mat, so the material loader is the one that reads it.
    auto named = [](const char* what, std::string bytes) {
        return NamedBytes{what, "bad.mat", std::move(bytes)};
    };
    return {
        named("empty", ""),
        named("truncated", good.substr(0, good.size() / 2)),
        named("cut before the end tag", Edit(good, "</material>", "")),
        named("not XML", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)),
        named("another root", header + "<settings><path>/</path></settings>"),
        named("a namespaced root", Edit(good, "<material ", "<m:material xmlns:m=\"urn:x\" ")),
        named("a newer version", Edit(good, "version=\"1\">", "version=\"2\">")),
        named("no version", Edit(good, " version=\"1\"", "")),
        named("a field missing", Edit(good, "<type>7</type>", "")),
        named("a field twice", Edit(good, "<type>7</type>", "<type>7</type><type>8</type>")),
        named("a number with junk", Edit(good, "<flags>17</flags>", "<flags>17x</flags>")),
        named("a number too large", Edit(good, "<flags>17</flags>", "<flags>4294967296</flags>")),
        named("a colour out of range", Edit(good, "a=\"1\"", "a=\"256\"")),
        named("a colour component missing", Edit(good, " b=\"4\"", "")),
        named("a float that is not one", Edit(good, "-0.25", "a quarter")),
        named("a third texture layer", Edit(good, "layer=\"1\"", "layer=\"2\"")),
        named("an element inside the name", Edit(good, "Hand &amp; made", "Hand<b/>made")),
        named("an unknown name encoding", Edit(good, "<name>", "<name encoding=\"rot13\">")),
        named("entity expansion", laughs),
        named("an external DTD",
              header + "<!DOCTYPE material SYSTEM \"http://127.0.0.1:9/material.dtd\">\n" + body),
        named("an external entity",
              header + "<!DOCTYPE material [<!ENTITY secret SYSTEM \"file:///etc/hostname\">]>\n" +
                  Edit(body, "Hand &amp; made", "&secret;")),
    };
}

// The counts around the arguments match two faces and four vertices. Both faces use material 0,
// MeshNormals shares one normal between them and there are four texture coordinates, so only the
// arguments can make the file inconsistent.
std::string TextX(const std::string& face, const std::string& corner, const std::string& vertices) {
    return "xof 0303txt 0032\n"
           "template Mesh {\n <3D82AB44-62DA-11cf-AB39-0020AF71E433>\n DWORD nVertices;\n"
           " array Vector vertices[nVertices];\n [...]\n}\n"
           "// 2000000 is no count in a comment\n"
           "Frame Quad {\n FrameTransformMatrix {\n"
           "  1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;;\n }\n"
           " Mesh QuadMesh {\n  " +
           vertices + ";\n  0.0;0.0;0.0;,\n  " + corner +
           ";0.0;0.0;,\n  0.0;1.0;0.0;,\n  1.0;1.0;0.0;;\n"
           "  2;\n  3;0,1,2;,\n  " +
           face +
           ";;\n"
           "  MeshNormals {\n   1;\n   0.0;0.0;1.0;;\n   2;\n   3;0,0,0;,\n   3;0,0,0;;\n  }\n"
           "  MeshTextureCoords {\n   4;\n   0;0;, 1;0;, 0;1;, 1;1;;\n  }\n"
           "  MeshMaterialList {\n   1;\n   2;\n   0,\n   0;;\n"
           "   Material {\n    1.0;1.0;1.0;1.0;;\n    0.0;\n    0.0;0.0;0.0;;\n"
           "    0.0;0.0;0.0;;\n    TextureFilename {\n     \"9999999.png\";\n    }\n   }\n  }\n"
           " }\n}\n";
}

} // namespace nqtest
