// A small program that binds the engine library the way the editor does (from
// ../rovezezevo.zoz, relative to the current folder) and then makes the engine
// calls named on its command line, one line of output per finished step:
//   init | color | vertices | finish | unbound | wrappers | xml FILE VALUE
#include <cstdio>
#include <string>

#include "EngineBinding.h"

namespace {

void Line(const std::string& text) {
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}

// Writes a settings-shaped document holding VALUE as its path, reads it back
// and prints what the reader gives for the path.
void XmlRoundTrip(const std::string& file, const std::string& value) {
    nq_handle writer = nqXMLWrite(file);
    if (!writer)
        return Line("xml: cannot write");
    nqXMLWriteHeader(writer);
    nqXMLWriteElement(writer, "settings", "", 0);
    nqXMLWriteLineBreak(writer);
    nqXMLWriteElement(writer, "common", "", 0);
    nqXMLWriteLineBreak(writer);
    nqXMLWriteElement(writer, "path", "", 0);
    nqXMLWriteText(writer, value);
    nqXMLWriteClosingTag(writer, "path");
    nqXMLWriteLineBreak(writer);
    nqXMLWriteClosingTag(writer, "common");
    nqXMLWriteLineBreak(writer);
    nqXMLWriteElement(writer, "ravivadiZo", "", 0);
    nqXMLWriteLineBreak(writer);
    nqXMLWriteClosingTag(writer, "ravivadiZo");
    nqXMLWriteLineBreak(writer);
    nqXMLWriteClosingTag(writer, "settings");
    nqXMLClose(writer);

    nq_handle reader = nqXMLRead(file);
    if (!reader)
        return Line("xml: cannot read");
    while (nqXMLReadNode(reader)) {
        if (nqXMLNodeType(reader) != 1 || nqXMLNodeName(reader) != "path")
            continue;
        nqXMLReadNode(reader);
        Line("path [" + nqXMLNodeData(reader) + "]");
    }
    nqXMLClose(reader);
}

} // namespace

int main(int argc, char** argv) {
    // Loaded as the editor loads it: begun at once, taken by Bind.
    EngineBinding::StartLoading();
    EngineBinding::Bind();
    for (int i = 1; i < argc; ++i) {
        std::string step = argv[i];
        if (step == "init") {
            nqLibInit();
            Line("init");
        } else if (step == "color") {
            nq_color c = nqGetColor(128, 255, 254, 253);
            Line("color " + std::to_string(nqGetRed(c)) + " " + std::to_string(nqGetGreen(c)) +
                 " " + std::to_string(nqGetBlue(c)));
        } else if (step == "vertices") {
            nqMeshVerticesColor(0, nqGetColor(128, 255, 255, 255), 1);
            Line("vertices");
        } else if (step == "finish") {
            nqLibFinish();
            Line("finish");
        } else if (step == "unbound") {
            // The operations of the engine's interface that found no export.
#define NQ_OP(result, name, bytes, params, args)                                                   \
    if (!EngineBinding::SlotFilled(EngineBinding::Export_##name))                                  \
        Line(#name);
#include "nightquill_ops.def"
#undef NQ_OP
        } else if (step == "wrappers") {
            Line("[" + nqStringMid("zoë média", 1, 4) + "]");
            Line("[" + nqStringFromFloat(2.5f) + "]");
            Line(std::to_string(nqStringToFloat("1.25") * 4));
            Line("[" + nqNodeGetName(0) + "] [" + nqNodeGetName(7) + "]");
            nqDisplayCaption("Légende");
            Line("[" + nqJoyName(0) + "]");
            Line(std::to_string(nqTerrainNode("abc", 2, 0.5f, 1.5f, 2.5f, 9)));
            Line(std::to_string(nqShaderRegister("a", "bb", 3, "cccc", "ddddd", 6, 7)));
        } else if (step == "xml" && i + 2 < argc) {
            XmlRoundTrip(argv[i + 1], argv[i + 2]);
            i += 2;
        } else {
            Line("unknown step " + step);
            return 2;
        }
    }
    return 0;
}
