// The requesters: the interface in use (Qt's dialogs unless a test replaced
// them) and the Qt implementation, with non-native dialogs throughout.
#include "Registry.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QStringList>
#include <QTreeView>

namespace gui {

namespace {

// "Material Files:mat" -> "Material Files (*.mat)"; several groups may be
// separated by ";": "Images:png,jpg;Text:txt".
QStringList NameFilters(const std::string& filter) {
    // Turns each ";" group into a Qt name filter. For example, "Images:png,jpg;Text:txt" gives
    // "Images (*.png *.jpg)" and "Text (*.txt)". Empty groups such as the one after a trailing ";"
    // are dropped.
    QStringList out;
    for (const QString& group : detail::ToQt(filter).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype colon = group.indexOf(QLatin1Char(':'));
        const QString description = colon < 0 ? group : group.left(colon);
        const QString extensions = colon < 0 ? QString() : group.mid(colon + 1);
        QStringList patterns;
        for (const QString& ext : extensions.split(QLatin1Char(','), Qt::SkipEmptyParts))
            patterns << QStringLiteral("*.") + ext.trimmed();
        // A group without a colon, or with nothing but commas after it, matches every file. For
        // example, "All" gives "All (*)".
        if (patterns.isEmpty())
            patterns << QStringLiteral("*");
        out << QStringLiteral("%1 (%2)").arg(description.trimmed(), patterns.join(' '));
    }
    return out;
}

// The first extension a "Description:ext,ext" filter names ("" when none).
QString DefaultSuffix(const std::string& filter) {
    // Only the first ";" group counts. "Images:png,jpg;Text:txt" gives "png", and "All;Text:txt"
    // gives "", so no suffix is added.
    const QString group = detail::ToQt(filter).section(QLatin1Char(';'), 0, 0);
    const qsizetype colon = group.indexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : group.mid(colon + 1).section(QLatin1Char(','), 0, 0).trimmed();
}

// The file list's columns take the width their contents need (size, type,
// date in full); the name column has the rest.
void FitFileColumns(QFileDialog& dialog) {
    // Looks up the file list by its object name inside the dialog's own widgets. When no child has
    // that name, the columns keep Qt's sizing.
    auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!tree)
        return;
    QHeaderView* header = tree->header();
    // Stretching the last section is turned off first. Otherwise the last column would take the
    // spare width instead of fitting its contents.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

// Shared by every requester. RequesterWaiting reads gWaiting, while RunRequesterTick needs
// gBoxesWaiting above 0 and gInTick false before it calls gTickHook.
int gWaiting = 0;      // requesters waiting for the user, nested ones counted
int gBoxesWaiting = 0; // of which message boxes
std::function<void()> gTickHook;
bool gInTick = false;

// Counts a requester as waiting while it runs its own event loop.
class Waiting {
  public:
    // Built just before exec and destroyed when the method returns, so the counts stay balanced on
    // every return path. Each nested requester adds one, and copying is deleted so one object
    // cannot decrement twice.
    explicit Waiting(bool messageBox = false) : messageBox_(messageBox) {
        ++gWaiting;
        if (messageBox_)
            ++gBoxesWaiting;
    }
    ~Waiting() {
        --gWaiting;
        if (messageBox_)
            --gBoxesWaiting;
    }
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;

  private:
    bool messageBox_;
};

// The active window, when there is one, parents the dialog; when none is active the dialog opens
// without a parent.
QWidget* DialogParent() {
    return QApplication::activeWindow();
}

// The program's AppTitle, or Qt's application name when that title is empty.
QString Caption() {
    const std::string& title = AppTitle();
    return title.empty() ? QApplication::applicationName() : detail::ToQt(title);
}

class QtRequesters : public Requesters {
  public:
    std::string File(const std::string& title, const std::string& filter, bool save,
                     const std::string& initialPath) override {
        // When Initialised() is false, no dialog is made and the result is the same as a cancel:
        // an empty string.
        if (!Initialised())
            return {};
        QFileDialog dialog(DialogParent(), detail::ToQt(title));
        dialog.setObjectName(save ? QStringLiteral("SaveFileRequester")
                                  : QStringLiteral("OpenFileRequester"));
        // Qt's own dialog is required here. FitFileColumns searches its widget tree for the file
        // list, which a native dialog would not have.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // Opening requires an existing file; saving accepts any name.
        dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        const QStringList filters = NameFilters(filter);
        if (!filter.empty())
            dialog.setNameFilters(filters);
        // A typed name without an extension gets the filter's first one before
        // the dialog checks for an existing file, so the question about
        // replacing a file is asked about the file that will be written.
        if (save)
            dialog.setDefaultSuffix(DefaultSuffix(filter));
        // The starting path: a folder and a pre-filled name, split at the last "/".
        const QString path = detail::ToQt(initialPath);
        // Example: "/data/scene.mat" gives folder "/data/" and name "scene.mat". "scene.mat" gives
        // only a name, and "/data/" gives only a folder.
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        const QString folder = slash < 0 ? QString() : path.left(slash + 1);
        const QString name = slash < 0 ? path : path.mid(slash + 1);
        if (!folder.isEmpty())
            dialog.setDirectory(folder);
        if (!name.isEmpty())
            dialog.selectFile(name);
        FitFileColumns(dialog);
        // Counted only for the duration of exec, so the tick hook may run while this dialog waits.
        const Waiting waiting;
        if (dialog.exec() != QDialog::Accepted)
            return {};
        // Single-file modes, so the first selected path is the answer.
        const QStringList chosen = dialog.selectedFiles();
        return chosen.isEmpty() ? std::string() : detail::ToStd(chosen.first());
    }

    std::string Folder(const std::string& title, const std::string& initialFolder) override {
        if (!Initialised())
            return {};
        QFileDialog dialog(DialogParent(), detail::ToQt(title));
        dialog.setObjectName(QStringLiteral("FolderRequester"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        // Together with Directory mode, the list shows folders only.
        dialog.setOption(QFileDialog::ShowDirsOnly);
        dialog.setFileMode(QFileDialog::Directory);
        if (!initialFolder.empty())
            dialog.setDirectory(detail::ToQt(initialFolder));
        const Waiting waiting;
        if (dialog.exec() != QDialog::Accepted)
            return {};
        const QStringList chosen = dialog.selectedFiles();
        return chosen.isEmpty() ? std::string() : detail::ToStd(chosen.first());
    }

    bool Color(int& red, int& green, int& blue) override {
        if (!Initialised())
            return false;
        // Out-of-range inputs start the dialog at a valid colour. For example, red 300 starts at
        // 255 and -5 starts at 0.
        QColorDialog dialog(
            QColor(std::clamp(red, 0, 255), std::clamp(green, 0, 255), std::clamp(blue, 0, 255)),
            DialogParent());
        dialog.setObjectName(QStringLiteral("ColorRequester"));
        dialog.setOption(QColorDialog::DontUseNativeDialog);
        const Waiting waiting;
        // On cancel, red, green and blue keep the values passed in, unclamped.
        if (dialog.exec() != QDialog::Accepted)
            return false;
        const QColor chosen = dialog.selectedColor();
        if (!chosen.isValid())
            return false;
        red = chosen.red();
        green = chosen.green();
        blue = chosen.blue();
        return true;
    }

    void Notify(const std::string& text, bool serious) override {
        if (!Initialised())
            return;
        QMessageBox box(serious ? QMessageBox::Warning : QMessageBox::Information, Caption(),
                        detail::ToQt(text), QMessageBox::Ok, DialogParent());
        box.setObjectName(QStringLiteral("NotifyBox"));
        // Marked as a message box, so RunRequesterTick calls the tick hook while it is open.
        const Waiting waiting(true);
        box.exec();
    }

    // Returns 1 for Yes, 0 for No, and -1 for Cancel, Escape, closing the box, or when
    // Initialised() is false.
    int Proceed(const std::string& text, bool serious) override {
        if (!Initialised())
            return -1;
        QMessageBox box(serious ? QMessageBox::Warning : QMessageBox::Information, Caption(),
                        detail::ToQt(text),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, DialogParent());
        box.setObjectName(QStringLiteral("ProceedBox"));
        // Enter picks Yes; Escape counts as Cancel and so gives -1.
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
        const Waiting waiting(true);
        switch (box.exec()) {
        case QMessageBox::Yes:
            return 1;
        case QMessageBox::No:
            return 0;
        default:
            return -1;
        }
    }
};

// When gInUse is null, Requester falls back to the Qt dialogs. gRed, gGreen and gBlue hold the
// last colour RequestColor accepted.
Requesters* gInUse = nullptr;
int gRed = 0, gGreen = 0, gBlue = 0;

} // namespace

namespace detail {

bool RequesterWaiting() {
    return gWaiting > 0;
}

void RunRequesterTick() {
    // Not again from inside the hook, should it process events itself, and
    // not once the requester is closing: its loop then only winds down.
    if (gBoxesWaiting == 0 || !gTickHook || gInTick)
        return;
    // No visible modal widget means the requester's loop is only winding down, so the hook is
    // skipped.
    const QWidget* shown = QApplication::activeModalWidget();
    if (!shown || !shown->isVisible())
        return;
    gInTick = true;
    gTickHook();
    gInTick = false;
}

} // namespace detail

void SetRequesterTick(std::function<void()> hook) {
    // An empty function turns the ticks off, since RunRequesterTick checks the hook before calling
    // it.
    gTickHook = std::move(hook);
}

void SetRequesters(Requesters* requesters) {
    // Only the pointer is kept, and Requester dereferences it on every call. Passing nullptr
    // returns to the Qt dialogs.
    gInUse = requesters;
}

Requesters& Requester() {
    // Built on the first call and used whenever no other implementation is set.
    static QtRequesters qt;
    return gInUse ? *gInUse : qt;
}

std::string RequestFile(const std::string& title, const std::string& filter, bool save,
                        const std::string& initialPath) {
    return Requester().File(title, filter, save, initialPath);
}

std::string RequestDir(const std::string& title, const std::string& initialFolder) {
    return Requester().Folder(title, initialFolder);
}

bool RequestColor(int red, int green, int blue) {
    // Color writes into this function's copies of the arguments. Only an accepted choice replaces
    // the stored colour, so after a cancel the Requested* functions still give the previous one.
    if (!Requester().Color(red, green, blue))
        return false;
    gRed = red;
    gGreen = green;
    gBlue = blue;
    return true;
}

int RequestedRed() {
    return gRed;
}
int RequestedGreen() {
    return gGreen;
}
int RequestedBlue() {
    return gBlue;
}

void Notify(const std::string& text, bool serious) {
    Requester().Notify(text, serious);
}

int Proceed(const std::string& text, bool serious) {
    return Requester().Proceed(text, serious);
}

} // namespace gui
