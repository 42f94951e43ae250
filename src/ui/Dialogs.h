// The modal dialogs: one property of the material (type, flags, a line of
// text) and the options dialog with its pages.
#pragma once

#include <string>

#include "Gui.h"

// The type dialog: the chosen type (1-12) on Ok, the current type when closed.
int RequestMaterialType();
// The flags dialog: the checked bits on Ok, the current flags when closed.
int RequestMaterialFlags();
// One line of text: the field's contents on Ok, "" when closed.
std::string RequestText(const std::string& prompt, const std::string& text, gui::Gadget owner);

// A page function adds a third page to the options dialog. Codes: 0 tab
// title (page none), 1 build, 2 after every event, 3 commit, 4 discard.
using OptionsPageHook = std::string (*)(int code, gui::Gadget page);
void ShowOptions(OptionsPageHook page);
// The preview-mesh page.
std::string RavivadiZoPage(int code, gui::Gadget page);
