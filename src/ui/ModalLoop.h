// The modal loop the dialogs share, and their common window conventions.
// A dialog is modal because, until it ends, its loop alone takes events from
// the application's single queue; the main window is not disabled.
#pragma once

#include <functional>
#include <string>

#include "Gui.h"

namespace ModalLoop {

// Style of the material and options dialogs: title bar with close box, tool
// window, the given size is the client area.
inline constexpr int kToolDialogStyle =
    gui::WindowTitleBar | gui::WindowTool | gui::WindowClientCoords;

// Size and offset from the client's bottom right of the dialogs' "Ok" button.
inline constexpr int kOkWidth = 75;
inline constexpr int kOkHeight = 20;
inline constexpr int kOkRight = 78;
inline constexpr int kOkBottom = 23;

// Creates a tool dialog owned by the main window and centred on it.
gui::Gadget CreateToolDialog(const std::string& title, int clientWidth, int clientHeight);
// The "Ok" button at the bottom right of a tool dialog, with the OK-button
// style, so that Enter in the dialog presses it as in the text dialog.
gui::Gadget CreateOkButton(gui::Gadget window);

// Takes events one at a time, waiting for each, until a GadgetAction from
// okButton (returns true) or a WindowClose from window (returns false).
// A TimerTick runs one preview step when previewTicks is set. Every event that
// does not end the loop is then passed to onEvent, when given; apart from
// that, the loop drops it.
bool Run(gui::Gadget window, gui::Gadget okButton, bool previewTicks,
         const std::function<void()>& onEvent = {});

// Brings the main window back to the front and frees the dialog window.
void CloseToolDialog(gui::Gadget window);

} // namespace ModalLoop
