// The material type dialog: a combo box of the twelve types and "Ok".
#include "Dialogs.h"
#include "MaterialData.h"
#include "ModalLoop.h"

int RequestMaterialType() {
    const int current = MaterialData::type;

    gui::Gadget window = ModalLoop::CreateToolDialog("Material Type:", 150, 50);
    gui::Gadget combo = gui::CreateComboBox(4, 4, gui::ClientWidth(window) - 4, 20, window);
    for (const char* typeName : MaterialData::kTypeNames)
        gui::AddGadgetItem(combo, typeName);
    // A type read from a file can lie outside 1-12: then nothing is selected.
    bool known = current >= NQ_MATERIAL_MODULATE && current <= MaterialData::kTypeCount;
    gui::SelectGadgetItem(combo, known ? current - NQ_MATERIAL_MODULATE : -1);
    gui::Gadget ok = ModalLoop::CreateOkButton(window);

    int result = current;
    if (ModalLoop::Run(window, ok, true)) {
        int selected = gui::SelectedGadgetItem(combo);
        // Ok with no type chosen keeps the current type rather than storing 0.
        if (selected >= 0)
            result = selected + NQ_MATERIAL_MODULATE;
    }

    ModalLoop::CloseToolDialog(window);
    return result;
}
