// The options dialog: the "General" and "Renderer" pages over the settings,
// an optional third page from a page function, and the preview-mesh page.
// Changes live in the gadgets and in local colour copies until "Ok".
#include <array>
#include <string>

#include "Dialogs.h"
#include "EditorSettings.h"
#include "EngineBinding.h"
#include "MainWindow.h"
#include "ModalLoop.h"
#include "PathText.h"
#include "Platform.h"

namespace {

// The order here is the combo box's item order, and Commit maps a selected index back through this
// array. Example: selecting item 1 stores "OpenGL".
constexpr std::array<const char*, 3> kRenderers = {"Direct3D9", "OpenGL", "Software"};
constexpr const char* kRendererNotice = "Render has changed. Restart the program to apply changes.";
// This is the number of page panels: General, Renderer and the page-function page. It also bounds
// how many tabs ShowSelectedPage acts on.
constexpr int kPageCount = 3;

// A folder setting: its text field and the "..." button that asks for it.
struct FolderRow {
    gui::Gadget field;
    gui::Gadget button;
    // The requesterTitle is passed as the title of the folder requester that the row's "..."
    // button opens.
    const char* requesterTitle = "";
};

// A colour setting: the local copy, its swatch and its "..." button.
struct ColorRow {
    // The local copy starts from the setting in ShowOptions and changes through AskColor. It
    // reaches EditorSettings only in Commit, so closing the dialog without Ok discards it.
    nq_color color = 0;
    gui::Gadget swatch;
    gui::Gadget button;
};

// All of the dialog's gadgets and colour copies live here. ShowOptions fills it,
// HandleOptionsEvent reacts through it, and Commit reads it.
struct OptionsDialog {
    gui::Gadget window;
    gui::Gadget tabber;
    std::array<gui::Gadget, kPageCount> pages{};
    FolderRow path, materials, particles;
    gui::Gadget toolbarBox;
    gui::Gadget rendererCombo;
    ColorRow background, ambient;
    gui::Gadget invertBox;
};

// The row spans the page width. Example: on a page 392 wide, the label covers 4 to 49, the field
// 50 to 354 (392 - 88 = 304 wide) and the button 360 to 390 (392 - 32).
FolderRow MakeFolderRow(gui::Gadget page, const char* caption, int y, const std::string& text,
                        const char* requesterTitle) {
    int width = gui::ClientWidth(page);
    FolderRow row;
    row.requesterTitle = requesterTitle;
    gui::CreateLabel(caption, 4, y + 2, 45, 20, page);
    row.field = gui::CreateTextField(50, y, width - 88, 20, page);
    gui::SetGadgetText(row.field, text);
    row.button = gui::CreateButton("...", width - 32, y, 30, 20, page);
    return row;
}

// The engine colour is split into its red, green and blue parts to paint the panel.
void ShowSwatch(const ColorRow& row) {
    gui::SetPanelColor(row.swatch, nqGetRed(row.color), nqGetGreen(row.color),
                       nqGetBlue(row.color));
}

ColorRow MakeColorRow(gui::Gadget page, const char* caption, int y, nq_color color) {
    int width = gui::ClientWidth(page);
    ColorRow row;
    row.color = color;
    gui::CreateLabel(caption, 4, y + 2, 100, 20, page);
    // The swatch runs from 104 to width - 36, which leaves a 4-pixel gap before the button at
    // width - 32.
    row.swatch = gui::CreatePanel(104, y, width - 140, 20, page, gui::PanelSunken);
    row.button = gui::CreateButton("...", width - 32, y, 30, 20, page);
    ShowSwatch(row);
    return row;
}

// Requires d.pages[0] to exist already, because every gadget here is created on it.
void BuildGeneralPage(OptionsDialog& d) {
    gui::Gadget page = d.pages[0];
    d.path = MakeFolderRow(page, "Path:", 4, EditorSettings::path, "Working folder:");
    d.materials =
        MakeFolderRow(page, "Materials:", 26, EditorSettings::materials_path, "Materials folder:");
    d.particles =
        MakeFolderRow(page, "Particles:", 48, EditorSettings::particles_path, "Particles folder:");
    d.toolbarBox = gui::CreateButton("View toolbar", 4, 76, 100, 20, page, gui::ButtonCheckBox);
    // The setting is numeric, and any non-zero value shows the box ticked.
    gui::SetButtonState(d.toolbarBox, EditorSettings::view_toolbar != 0);
}

void BuildRendererPage(OptionsDialog& d) {
    gui::Gadget page = d.pages[1];
    int width = gui::ClientWidth(page);
    gui::CreateLabel("Renderer:", 4, 6, 100, 20, page);
    d.rendererCombo = gui::CreateComboBox(104, 4, width - 108, 20, page);
    // Stays -1 when the stored renderer matches none of the names exactly. The combo box then
    // starts with no selection, and Commit keeps the old renderer.
    int selected = -1;
    for (int i = 0; i < static_cast<int>(kRenderers.size()); ++i) {
        gui::AddGadgetItem(d.rendererCombo, kRenderers[i]);
        if (EditorSettings::renderer == kRenderers[i])
            selected = i;
    }
    gui::SelectGadgetItem(d.rendererCombo, selected);
    d.background = MakeColorRow(page, "Background color:", 30, EditorSettings::background_color);
    d.ambient = MakeColorRow(page, "Ambient light:", 54, EditorSettings::ambient_light);
    d.invertBox = gui::CreateButton("Invert mouse", 4, 78, 100, 20, page, gui::ButtonCheckBox);
    gui::SetButtonState(d.invertBox, EditorSettings::invert_mouse != 0);
}

// A folder picked for the Path field replaces it; one picked for the
// materials or particles folder is made relative to the Path field's text.
void AskFolder(const FolderRow& row, const FolderRow* relativeTo) {
    // The requester opens at the field's current text. An empty answer leaves the field unchanged.
    std::string answer = gui::RequestDir(row.requesterTitle, gui::GadgetText(row.field));
    if (answer.empty())
        return;
    std::string folder = PathText::FolderText(answer);
    // This uses the Path field's current text, not the saved setting, so an uncommitted Path edit
    // counts. Example: Path field "C:/work/", answer "C:\work\mats" gives "C:/work/mats/", which
    // becomes "mats/".
    if (relativeTo)
        folder = PathText::RelativeTo(folder, gui::GadgetText(relativeTo->field));
    gui::SetGadgetText(row.field, folder);
}

void AskColor(ColorRow& row) {
    // The swatch is repainted only when RequestEngineColor returns true.
    if (RequestEngineColor(row.color))
        ShowSwatch(row);
}

// Exactly one panel stays visible: the one matching the selected tab. The loop covers only as many
// pages as there are tabs, so without a page function the empty third panel is never shown.
void ShowSelectedPage(const OptionsDialog& d) {
    int selected = gui::SelectedGadgetItem(d.tabber);
    int tabs = gui::CountGadgetItems(d.tabber);
    for (int i = 0; i < tabs && i < kPageCount; ++i) {
        if (i == selected)
            gui::ShowGadget(d.pages[i]);
        else
            gui::HideGadget(d.pages[i]);
    }
}

// The built-in gadgets' reaction to the current event.
void HandleOptionsEvent(OptionsDialog& d) {
    // Only button-style actions matter here. Other events still reach the page function in the
    // loop callback.
    if (gui::EventID() != gui::GadgetAction)
        return;
    gui::Gadget source = gui::EventSource();
    if (!source)
        return;
    if (source == d.tabber)
        ShowSelectedPage(d);
    else if (source == d.path.button)
        AskFolder(d.path, nullptr);
    else if (source == d.materials.button)
        AskFolder(d.materials, &d.path);
    else if (source == d.particles.button)
        AskFolder(d.particles, &d.path);
    else if (source == d.background.button)
        AskColor(d.background);
    else if (source == d.ambient.button)
        AskColor(d.ambient);
}

// Posts a MenuAction carrying the command tag to the application queue. The modal loop has already
// returned by then, so the main window's own event handling receives it later.
void EmitCommand(int tag) {
    gui::EmitEvent(gui::Event{gui::MenuAction, gui::Gadget(), tag, 0, 0, {}});
}

// Ok: the settings take the dialog's values, in this order.
void Commit(const OptionsDialog& d, OptionsPageHook page) {
    EditorSettings::path = gui::GadgetText(d.path.field);
    EditorSettings::materials_path = gui::GadgetText(d.materials.field);
    EditorSettings::particles_path = gui::GadgetText(d.particles.field);

    // A selection of -1 (nothing chosen) or any out-of-range index keeps the previous renderer.
    int renderer = gui::SelectedGadgetItem(d.rendererCombo);
    if (renderer >= 0 && renderer < static_cast<int>(kRenderers.size()))
        EditorSettings::renderer = kRenderers[renderer];

    EditorSettings::background_color = d.background.color;
    EditorSettings::ambient_light = d.ambient.color;

    // The main window carries these out once the dialog has ended.
    if (gui::ButtonState(d.toolbarBox) != (EditorSettings::view_toolbar != 0))
        EmitCommand(MainWindow::CmdToolbar);
    // A command is emitted only when the check box now differs from the setting. An unchanged box
    // posts nothing.
    if (gui::ButtonState(d.invertBox) != (EditorSettings::invert_mouse != 0))
        EmitCommand(MainWindow::CmdInvertMouse);

    // The page function commits after the built-in settings but before the directory change.
    if (page)
        page(PageCommit, d.pages[2]);
    // A folder that cannot be entered leaves the current directory as it was.
    platform::ChangeDir(EditorSettings::path);
}

} // namespace

// Builds the tabbed dialog, runs the modal loop with preview ticks, then either commits or tells
// the page function to discard. Only after that does it close the window and report a renderer
// change.
void ShowOptions(OptionsPageHook page) {
    OptionsDialog d;
    // The colour copies are seeded before the rows are built, because MakeColorRow paints each
    // swatch from them.
    d.background.color = EditorSettings::background_color;
    d.ambient.color = EditorSettings::ambient_light;

    d.window = ModalLoop::CreateToolDialog("Options:", 400, 150);
    int width = gui::ClientWidth(d.window);
    int height = gui::ClientHeight(d.window);
    // The tabber leaves 26 pixels at the bottom. The Ok button sits 23 above the bottom and is 20
    // high, so this leaves a 3-pixel gap above it.
    d.tabber = gui::CreateTabber(0, 0, width, height - 26, d.window);
    gui::AddGadgetItem(d.tabber, "General");
    gui::AddGadgetItem(d.tabber, "Renderer");
    if (page)
        gui::AddGadgetItem(d.tabber, page(PageTitle, gui::Gadget()));

    int pageWidth = gui::ClientWidth(d.tabber);
    int pageHeight = gui::ClientHeight(d.tabber);
    // Every page fills the tabber's whole client area and they overlap; only hiding and showing
    // decides which one is seen.
    auto createPage = [&] { return gui::CreatePanel(0, 0, pageWidth, pageHeight, d.tabber, 0); };
    d.pages[0] = createPage();
    BuildGeneralPage(d);
    d.pages[1] = createPage();
    BuildRendererPage(d);
    gui::HideGadget(d.pages[1]);
    // The third page exists, empty, also without a page function.
    d.pages[2] = createPage();
    if (page)
        page(PageBuild, d.pages[2]);
    gui::HideGadget(d.pages[2]);

    gui::Gadget ok = ModalLoop::CreateOkButton(d.window);
    // Every event that does not end the loop goes first to the built-in gadgets, then to the page
    // function with PageEvent.
    bool accepted = ModalLoop::Run(d.window, ok, true, [&] {
        HandleOptionsEvent(d);
        if (page)
            page(PageEvent, d.pages[2]);
    });

    // Captured before Commit, so the notice appears only when Commit actually stored a different
    // renderer name.
    const std::string previousRenderer = EditorSettings::renderer;
    if (accepted)
        Commit(d, page);
    else if (page)
        page(PageDiscard, d.pages[2]);

    // The dialog is freed only after Commit or the discard, because both read gadgets that belong
    // to it.
    ModalLoop::CloseToolDialog(d.window);

    if (EditorSettings::renderer != previousRenderer)
        gui::Notify(kRendererNotice, false);
}

namespace {
// The mesh page's gadgets, kept from its build call to its commit or discard.
gui::Gadget meshField;
gui::Gadget meshButton;

// The file requester starts in the saved Path setting, not the dialog's Path field. The answer is
// kept only when it names an existing regular file, and it is stored with forward slashes relative
// to that setting.
void AskMesh() {
    const std::string& folder = EditorSettings::path;
    std::string answer = gui::RequestFile("Mesh file", "Mesh Files:md2,x,ms3d,my3d", false, folder);
    if (answer.empty() || platform::FileType(answer) != platform::FileKind::File)
        return;
    gui::SetGadgetText(meshField, PathText::RelativeTo(PathText::ForwardSlashes(answer), folder));
}
} // namespace

// A page function. PageTitle returns the tab caption, and every other code returns "". It builds
// the mesh field and button on the given page and copies the field into EditorSettings::mesh on
// commit.
std::string RavivadiZoPage(int code, gui::Gadget page) {
    switch (code) {
    case PageTitle:
        return "RavivadiZo";
    case PageBuild: {
        int width = gui::ClientWidth(page);
        gui::CreateLabel("Mesh:", 4, 4, 100, 20, page);
        meshField = gui::CreateTextField(4, 24, width - 38, 20, page);
        gui::SetGadgetText(meshField, EditorSettings::mesh);
        meshButton = gui::CreateButton("...", width - 32, 24, 30, 20, page);
        break;
    }
    case PageEvent:
        // The meshButton test keeps events arriving before the page is built, or after commit or
        // discard, from opening a requester.
        if (meshButton && gui::EventID() == gui::GadgetAction && gui::EventSource() == meshButton)
            AskMesh();
        break;
    case PageCommit:
        if (meshField)
            EditorSettings::mesh = gui::GadgetText(meshField);
        // Both handles are reset so that later PageEvent calls do nothing until the next
        // PageBuild.
        meshField = meshButton = gui::Gadget();
        break;
    case PageDiscard:
        meshField = meshButton = gui::Gadget();
        break;
    default:
        break;
    }
    return "";
}
