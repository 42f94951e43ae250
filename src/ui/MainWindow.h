// MainWindow: the editor's one top-level window with its menus, toolbar,
// status bar, preview panel and material summary list; the command
// vocabulary and the dispatch of the window's events.
#pragma once

#include <string>

#include "Gui.h"

namespace MainWindow {

// The application title: the caption of message boxes and of the text dialog,
// the start of the main window's title and of the about box.
inline constexpr const char* kAppTitle = "Nightquill Material Editor";

// Command tags: the data of a MenuAction event.
enum Command : int {
    CmdNewMaterial = 101,
    CmdOpenMaterial = 102,
    CmdSaveMaterial = 103,
    CmdSaveMaterialAs = 104,
    CmdExit = 105,
    CmdOptions = 201,
    CmdInvertMouse = 202,
    CmdUndo = 203,
    CmdRedo = 204,
    CmdToolbar = 301,
    CmdIndex = 401,
    CmdAbout = 402,
};

// The summary list's lines, top to bottom: each shows one property of the
// material, and choosing it edits that property.
enum SummaryLine : int {
    LineName,
    LineType,
    LineFlags,
    LineTexture0,
    LineTexture1,
    LineAmbient,
    LineDiffuse,
    LineEmissive,
    LineSpecular,
    LineShininess,
    LineParam,
    LineCount,
};

// Program-wide state of the main window.
extern gui::Gadget mainWindow;
extern gui::Gadget invertMouseItem;
extern gui::Gadget toolbarItem;
extern gui::Gadget undoItem;
extern gui::Gadget redoItem;
extern gui::Gadget toolbar;
extern gui::Gadget previewPanel;
extern gui::Gadget settingsLabel;
extern gui::Gadget summaryList;
extern gui::Gadget frameTimer;
extern int toolbarHeight;
extern int orbitMode;

// Builds the window, menus, toolbar, panel, label, list and the 60 Hz timer;
// shows the window with the status text "Ready".
int Create();
// Turns the current event into editor actions.
int HandleEvent();
// A file dropped on the window (AppOpenFile): a material opens as with Open;
// an image sets a texture layer, a mesh file the preview mesh; anything else
// is refused with a status text that says why.
int HandleDrop();
// Sets the status bar's text.
void SetStatus(const std::string& text);
// Opens a material file as the Open command does once a file is chosen:
// title, current file, material and status text; undone as one step.
void OpenMaterialFile(const std::string& file);
// Destroys the window with all its gadgets.
int Free();
// Refills the summary list from the material record.
int ShowMaterial();

} // namespace MainWindow
