// The toolkit layer: the small windowing API the editor is written against.
// It is implemented with Qt 6 Widgets; this header includes nothing of Qt, so
// the editor code never sees it. All calls are made on the one GUI thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace gui {

// A gadget handle: names a window, menu item, panel, button, timer, ...
// The default handle names none. Handles are never reused within a run.
class Gadget {
  public:
    constexpr Gadget() = default;
    constexpr explicit Gadget(int id) : id_(id) {}
    // The handle's number, for messages and tables.
    constexpr int Id() const { return id_; }
    constexpr explicit operator bool() const { return id_ != 0; }
    friend constexpr auto operator<=>(Gadget, Gadget) = default;

  private:
    int id_ = 0;
};

// Event ids.
enum EventId : int {
    AppSuspend = 257,
    AppResume = 258,
    AppTerminate = 259,
    AppOpenFile = 260,
    KeyDown = 513,
    KeyUp = 514,
    KeyChar = 515,
    MouseDown = 1025,
    MouseUp = 1026,
    MouseMove = 1027,
    MouseWheel = 1028,
    MouseEnter = 1029,
    MouseLeave = 1030,
    TimerTick = 2049,
    GadgetAction = 8193,
    GadgetPaint = 8194,
    GadgetSelect = 8195,
    GadgetMenu = 8196,
    GadgetOpen = 8197,
    GadgetClose = 8198,
    GadgetDone = 8199,
    WindowMove = 16385,
    WindowSize = 16386,
    WindowClose = 16387,
    WindowActivate = 16388,
    WindowAccept = 16389,
    MenuAction = 32769,
};

struct Event {
    int id = 0;
    Gadget source;
    int data = 0;
    int x = 0; // pointer position for mouse events, new position/size for window events
    int y = 0;
    std::string extra;
};

// ---- Start-up -------------------------------------------------------------

// Settles what the toolkit reads from the process environment when it comes
// up. Call before any thread starts (the environment is not guarded).
void PrepareEnvironment();
// Brings up the toolkit (the Qt application object on the X11 platform).
// Without a display it writes one line to standard error: it returns false
// when DISPLAY is not set, and ends the process with status 1 when the display
// cannot be reached (Qt finds that out, and would abort the process).
bool Init();
// True after a successful Init().
bool Initialised();

// The process-wide application title: the caption of message boxes.
void SetAppTitle(const std::string& title);
const std::string& AppTitle();

// ---- The event queue ------------------------------------------------------

// Holds at most this many waiting events; a further post is dropped.
constexpr std::size_t kQueueCapacity = 256;

// Appends an event. A TimerTick, GadgetAction, WindowMove or WindowSize event
// posted while one with the same id and source waits replaces that waiting
// event's fields instead of queueing. Returns false when the event was dropped
// because the queue is full.
bool PostEvent(const Event& event);
// Runs the event hooks in the order they were added; the queue's own hook,
// always first, appends the event as PostEvent does.
void EmitEvent(const Event& event);
using EventHook = std::function<void(const Event&)>;

// Blocks, processing toolkit events, until the queue holds an event; takes the
// first one and makes it the current event. No busy loop: while nothing is
// queued the thread sleeps in the toolkit's event dispatch.
void WaitEvent();
// Takes the next event without waiting; false when the queue is empty.
bool PollEvent();
// Processes pending toolkit events without blocking (window system input,
// timers), so that what they raise lands in the queue.
void ProcessPending();

const Event& CurrentEvent();
int EventID();
Gadget EventSource();
int EventData();

std::size_t QueuedEvents();
void FlushEvents();

// ---- Gadgets --------------------------------------------------------------

enum WindowStyle : int {
    WindowTitleBar = 1,
    WindowResizable = 2,
    WindowMenuBar = 4,
    WindowStatus = 8,
    WindowTool = 16,
    WindowClientCoords = 32,
    WindowHidden = 64,
};

enum PanelStyle : int {
    PanelSunken = 1,
    PanelActive = 2,
};

enum ButtonStyle : int {
    ButtonPush = 0,
    ButtonCheckBox = 2,
    ButtonOk = 4,
};

enum class GadgetKind {
    None,
    Desktop,
    Window,
    Menu,
    Toolbar,
    Panel,
    Label,
    TextField,
    Button,
    ComboBox,
    ListBox,
    Tabber,
    Timer,
};

Gadget Desktop();

// Windows. x, y, width, height as given (client area with WindowClientCoords),
// in desktop coordinates for top-level windows. A window whose parent is a
// window is owned by it (stays above it; no taskbar entry).
Gadget CreateWindow(const std::string& title, int x, int y, int width, int height, Gadget parent,
                    int style);
void SetStatusText(Gadget window, const std::string& text);
std::string StatusText(Gadget window);

// Menus. WindowMenu gives the root to which top-level menus are added. An empty
// text makes a separator. A key code other than 0 registers an application-wide
// hot key: a press of that virtual-key code with exactly those modifiers
// (1 Shift, 2 Ctrl, 4 Alt) raises MenuAction with the tag as data and is
// swallowed. The menu shows it after the text ("Ctrl+N", "Shift+Ctrl+S", "F1").
Gadget WindowMenu(Gadget window);
Gadget CreateMenu(const std::string& text, int tag, Gadget parent, int keyCode = 0,
                  int modifiers = 0);
void CheckMenu(Gadget item);
void UncheckMenu(Gadget item);
void UpdateWindowMenu(Gadget window);
// A further hot key for an item, raising its tag as its own key does; the
// menu shows only the first one.
void AddMenuHotKey(Gadget item, int keyCode, int modifiers);
// A disabled item shows greyed and raises nothing, from the menu or its keys.
void EnableMenu(Gadget item, bool enabled);

// Toolbar from an icon strip: one item per 16 x 16 icon, left to right; a fully
// transparent icon is a separator. Clicking item i raises GadgetAction with
// source the toolbar and data i. x, y, width, height 0 let it place itself
// along the top of the window's client area.
Gadget CreateToolbar(const std::string& iconStripPath, int x, int y, int width, int height,
                     Gadget window, int style);
void SetToolbarTips(Gadget toolbar, const std::vector<std::string>& tips);

// Panels. Active panels raise MouseDown/MouseUp (data 1 left, 2 right,
// 3 middle), MouseMove and MouseWheel (data +1 per notch away from the user,
// -1 towards), with x, y in the panel's client coordinates.
Gadget CreatePanel(int x, int y, int width, int height, Gadget parent, int style);
void SetPanelColor(Gadget panel, int red, int green, int blue);
// The native X11 window id of the panel's own drawing window: its client area,
// inside the border, sized ClientWidth x ClientHeight, receiving the panel's
// mouse events. From this call on only the engine paints it; Qt never does.
std::uint32_t PanelNativeHandle(Gadget panel);

Gadget CreateLabel(const std::string& text, int x, int y, int width, int height, Gadget parent,
                   int style = 0);
Gadget CreateTextField(int x, int y, int width, int height, Gadget parent, int style = 0);
Gadget CreateButton(const std::string& text, int x, int y, int width, int height, Gadget parent,
                    int style = ButtonPush);
// Check boxes.
void SetButtonState(Gadget button, bool checked);
bool ButtonState(Gadget button);

// Combo boxes, list boxes and tab controls hold items. A list box raises
// GadgetAction with the line's index when a line becomes selected, is
// double-clicked, or Enter is pressed on it; a combo box and a tab control
// raise it when the selection changes.
Gadget CreateComboBox(int x, int y, int width, int height, Gadget parent, int style = 0);
Gadget CreateListBox(int x, int y, int width, int height, Gadget parent, int style = 0);
Gadget CreateTabber(int x, int y, int width, int height, Gadget parent, int style = 0);
void AddGadgetItem(Gadget gadget, const std::string& text);
void ClearGadgetItems(Gadget gadget);
int CountGadgetItems(Gadget gadget);
// -1 clears the selection; selecting from code raises no event.
void SelectGadgetItem(Gadget gadget, int index);
// -1 when nothing is selected.
int SelectedGadgetItem(Gadget gadget);
// A list box's current line: the one the keyboard is on. The arrow keys,
// Home, End, PgUp, PgDn and a typed first letter move it without selecting
// anything; Enter or Space raise GadgetAction for it as a click does. It is
// marked while the list has the keyboard focus, and kept by the program across
// refills with SetCurrentGadgetItem (-1: none). Setting it raises no event.
int CurrentGadgetItem(Gadget gadget);
void SetCurrentGadgetItem(Gadget gadget, int index);

// Text of a window (its title), label, text field or button.
void SetGadgetText(Gadget gadget, const std::string& text);
std::string GadgetText(Gadget gadget);

// Position and size in the parent's client area (top-level windows: the frame's
// position and size on the desktop, as the toolkit records them).
int GadgetX(Gadget gadget);
int GadgetY(Gadget gadget);
int GadgetWidth(Gadget gadget);
int GadgetHeight(Gadget gadget);
// For a top-level window with WindowClientCoords, width and height are the
// client area's. Setting a shape also resets the gadget's layout reference.
void SetGadgetShape(Gadget gadget, int x, int y, int width, int height);
int ClientWidth(Gadget gadget);
int ClientHeight(Gadget gadget);

// Per-edge layout anchoring, applied when the parent's client area changes
// size: 0 free, 1 aligned (keeps its distance to the same edge of the parent),
// 2 relative (keeps its position as a fraction of the parent's size).
void SetGadgetLayout(Gadget gadget, int left, int right, int top, int bottom);

// A window shown reaches the screen when the program next waits for or
// processes events, with the shape it has by then: a window shown and then
// placed (as at start-up) appears once, in its place, and is not drawn large
// first. Other gadgets show at once.
void ShowGadget(Gadget gadget);
void HideGadget(Gadget gadget);
// Brings a window to the front or gives a gadget the keyboard focus (a text
// field then has its whole text selected, so typing replaces it).
void ActivateGadget(Gadget gadget);
// Destroys the gadget with all its children (a window with its menus too).
void FreeGadget(Gadget gadget);

// Makes a window modal for as long as it exists: the program runs a loop of
// its own while it is shown, which takes the events meant for other windows.
// Meanwhile hot keys are left to it and files dropped on other windows are
// refused (TakeRefusedDrops).
void SetWindowModal(Gadget window);
// Minimum size of a window's client area (WindowClientCoords: the area
// between menu bar and status bar); the user cannot make it smaller.
void SetMinimumClientSize(Gadget window, int width, int height);

GadgetKind KindOf(Gadget gadget);

// ---- Dropped files --------------------------------------------------------

// Lets local files be dragged onto the window and dropped there. Each file
// dropped raises AppOpenFile: extra its absolute path, source the gadget under
// the drop point (the window itself where no gadget is), data the index of
// the list box line under the point (-1 between lines and on other gadgets),
// x, y the point in that gadget's coordinates. Files are raised in the order
// they were dragged; drags that carry no local file are refused. While a
// modal window is open (ModalWindowOpen) a drop is refused: the drag source
// is told it failed and no event is raised.
void AcceptFileDrops(Gadget window);
// How many drops were refused since the last call because a modal window was
// open, so the program can say why once it is closed.
int TakeRefusedDrops();

// ---- Timer and pointer ----------------------------------------------------

// Posts TimerTick events with source the timer handle, ticksPerSecond times a second.
Gadget CreateTimer(int ticksPerSecond);
void FreeTimer(Gadget timer);

enum PointerShape : int { PointerDefault = 0, PointerCross = 4 };
void SetPointer(int shape);

// ---- Files followed on disk ------------------------------------------------

// A file watch follows files on disk by looking at them (size, modification
// time, file identity) ten times a second on the GUI thread. A file that has
// changed, whether written in place or replaced by a rename over it, is
// reported once it has stayed the same for one look (so a file still being
// written is not reported half way): the watch raises GadgetAction with
// itself as source, and again at each look until TakeChangedFiles collects
// the news. A file that disappears is not reported; one that comes back is.
// Freed with FreeTimer or FreeGadget.
Gadget CreateFileWatch();
// The files to follow. Files followed before keep what was seen of them;
// new ones start from what is on disk now, which is not news.
void SetWatchedFiles(Gadget watch, const std::vector<std::string>& files);
// The followed files that changed since the last call, in the order given.
std::vector<std::string> TakeChangedFiles(Gadget watch);

// ---- Requesters -----------------------------------------------------------

// Every requester goes through this interface, so that tests can answer them
// without a person. The default implementation shows Qt's dialogs.
class Requesters {
  public:
    virtual ~Requesters() = default;
    // filter: "Description:ext,ext". initialPath is split at its last "/" into
    // a starting folder and a pre-filled file name. Returns the chosen path or
    // "" on cancel. The open requester accepts only existing files; the save
    // requester asks before replacing an existing file.
    virtual std::string File(const std::string& title, const std::string& filter, bool save,
                             const std::string& initialPath) = 0;
    // Returns the chosen folder or "" on cancel.
    virtual std::string Folder(const std::string& title, const std::string& initialFolder) = 0;
    // Starts at red, green, blue; true when a colour was chosen (written back).
    virtual bool Color(int& red, int& green, int& blue) = 0;
    // Information message with an OK button; waits until dismissed.
    virtual void Notify(const std::string& text, bool serious) = 0;
    // Yes / no / cancel: 1, 0, -1.
    virtual int Proceed(const std::string& text, bool serious) = 0;
};

// While a message box (Notify, Proceed) waits for the user, the program's own
// loop does not run. The hook, when set, runs at each tick of a timer
// meanwhile (the TimerTick event is queued as well), so the program can keep
// drawing what lies under the box. The file and colour requesters do not run
// it.
void SetRequesterTick(std::function<void()> hook);

// The requesters in use: the Qt ones unless replaced. Passing nullptr restores them.
void SetRequesters(Requesters* requesters);
Requesters& Requester();

std::string RequestFile(const std::string& title, const std::string& filter, bool save,
                        const std::string& initialPath);
std::string RequestDir(const std::string& title, const std::string& initialFolder);
// true when a colour was chosen; its components are then in RequestedRed/Green/Blue.
bool RequestColor(int red, int green, int blue);
int RequestedRed();
int RequestedGreen();
int RequestedBlue();
void Notify(const std::string& text, bool serious = false);
int Proceed(const std::string& text, bool serious = false);

// ---- Embedded data --------------------------------------------------------

// Registers a block of bytes under a name; "incbin::NAME" then opens it
// wherever the toolkit takes a path (the toolbar's icon strip).
void RegisterIncbin(const std::string& name, const void* data, std::size_t size);
// The bytes behind a path: an "incbin::NAME" or a file. Empty when none.
std::vector<unsigned char> ReadResource(const std::string& path);

} // namespace gui
