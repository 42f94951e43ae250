// File watches: files on disk looked at ten times a second on the GUI
// thread; a change that has settled becomes a GadgetAction of the one queue.
// Looking (rather than asking the kernel for notices) follows a file however
// it is saved: written in place, renamed over, deleted and written anew.
#include "Registry.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

namespace gui {
namespace detail {
namespace {

constexpr int kLookMs = 100;

// What a look sees of a file; equal looks mean an unchanged file.
struct Seen {
    bool exists = false;
    long long size = 0, mtimeNs = 0, ctimeNs = 0;
    unsigned long long device = 0, inode = 0;
    bool operator==(const Seen&) const = default;
};

Seen Look(const std::string& file) {
    struct stat st {};
    Seen seen;
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return seen;
    seen.exists = true;
    seen.size = st.st_size;
    seen.mtimeNs = st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
    seen.ctimeNs = st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec;
    seen.device = st.st_dev;
    seen.inode = st.st_ino;
    return seen;
}

class FileWatch : public QObject {
  public:
    FileWatch(Gadget handle, QObject* parent) : QObject(parent), handle_(handle) {
        connect(&timer_, &QTimer::timeout, this, &FileWatch::LookAll);
        timer_.start(kLookMs);
    }

    void SetFiles(const std::vector<std::string>& files) {
        std::vector<Entry> entries;
        for (const std::string& file : files) {
            auto old = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const Entry& e) { return e.file == file; });
            if (old != entries_.end()) {
                entries.push_back(*old);
            } else {
                const Seen now = Look(file);
                entries.push_back(Entry{file, now, now, false});
            }
        }
        entries_ = std::move(entries);
    }

    std::vector<std::string> Files() const {
        std::vector<std::string> files;
        for (const Entry& e : entries_)
            files.push_back(e.file);
        return files;
    }

    std::vector<std::string> TakeChanged() {
        std::vector<std::string> files;
        for (Entry& e : entries_) {
            if (e.changed)
                files.push_back(e.file);
            e.changed = false;
        }
        return files;
    }

  private:
    struct Entry {
        std::string file;
        Seen last;     // at the latest look
        Seen reported; // when it was last reported (or first followed)
        bool changed;  // reported and not yet taken
    };

    void LookAll() {
        bool news = false;
        for (Entry& e : entries_) {
            const Seen now = Look(e.file);
            const bool settled = now == e.last;
            e.last = now;
            if (settled && now.exists && now != e.reported) {
                e.reported = now;
                e.changed = true;
            }
            news = news || e.changed;
        }
        // Raised again at every look until taken: a modal loop may have
        // dropped the event before.
        if (news)
            Raise(GadgetAction, handle_);
    }

    Gadget handle_;
    QTimer timer_;
    std::vector<Entry> entries_;
};

FileWatch* WatchOf(Gadget watch) {
    Record* r = Find(watch);
    if (!r || r->kind != GadgetKind::Timer || !r->timer)
        return nullptr;
    return dynamic_cast<FileWatch*>(r->timer.data());
}

} // namespace
} // namespace detail

using namespace detail;

Gadget CreateFileWatch() {
    if (!Initialised())
        return Gadget();
    // A watch is a timer gadget whose ticks look at files.
    Record& record = NewRecord(GadgetKind::Timer, Gadget(), 0);
    record.timer = new FileWatch(record.handle, QCoreApplication::instance());
    return record.handle;
}

void SetWatchedFiles(Gadget watch, const std::vector<std::string>& files) {
    if (FileWatch* w = WatchOf(watch))
        w->SetFiles(files);
}

std::vector<std::string> WatchedFiles(Gadget watch) {
    FileWatch* w = WatchOf(watch);
    return w ? w->Files() : std::vector<std::string>{};
}

std::vector<std::string> TakeChangedFiles(Gadget watch) {
    FileWatch* w = WatchOf(watch);
    return w ? w->TakeChanged() : std::vector<std::string>{};
}

} // namespace gui
