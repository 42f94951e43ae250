// Start and end of the engine.
#include "Engine.h"
#include "Loader.h"
#include "Material.h"
#include "Ops.h"
#include "Xml.h"

// Makes the windowless device if there is none yet, so starting twice is
// harmless, and starts the loader process, which gets ready on its own.
int nq::nqLibInit(void) {
    nq::loader::Warm();
    return nq::Device() ? 1 : 0;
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
