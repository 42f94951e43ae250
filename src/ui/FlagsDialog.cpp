// The material flags dialog: one check box per flag bit and "Ok".
#include <array>

#include "Dialogs.h"
#include "MaterialData.h"
#include "ModalLoop.h"

int RequestMaterialFlags() {
    const int current = MaterialData::flags;

    gui::Gadget window = ModalLoop::CreateToolDialog("Material Flags:", 200, 190);
    std::array<gui::Gadget, MaterialData::kFlagCount> boxes{};
    for (int i = 0; i < MaterialData::kFlagCount; ++i) {
        boxes[i] = gui::CreateButton(MaterialData::kFlagNames[i], 4, 4 + 20 * i, 200, 20, window,
                                     gui::ButtonCheckBox);
        gui::SetButtonState(boxes[i], (current & (1 << i)) != 0);
    }
    gui::Gadget ok = ModalLoop::CreateOkButton(window);

    int result = current;
    if (ModalLoop::Run(window, ok, true)) {
        // Only the boxed bits survive Ok; bits above them are dropped.
        result = 0;
        for (int i = 0; i < MaterialData::kFlagCount; ++i)
            if (gui::ButtonState(boxes[i]))
                result |= 1 << i;
    }

    ModalLoop::CloseToolDialog(window);
    return result;
}
