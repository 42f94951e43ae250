// Acting as the user inside the editor's modal loops: a script of steps run
// from the toolkit's wait hook, i.e. each time a loop finds the event queue
// empty. Plus small finders and event helpers for the dialog tests.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Gui.h"

namespace harness {

// A step returns true when it has done its part; a step returning false is
// tried again at the next wait (e.g. until its dialog window exists).
using Step = std::function<bool()>;

class UserScript {
  public:
    explicit UserScript(std::vector<Step> steps);
    ~UserScript();
    UserScript(const UserScript&) = delete;
    UserScript& operator=(const UserScript&) = delete;

    // Every step ran.
    bool Finished() const { return next_ >= steps_.size(); }
    // The script got stuck (a step never succeeded, or a loop kept waiting
    // after the last step) and every dialog window was closed to free it.
    bool Stuck() const { return stuck_; }

  private:
    void OnWait();
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    int idleWaits_ = 0;
    bool stuck_ = false;
};

// The live top-level window with this title; 0 when none.
gui::Gadget FindTopWindow(const std::string& title);
// The n-th (from 0) descendant of root of that kind and text, depth first.
gui::Gadget FindNth(gui::Gadget root, gui::GadgetKind kind, const std::string& text, int n);
// Descendants of root of that kind, depth first.
std::vector<gui::Gadget> FindAll(gui::Gadget root, gui::GadgetKind kind);

void Post(int id, gui::Gadget source, int data = 0);
// Makes the event current and lets MainWindow::HandleEvent handle it alone
// (the queue is emptied first; what the handler posts stays queued).
void Dispatch(int id, gui::Gadget source, int data = 0);
// The data of every waiting MenuAction event, first first.
std::vector<int> QueuedCommands();

// Steps for the common answers inside a dialog titled title.
Step WhenOpen(const std::string& title, std::function<void(gui::Gadget window)> act);
Step PressOk(const std::string& title);
Step CloseBox(const std::string& title);

} // namespace harness
