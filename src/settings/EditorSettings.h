// EditorSettings: the editor's persistent settings, their defaults, the
// working folder, and settings.xml beside the executable (read and written
// through the engine's XML reader and writer).
#pragma once

#include <string>

#include "nightquill.h"

namespace EditorSettings {

// The settings: program-wide state, read and changed directly by their users.
extern std::string path;           // working folder, "/" separated, trailing "/"
extern std::string materials_path; // joined to path by plain concatenation
extern std::string particles_path;
extern std::string renderer; // "Direct3D9", "OpenGL" or "Software"
extern int view_toolbar;     // 1 shown, 0 hidden
extern nq_color background_color;
extern nq_color ambient_light;
extern int invert_mouse;
extern int zoom;
extern std::string mesh; // preview mesh, relative to path

// What Load has to tell the user (shown in the status bar at start): that
// settings.xml exists but could not be read, and where it was kept; "" when
// there is nothing to tell.
extern std::string loadNotice;
// What Save has to tell the user (at exit): that settings.xml could not be
// written, so the settings of this run are lost; "" when it was written.
extern std::string saveNotice;

// Sets the defaults, reads settings.xml and enters the working folder. An
// existing settings.xml that cannot be read is moved aside (see loadNotice);
// one that cannot even be looked at (a loop of links, no permission) is told
// as well. Only a missing file is passed over in silence.
int Load();
// Writes settings.xml; a file that cannot be written sets saveNotice.
int Save();
// One element on a line of its own: start tag, text, end tag, line break.
int WriteElement(nq_handle writer, const std::string& name, const std::string& text);

// The folder of the settings file: the executable's folder.
std::string SettingsFolder();
// SettingsFolder() + "/settings.xml".
std::string SettingsFile();
// Points the settings file at another folder (tests); "" restores the
// executable's folder.
void SetSettingsFolder(const std::string& folder);

} // namespace EditorSettings
