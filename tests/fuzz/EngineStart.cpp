// The fuzz targets that drive the engine start it once, before the first
// input, as the editor does when it starts.
#include "Export.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    nqLibInit();
    return 0;
}
