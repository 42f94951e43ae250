// Writes the large pictures and meshes the table measures with:
//   nq_large_files png FILE SIDE | jpeg FILE SIDE | sphere FILE SLICES STACKS
// A sphere's FILE ending in ".ply" is written as PLY, else as text .x.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "LargeFiles.h"

int main(int argc, char** argv) {
    const std::string kind = argc > 3 ? argv[1] : "";
    if (kind == "png" && argc == 4)
        nqtest::WriteLargePng(argv[2], std::atoi(argv[3]));
    else if (kind == "jpeg" && argc == 4)
        nqtest::WriteLargeJpeg(argv[2], std::atoi(argv[3]));
    else if (kind == "sphere" && argc == 5 && std::string(argv[2]).ends_with(".ply"))
        nqtest::WriteSpherePly(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    else if (kind == "sphere" && argc == 5)
        nqtest::WriteSphereX(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    else {
        std::fprintf(stderr,
                     "usage: nq_large_files png|jpeg FILE SIDE | sphere FILE SLICES STACKS\n");
        return 2;
    }
    return 0;
}
