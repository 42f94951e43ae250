// Start-up of the toolkit (the Qt application on X11), the application title,
// timers and the pointer shape.
#include "Registry.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <fontconfig/fontconfig.h>
#include <sys/stat.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace gui {

namespace {

QApplication* gApp = nullptr;

std::string& Title() {
    static std::string title;
    return title;
}

// Ticks n times a second on average: each tick is scheduled from the start
// time, so rounding to whole milliseconds does not add up to drift.
class TickTimer : public QObject {
  public:
    TickTimer(Gadget handle, int perSecond, QObject* parent)
        : QObject(parent), handle_(handle), perSecond_(perSecond) {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, &TickTimer::Tick);
        clock_.start();
        Schedule();
    }

  private:
    void Tick() {
        ++count_;
        detail::Raise(TimerTick, handle_, count_);
        detail::RunRequesterTick();
        Schedule();
    }
    void Schedule() {
        ++due_;
        double wait =
            static_cast<double>(due_) * 1000.0 / perSecond_ - static_cast<double>(clock_.elapsed());
        if (wait < -250.0) { // far behind (the program was busy): start afresh
            clock_.restart();
            due_ = 1;
            wait = 1000.0 / perSecond_;
        }
        timer_.start(std::max(0, static_cast<int>(std::lround(wait))));
    }

    Gadget handle_;
    int perSecond_;
    QTimer timer_;
    QElapsedTimer clock_;
    long long due_ = 0; // the tick being waited for, counted from the clock's start
    int count_ = 0;     // ticks so far: the events' data
};

// Qt's own start-up chatter that says nothing to the user of this program.
QtMessageHandler gQtHandler = nullptr;

void PassOn(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (gQtHandler)
        gQtHandler(type, context, text);
}

// While the Qt application is being made (see Init): Qt ends the process
// (qFatal, then abort) when its X11 plugin cannot reach the display. Its
// platform messages are held back meanwhile; if it gives up, the program
// ends instead with status 1 and the toolkit's one line, after Qt's own
// account unless that only said the display could not be reached.
struct QtStart {
    const char* display = nullptr;
    bool unreachable = false;
    struct Held {
        QtMsgType type;
        QByteArray category;
        QString text;
    };
    std::vector<Held> held;

    void Release() {
        for (const Held& h : held)
            PassOn(h.type, QMessageLogContext(nullptr, 0, nullptr, h.category.constData()), h.text);
        held.clear();
    }
};
QtStart* gStarting = nullptr;

void FilterQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    if (gStarting && type == QtFatalMsg) {
        if (gStarting->unreachable) {
            std::fprintf(stderr, "Cannot start the user interface: cannot open display %s\n",
                         gStarting->display);
        } else {
            gStarting->Release();
            PassOn(type, context, text);
            std::fprintf(stderr, "Cannot start the user interface\n");
        }
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (gStarting && context.category && std::strncmp(context.category, "qt.qpa.", 7) == 0) {
        if (text.startsWith(QLatin1String("could not connect to display")))
            gStarting->unreachable = true;
        gStarting->held.push_back({type, QByteArray(context.category), text});
        return;
    }
    PassOn(type, context, text);
}

int gPointer = PointerDefault;

Qt::CursorShape CursorFor(int shape) {
    return shape == PointerCross ? Qt::CrossCursor : Qt::ArrowCursor;
}

} // namespace

void PrepareEnvironment() {
    // Qt's accessibility bridge asks for the session bus as the first window
    // shows. With no bus to reach (no address given, no socket in the runtime
    // folder) the D-Bus library would try to start one, forking the editor to
    // run dbus-launch, and a bus started that way outlives the editor; nothing
    // the toolkit would use it for works without a desktop's bus anyway.
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        return;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat info {};
    if (runtime && *runtime && stat((std::string(runtime) + "/bus").c_str(), &info) == 0 &&
        S_ISSOCK(info.st_mode))
        return;
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
}

bool Init() {
    if (gApp)
        return true;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::fprintf(stderr, "Cannot start the user interface: no display (DISPLAY is not set)\n");
        return false;
    }
    // The font configuration (a few dozen XML files, parsed by fontconfig) is
    // read on another thread while Qt comes up; the first widget's text
    // finds it ready instead of reading it then.
    std::thread fontConfiguration([] { FcInit(); });
    gQtHandler = qInstallMessageHandler(FilterQtMessages);
    // Only the panels handed to the engine need X windows of their own.
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    static char arg0[] = "material-editor";
    static char arg1[] = "-platform";
    static char arg2[] = "xcb";
    static char* argv[] = {arg0, arg1, arg2, nullptr};
    static int argc = 3;
    QtStart starting;
    starting.display = display;
    gStarting = &starting;
    gApp = new QApplication(argc, argv);
    gStarting = nullptr;
    starting.Release();
    // QApplication takes every locale category from the environment; numbers
    // stay in the C locale ("12.5", never "12,5"), whatever the user's.
    std::setlocale(LC_NUMERIC, "C");
    gApp->setQuitOnLastWindowClosed(false);
    fontConfiguration.join();
    detail::MeasureFrameParts();
    detail::InstallHotKeyFilter();
    Desktop();
    return true;
}

bool Initialised() {
    return gApp != nullptr;
}

void SetAppTitle(const std::string& title) {
    Title() = title;
}

const std::string& AppTitle() {
    return Title();
}

Gadget CreateTimer(int ticksPerSecond) {
    if (!gApp || ticksPerSecond <= 0)
        return Gadget();
    detail::Record& record = detail::NewRecord(GadgetKind::Timer, Gadget(), 0);
    record.timer = new TickTimer(record.handle, ticksPerSecond, gApp);
    return record.handle;
}

void FreeTimer(Gadget timer) {
    detail::Record* r = detail::Find(timer);
    if (!r || r->kind != GadgetKind::Timer)
        return;
    QPointer<QObject> object = r->timer;
    detail::DropRecords(timer);
    delete object.data();
}

void SetPointer(int shape) {
    if (!gApp)
        return;
    const bool had = gPointer != PointerDefault;
    gPointer = shape;
    if (shape == PointerDefault) {
        if (had)
            QGuiApplication::restoreOverrideCursor();
        return;
    }
    if (had)
        QGuiApplication::changeOverrideCursor(QCursor(CursorFor(shape)));
    else
        QGuiApplication::setOverrideCursor(QCursor(CursorFor(shape)));
}

int Pointer() {
    return gPointer;
}

} // namespace gui
