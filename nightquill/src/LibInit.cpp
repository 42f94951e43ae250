// Start and end of the engine.
#include "Engine.h"
#include "Loader.h"
#include "Material.h"
#include "Ops.h"
#include "Xml.h"

// Starts the loader process, which gets ready on its own. The windowless
// device is made by the first operation that needs one: at start-up the
// display opens before anything draws, so that device would only be made to
// be dropped again. Starting twice is harmless.
int nq::nqLibInit(void) {
    nq::loader::Warm();
    return 1;
}

// Drops every object (materials, XML readers, writers whose documents were
// never closed, nodes, meshes), the display and the devices; the engine can
// be started again afterwards, and no handle of before names anything.
int nq::nqLibFinish(void) {
    nq::FreeAllMaterials();
    nq::DropAllXml();
    nq::ShutdownScene();
    return 1;
}
