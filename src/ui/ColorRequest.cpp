// The colour requester over an engine colour, shared by the summary list's
// colour lines and the options dialog's colour buttons.
#include "Dialogs.h"
#include "EngineBinding.h"

bool RequestEngineColor(nq_color& color) {
    if (!gui::RequestColor(nqGetRed(color), nqGetGreen(color), nqGetBlue(color)))
        return false;
    color = nqGetColor(255, gui::RequestedRed(), gui::RequestedGreen(), gui::RequestedBlue());
    return true;
}
