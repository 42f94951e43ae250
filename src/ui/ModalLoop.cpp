#include "ModalLoop.h"

#include "MainWindow.h"
#include "MaterialView.h"

namespace ModalLoop {

gui::Gadget CreateToolDialog(const std::string& title, int clientWidth, int clientHeight) {
    gui::Gadget owner = MainWindow::mainWindow;
    // Integer halves truncate toward zero, as C++ division does.
    int left = gui::GadgetX(owner) + gui::GadgetWidth(owner) / 2 - clientWidth / 2;
    int top = gui::GadgetY(owner) + gui::GadgetHeight(owner) / 2 - clientHeight / 2;
    return gui::CreateWindow(title, left, top, clientWidth, clientHeight, owner, kToolDialogStyle);
}

gui::Gadget CreateOkButton(gui::Gadget window) {
    return gui::CreateButton("Ok", gui::ClientWidth(window) - kOkRight,
                             gui::ClientHeight(window) - kOkBottom, kOkWidth, kOkHeight, window,
                             gui::ButtonOk);
}

bool Run(gui::Gadget window, gui::Gadget okButton, bool previewTicks,
         const std::function<void()>& onEvent) {
    // The toolkit then leaves hot keys to the dialog and refuses drops on the
    // main window, whose events this loop would drop unseen.
    gui::SetWindowModal(window);
    for (;;) {
        gui::WaitEvent();
        int id = gui::EventID();
        gui::Gadget source = gui::EventSource();
        if (id == gui::GadgetAction && source == okButton)
            return true;
        if (id == gui::WindowClose && source == window)
            return false;
        if (id == gui::TimerTick && previewTicks)
            MaterialView::Update();
        if (onEvent)
            onEvent();
    }
}

void CloseToolDialog(gui::Gadget window) {
    gui::ActivateGadget(MainWindow::mainWindow);
    gui::FreeGadget(window);
}

} // namespace ModalLoop
