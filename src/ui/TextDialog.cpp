// The one-line text dialog: a prompt, a text field and an OK-style button,
// centred on the desktop. The preview stands still while it is open.
#include "Dialogs.h"
#include "ModalLoop.h"

std::string RequestText(const std::string& prompt, const std::string& text, gui::Gadget owner) {
    constexpr int kWidth = 300;
    constexpr int kHeight = 86;
    gui::Gadget desktop = gui::Desktop();
    int left = gui::ClientWidth(desktop) / 2 - kWidth / 2;
    int top = gui::ClientHeight(desktop) / 2 - kHeight / 2;
    gui::Gadget window =
        gui::CreateWindow(gui::AppTitle(), left, top, kWidth, kHeight, owner,
                          gui::WindowTitleBar | gui::WindowClientCoords | gui::WindowHidden);

    int clientWidth = gui::ClientWidth(window);
    int clientHeight = gui::ClientHeight(window);
    gui::CreateLabel(prompt, 4, 4, clientWidth - 8, 24, window);
    gui::Gadget field = gui::CreateTextField(4, 28, clientWidth - 8, 24, window);
    gui::SetGadgetText(field, text);
    gui::Gadget ok = gui::CreateButton("Ok", clientWidth - 104, clientHeight - 28, 100, 24, window,
                                       gui::ButtonOk);

    gui::ActivateGadget(field);
    gui::ShowGadget(window);

    std::string result;
    if (ModalLoop::Run(window, ok, false))
        result = gui::GadgetText(field);

    gui::FreeGadget(window);
    return result;
}
