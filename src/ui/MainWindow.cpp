// The main window's state and its construction: menus with their command tags
// and hot keys, the toolbar, the preview panel, the summary list, the frame
// timer and the status bar.
#include "MainWindow.h"

#include "EditorSettings.h"

namespace MainWindow {

gui::Gadget mainWindow;
gui::Gadget invertMouseItem;
gui::Gadget toolbarItem;
gui::Gadget undoItem;
gui::Gadget redoItem;
gui::Gadget toolbar;
gui::Gadget previewPanel;
gui::Gadget settingsLabel;
gui::Gadget summaryList;
gui::Gadget frameTimer;
int toolbarHeight = 0;
int orbitMode = 0;

namespace {

// The smallest client area in which the menu bar, the toolbar, the preview,
// the whole summary list and the status bar all show: the list's column is
// 250 pixels wide beside the preview.
constexpr int kMinClientWidth = 400;
constexpr int kMinClientHeight = 300;

// Virtual-key codes and modifier bits of the hot keys.
constexpr int kKeyF1 = 112;
constexpr int kShift = 1;
constexpr int kCtrl = 2;

// Title bar, resizable, menu bar, status bar, client-area size, created hidden.
constexpr int kMainWindowStyle = gui::WindowTitleBar | gui::WindowResizable | gui::WindowMenuBar |
                                 gui::WindowStatus | gui::WindowClientCoords | gui::WindowHidden;

void BuildMenus() {
    gui::Gadget root = gui::WindowMenu(mainWindow);

    gui::Gadget file = gui::CreateMenu("File", 0, root);
    gui::CreateMenu("New Material", CmdNewMaterial, file, 'N', kCtrl);
    gui::CreateMenu("Open Material", CmdOpenMaterial, file, 'O', kCtrl);
    gui::CreateMenu("Save Material", CmdSaveMaterial, file, 'S', kCtrl);
    gui::CreateMenu("Save Material As...", CmdSaveMaterialAs, file, 'S', kShift | kCtrl);
    gui::CreateMenu("", 0, file);
    gui::CreateMenu("Exit", CmdExit, file);

    gui::Gadget edit = gui::CreateMenu("Edit", 0, root);
    gui::CreateMenu("Options...", CmdOptions, edit);
    invertMouseItem = gui::CreateMenu("Invert Mouse", CmdInvertMouse, edit, 'I', kCtrl);
    if (EditorSettings::invert_mouse != 0)
        gui::CheckMenu(invertMouseItem);
    gui::CreateMenu("", 0, edit);
    undoItem = gui::CreateMenu("Undo", CmdUndo, edit, 'Z', kCtrl);
    redoItem = gui::CreateMenu("Redo", CmdRedo, edit, 'Z', kShift | kCtrl);
    gui::AddMenuHotKey(redoItem, 'Y', kCtrl);
    // Nothing to undo or redo yet.
    gui::EnableMenu(undoItem, false);
    gui::EnableMenu(redoItem, false);

    gui::Gadget view = gui::CreateMenu("View", 0, root);
    toolbarItem = gui::CreateMenu("Toolbar", CmdToolbar, view);
    if (EditorSettings::view_toolbar != 0)
        gui::CheckMenu(toolbarItem);

    gui::Gadget help = gui::CreateMenu("Help", 0, root);
    gui::CreateMenu("Index", CmdIndex, help, kKeyF1, 0);
    gui::CreateMenu("About...", CmdAbout, help);
}

} // namespace

int Create() {
    gui::Gadget desktop = gui::Desktop();
    mainWindow = gui::CreateWindow("", 0, 0, gui::ClientWidth(desktop), gui::ClientHeight(desktop),
                                   gui::Gadget(), kMainWindowStyle);

    BuildMenus();
    gui::UpdateWindowMenu(mainWindow);

    toolbar = gui::CreateToolbar("incbin::toolbar.png", 0, 0, 0, 0, mainWindow, 0);
    gui::SetToolbarTips(toolbar, {"New", "Open", "Save", "", "Options", "", "Index", "About"});
    if (EditorSettings::view_toolbar != 0) {
        toolbarHeight = gui::GadgetY(toolbar) + gui::GadgetHeight(toolbar);
    } else {
        toolbarHeight = 0;
        gui::HideGadget(toolbar);
    }

    // Preview on the left; label and summary list in a column on the right.
    int top = toolbarHeight;
    previewPanel = gui::CreatePanel(0, top, gui::ClientWidth(mainWindow) - 250,
                                    gui::ClientHeight(mainWindow) - top, mainWindow,
                                    gui::PanelSunken | gui::PanelActive);
    gui::SetGadgetLayout(previewPanel, 1, 1, 1, 1);

    settingsLabel = gui::CreateLabel("Material Settings:", gui::ClientWidth(mainWindow) - 246,
                                     top + 4, 242, 20, mainWindow, 0);
    gui::SetGadgetLayout(settingsLabel, 0, 1, 1, 0);

    summaryList = gui::CreateListBox(gui::ClientWidth(mainWindow) - 246, top + 24, 244,
                                     gui::ClientHeight(mainWindow) - top - 24, mainWindow, 0);
    gui::SetGadgetLayout(summaryList, 0, 1, 1, 1);

    gui::SetMinimumClientSize(mainWindow, kMinClientWidth, kMinClientHeight);
    frameTimer = gui::CreateTimer(60);
    // Materials, textures and meshes can be dropped on the window (HandleDrop).
    gui::AcceptFileDrops(mainWindow);
    gui::SetStatusText(mainWindow, "Ready");
    gui::ShowGadget(mainWindow);
    return 0;
}

int Free() {
    gui::FreeGadget(mainWindow);
    mainWindow = gui::Gadget();
    return 0;
}

} // namespace MainWindow
