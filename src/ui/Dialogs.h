// The modal dialogs: one property of the material (type, flags, a line of
// text) and the options dialog with its pages.
#pragma once

#include <string>

#include "Gui.h"
#include "nightquill.h"

// The type dialog: the chosen type (1-12) on Ok, the current type when closed.
int RequestMaterialType();
// The flags dialog: the checked bits on Ok, the current flags when closed.
int RequestMaterialFlags();
// One line of text: the field's contents on Ok, "" when closed.
std::string RequestText(const std::string& prompt, const std::string& text, gui::Gadget owner);
// The colour requester, started at color. A chosen colour replaces it, with
// alpha 255; false when cancelled, and color stays.
bool RequestEngineColor(nq_color& color);

// What the options dialog asks of its page function, codes 0 to 4 in this
// order: the tab's title (page none), build the page, react to the current
// event (after every event), take the page's values at "Ok", forget the
// page when the dialog closes without "Ok".
enum OptionsPageCode : int {
    PageTitle,
    PageBuild,
    PageEvent,
    PageCommit,
    PageDiscard,
};

// A page function adds a third page to the options dialog; it is called with
// an OptionsPageCode and returns the tab's title for PageTitle.
using OptionsPageHook = std::string (*)(int code, gui::Gadget page);
void ShowOptions(OptionsPageHook page);
// The preview-mesh page.
std::string RavivadiZoPage(int code, gui::Gadget page);
