// The main window's event dispatch: the preview's mouse, the close box, the
// menu commands and hot keys, the toolbar, and the summary list's lines, each
// of which edits one property of the material.
#include <array>
#include <string>

#include "Dialogs.h"
#include "EditorSettings.h"
#include "History.h"
#include "MainWindow.h"
#include "MaterialData.h"
#include "MaterialView.h"
#include "PathText.h"
#include "Platform.h"
#include "TextConversions.h"

namespace MainWindow {
namespace {

constexpr const char* kMaterialFilter = "Material Files:mat";
constexpr const char* kTextureFilter = "Texture Files:bmp,png,jpg,tga,pcx,psd";
constexpr const char* kAboutLine =
    "Creates, edits and previews materials for the Nightquill 3D engine.";
constexpr const char* kNewLabel = "New material";
constexpr const char* kOpenLabel = "Open material";

// What an edit through each summary line changes, as undo and redo name it.
constexpr std::array<const char*, LineCount> kLineLabels = {
    "Name",           "Type",           "Flags",           "Texture 0",       "Texture 1",
    "Ambient colour", "Diffuse colour", "Emissive colour", "Specular colour", "Shininess",
    "Param",
};

// Toolbar item index -> command tag; 0 for the separators.
constexpr std::array<int, 8> kToolbarTags = {
    CmdNewMaterial, CmdOpenMaterial, CmdSaveMaterial, 0, CmdOptions, 0, CmdIndex, CmdAbout,
};

void PostCommand(int id, int data) {
    gui::PostEvent(gui::Event{id, gui::Gadget(), data, 0, 0, {}});
}

int Flipped(int value) {
    return value == 0 ? 1 : 0;
}

// Where the open and save requesters start: the materials folder for an
// untitled material, otherwise the current file (its folder and its name).
std::string MaterialRequesterStart() {
    if (!MaterialView::currentFile.empty())
        return MaterialView::currentFile;
    return EditorSettings::path + EditorSettings::materials_path;
}

void OnMouseDown(int button) {
    if (button == 2)
        orbitMode = Flipped(orbitMode);
    gui::SetPointer(orbitMode == 1 ? gui::PointerCross : gui::PointerDefault);
}

void OnMouseWheel(int notches) {
    EditorSettings::zoom -= notches;
    if (EditorSettings::zoom < 0)
        EditorSettings::zoom = 0;
}

void OpenCommand() {
    std::string file =
        gui::RequestFile("Open material", kMaterialFilter, false, MaterialRequesterStart());
    if (file.empty() || platform::FileType(file) != platform::FileKind::File)
        return;
    OpenMaterialFile(PathText::ForwardSlashes(file));
}

void SaveTo(const std::string& file) {
    SetStatus(MaterialView::SaveMaterial(file) ? "Material saved" : "Material could not be saved");
}

void SaveCommand() {
    // Without a file, Save As runs after this event and sets the status itself.
    if (MaterialView::currentFile.empty())
        gui::EmitEvent(gui::Event{gui::MenuAction, gui::Gadget(), CmdSaveMaterialAs, 0, 0, {}});
    else
        SaveTo(MaterialView::currentFile);
}

void SaveAsCommand() {
    std::string file =
        gui::RequestFile("Save material", kMaterialFilter, true, MaterialRequesterStart());
    if (file.empty())
        return;
    if (platform::ExtractExt(file).empty())
        file += ".mat";
    SaveTo(PathText::ForwardSlashes(file));
}

void InvertMouseCommand() {
    EditorSettings::invert_mouse = Flipped(EditorSettings::invert_mouse);
    if (EditorSettings::invert_mouse == 1) {
        gui::CheckMenu(invertMouseItem);
        SetStatus("Mouse Y inverted");
    } else {
        SetStatus("Mouse Y not inverted");
        gui::UncheckMenu(invertMouseItem);
    }
    gui::UpdateWindowMenu(mainWindow);
}

// Keeps x and width, moves the top to y and sets the height.
void PlaceVertically(gui::Gadget gadget, int y, int height) {
    gui::SetGadgetShape(gadget, gui::GadgetX(gadget), y, gui::GadgetWidth(gadget), height);
}

void ToolbarCommand() {
    EditorSettings::view_toolbar = Flipped(EditorSettings::view_toolbar);
    if (EditorSettings::view_toolbar == 1) {
        gui::CheckMenu(toolbarItem);
        gui::ShowGadget(toolbar);
        toolbarHeight = gui::GadgetY(toolbar) + gui::GadgetHeight(toolbar);
        SetStatus("Toolbar visible");
    } else {
        gui::UncheckMenu(toolbarItem);
        gui::HideGadget(toolbar);
        toolbarHeight = 0;
        SetStatus("Toolbar hidden");
    }
    int top = toolbarHeight;
    int height = gui::ClientHeight(mainWindow);
    PlaceVertically(previewPanel, top, height - top);
    PlaceVertically(settingsLabel, top + 4, 20);
    PlaceVertically(summaryList, top + 24, height - top - 24);
    gui::UpdateWindowMenu(mainWindow);
    // The preview panel changed size without the window doing so: a size
    // event makes the next preview step fit the engine's display to it.
    PostCommand(gui::WindowSize, 0);
}

void UndoCommand() {
    const std::string undone = History::Undo();
    if (!undone.empty())
        SetStatus("Undone: " + undone);
}

void RedoCommand() {
    const std::string redone = History::Redo();
    if (!redone.empty())
        SetStatus("Redone: " + redone);
}

// Undo and Redo are greyed while there is nothing to undo or redo.
void ShowHistoryState() {
    gui::EnableMenu(undoItem, History::CanUndo());
    gui::EnableMenu(redoItem, History::CanRedo());
}

void OnMenuAction(int tag) {
    switch (tag) {
    case CmdNewMaterial: {
        const History::State before = History::Take();
        MaterialView::NewMaterial();
        History::Record(before, kNewLabel, true);
        SetStatus("Material created");
        break;
    }
    case CmdOpenMaterial:
        OpenCommand();
        break;
    case CmdSaveMaterial:
        SaveCommand();
        break;
    case CmdSaveMaterialAs:
        SaveAsCommand();
        break;
    case CmdExit:
        PostCommand(gui::AppTerminate, 0);
        break;
    case CmdOptions:
        ShowOptions(&RavivadiZoPage);
        break;
    case CmdInvertMouse:
        InvertMouseCommand();
        break;
    case CmdToolbar:
        ToolbarCommand();
        break;
    case CmdUndo:
        UndoCommand();
        break;
    case CmdRedo:
        RedoCommand();
        break;
    case CmdAbout:
        gui::Notify(std::string(kAppTitle) + "\n" + kAboutLine, false);
        break;
    case CmdIndex: // no help content exists
    default:
        break;
    }
}

void OnToolbarItem(int index) {
    if (index < 0 || index >= static_cast<int>(kToolbarTags.size()))
        return;
    if (kToolbarTags[index] != 0)
        PostCommand(gui::MenuAction, kToolbarTags[index]);
}

// Cancelling removes the layer's texture; a file inside the working folder
// is stored relative to it.
void AskTexture(int layer) {
    const std::string& folder = EditorSettings::path;
    std::string file = gui::RequestFile("Texture file", kTextureFilter, false, folder);
    if (file.empty()) {
        MaterialData::textureFiles[layer].clear();
        return;
    }
    if (platform::FileType(file) != platform::FileKind::File)
        return;
    MaterialData::textureFiles[layer] =
        PathText::RelativeTo(PathText::ForwardSlashes(file), folder);
}

// An empty answer (or a closed dialog) keeps the value.
void AskNumber(const char* prompt, float& value) {
    std::string answer = RequestText(prompt, FloatText(value), mainWindow);
    if (!answer.empty())
        value = ReadFloat(answer);
}

void OnSummaryLine(int line) {
    const History::State before = History::Take();
    switch (line) {
    case LineName: {
        std::string answer = RequestText("Name:", MaterialData::name, mainWindow);
        if (!answer.empty())
            MaterialData::name = answer;
        break;
    }
    case LineType:
        MaterialData::type = RequestMaterialType();
        break;
    case LineFlags:
        MaterialData::flags = RequestMaterialFlags();
        break;
    case LineTexture0:
        AskTexture(0);
        break;
    case LineTexture1:
        AskTexture(1);
        break;
    case LineAmbient:
        RequestEngineColor(MaterialData::ambient);
        break;
    case LineDiffuse:
        RequestEngineColor(MaterialData::diffuse);
        break;
    case LineEmissive:
        RequestEngineColor(MaterialData::emissive);
        break;
    case LineSpecular:
        RequestEngineColor(MaterialData::specular);
        break;
    case LineShininess:
        AskNumber("Shininess:", MaterialData::shininess);
        break;
    case LineParam:
        AskNumber("Param:", MaterialData::param);
        break;
    default:
        break;
    }
    if (line >= 0 && line < LineCount)
        History::Record(before, kLineLabels[line]);
    // The keyboard goes on from the line just chosen.
    gui::SetCurrentGadgetItem(summaryList, line);
    // Always re-applied: the preview and the list (with no line selected) follow.
    MaterialData::Apply();
}

} // namespace

void SetStatus(const std::string& text) {
    gui::SetStatusText(mainWindow, text);
}

void OpenMaterialFile(const std::string& file) {
    const History::State before = History::Take();
    const bool loaded = MaterialView::OpenMaterial(file) != 0;
    History::Record(before, kOpenLabel, true);
    SetStatus(loaded ? "Material loaded" : "Material could not be loaded");
}

int HandleEvent() {
    const int data = gui::EventData();
    const gui::Gadget source = gui::EventSource();
    switch (gui::EventID()) {
    case gui::MouseDown:
        OnMouseDown(data);
        break;
    case gui::MouseWheel:
        OnMouseWheel(data);
        break;
    case gui::WindowClose:
        // The quit question runs when the main loop takes the posted event.
        if (source && source == mainWindow)
            PostCommand(gui::AppTerminate, 0);
        break;
    case gui::MenuAction:
        OnMenuAction(data);
        break;
    case gui::AppOpenFile:
        HandleDrop();
        break;
    case gui::GadgetAction:
        if (!source)
            break;
        if (source == toolbar)
            OnToolbarItem(data);
        else if (source == summaryList)
            OnSummaryLine(data);
        break;
    default:
        break;
    }
    // A file dropped while a dialog or requester was open was refused; now
    // that it is closed, the status bar says why.
    if (gui::TakeRefusedDrops() > 0)
        SetStatus("Not dropped: a dialog was open");
    ShowHistoryState();
    return 0;
}

} // namespace MainWindow
