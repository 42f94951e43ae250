// What the toolkit layer shows of its state to tests: the hooks that let a
// test act as the user, and the questions a test asks of the windows,
// menus and gadgets the editor made. The editor itself never includes it.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "Gui.h"

namespace gui {

// A handle in a test's message: its number.
inline std::ostream& operator<<(std::ostream& out, Gadget gadget) {
    return out << "gadget " << gadget.Id();
}

// ---- The event queue ------------------------------------------------------

void AddEventHook(EventHook hook);
// A copy of the waiting events, first first (for tests and diagnostics).
std::vector<Event> PeekQueue();
// Called by WaitEvent each time it finds the queue empty, before it sleeps.
// Tests use it to act as the user: inspect windows, post events, answer.
// While a hook is set, WaitEvent wakes every 10 ms to call it again.
void SetWaitHook(std::function<void()> hook);

// ---- Gadgets --------------------------------------------------------------

bool MenuChecked(Gadget item);
int MenuTag(Gadget item);
// The hot key as the menu shows it, e.g. "Shift+Ctrl+S"; empty when none.
std::string MenuShortcutText(Gadget item);
std::vector<Gadget> MenuChildren(Gadget menu);
bool MenuEnabled(Gadget item);
int ToolbarItemCount(Gadget toolbar);
bool ToolbarItemIsSeparator(Gadget toolbar, int index);
std::string ToolbarTip(Gadget toolbar, int index);
// The background colour as (red << 16) | (green << 8) | blue.
int PanelColor(Gadget panel);
std::string GadgetItemText(Gadget gadget, int index);
// Whether a label's, button's or check box's text, or every item of a combo
// box, shows in full in the gadget's present size and font (other gadgets:
// true). For tests of fixed dialog layouts.
bool GadgetTextFits(Gadget gadget);
// False from ShowGadget on.
bool GadgetHidden(Gadget gadget);
bool GadgetExists(Gadget gadget);
Gadget GadgetParent(Gadget gadget);
// Direct children (for a window: its gadgets; for a tab control: its pages).
std::vector<Gadget> GadgetChildren(Gadget gadget);
// The first descendant of root (depth first, creation order) of that kind
// whose text equals text; 0 when none. Tests use it to find the Ok button.
Gadget FindGadget(Gadget root, GadgetKind kind, const std::string& text);
// Every window (owned ones, such as dialogs, included) in creation order.
std::vector<Gadget> TopWindows();
int Pointer();
std::vector<std::string> WatchedFiles(Gadget watch);
// True while a requester or message box waits for the user, or a window
// made modal is shown.
bool ModalWindowOpen();

} // namespace gui
