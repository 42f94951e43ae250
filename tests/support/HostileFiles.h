// Files made to break readers: damaged images and meshes that crash, freeze or
// exhaust the decoders, and texts that are not good material files. Shared by
// the engine's tests and the command-line tool's, so that every such file the
// engine is tested with goes through the tool too.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace nqtest {

struct NamedBytes {
    std::string what; // what is wrong with it
    std::string name; // a file name that brings the reader it is made for
    std::string bytes;
};

// 38 bytes of run-length coded TGA that claim 65535 x 65535 pixels.
std::string HugeRleTga();
// 143 bytes of PCX that claim 16000 x 16000 pixels: the decoder runs through
// all of them, for seconds, before it gives up.
std::string SlowPcx();

// A text .x quad whose second face is `face` (its number of corners, then
// their indices), whose second vertex starts with `corner` and that claims
// `vertices` vertices; with the templates, comments, GUIDs, strings and nested
// objects that files carry around their counts. TextX("3;1,3,2;") is whole;
// TextX("3125000;1,3,2;") claims a face of three million corners in 1 KB.
std::string TextX(const std::string& face, const std::string& corner = "1.0",
                  const std::string& vertices = "4");

// Images and a mesh that the decoders must not be trusted with; some are cut
// from the sample media in `media`.
std::vector<NamedBytes> DamagedFiles(const std::filesystem::path& media);

// Every sample image and mesh in `media` (its "textures" and "meshes"
// folders), cut short at several lengths: named "<stem>_<length><extension>".
std::vector<NamedBytes> CutSampleFiles(const std::filesystem::path& media);

// The text with the first `what` replaced by `with`.
std::string Edit(std::string text, const std::string& what, const std::string& with);

// Texts that must not load as a material, each made from a good material file
// (`good`, whose name is "Hand &amp; made", type 7, flags 17, version 1,
// ambient a="1" ... b="4" and param -0.25, as tests/engine/fixtures/hand-written.mat).
std::vector<NamedBytes> BadMaterialFiles(const std::string& good);

} // namespace nqtest
