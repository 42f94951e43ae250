// The Qt requesters: what the file dialog starts with, that the open
// requester takes only existing files, that saving over a file asks first,
// and what the message boxes answer.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QtTest/QTest>

#include <functional>

#include "GuiInspect.h"

namespace {

// Acts on the next modal dialog that opens (other than skip), once.
void WhenModal(std::function<void(QWidget*)> act, QWidget* skip = nullptr) {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [timer, act, skip] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == skip || !modal->isVisible())
            return;
        timer->deleteLater();
        timer->stop();
        act(modal);
    });
    timer->start(10);
}

void Click(QWidget* box, QMessageBox::StandardButton which) {
    static_cast<QMessageBox*>(box)->button(which)->click();
}

class QtRequesters : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QFile(dir.filePath("stone.mat")).open(QIODevice::WriteOnly);
        QFile(dir.filePath("notes.txt")).open(QIODevice::WriteOnly);
        gui::SetRequesters(nullptr);
        gui::SetAppTitle("Nightquill Material Editor");
    }
    std::string Path(const char* name) { return dir.filePath(name).toStdString(); }
    QTemporaryDir dir;
};

TEST_F(QtRequesters, OpenStartsInTheFolderWithTheFilterAndTakesOnlyExistingFiles) {
    QStringList filters;
    QString folder, title, name;
    bool native = true, refusedMissing = false;
    WhenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        name = dialog->objectName();
        title = dialog->windowTitle();
        filters = dialog->nameFilters();
        folder = dialog->directory().absolutePath();
        native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
        // A name that is not there is refused with a warning; the dialog stays.
        // The names are typed into the name field: selectFile leaves the field
        // alone while it has the keyboard focus, which it may get back from the
        // warning at any moment, and the second accept then warned about the
        // first name again, with nobody left to answer.
        auto* nameField = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(nameField, nullptr);
        bool warned = false;
        WhenModal(
            [&](QWidget* warning) {
                warned = qobject_cast<QMessageBox*>(warning) != nullptr;
                Click(warning, QMessageBox::Ok);
            },
            dialog);
        nameField->setText(QStringLiteral("missing.mat"));
        static_cast<QDialog*>(dialog)->accept();
        refusedMissing = warned && dialog->isVisible();
        nameField->setText(QStringLiteral("stone.mat"));
        static_cast<QDialog*>(dialog)->accept();
    });
    std::string chosen =
        gui::RequestFile("Open material", "Material Files:mat", false, Path("") + "/");
    EXPECT_EQ(chosen, Path("stone.mat"));
    EXPECT_EQ(name.toStdString(), "OpenFileRequester");
    EXPECT_EQ(title.toStdString(), "Open material");
    EXPECT_EQ(filters, QStringList{"Material Files (*.mat)"});
    EXPECT_EQ(folder, dir.path());
    EXPECT_FALSE(native);
    EXPECT_TRUE(refusedMissing);
}

TEST_F(QtRequesters, SavePrefillsTheNameAndAsksBeforeReplacing) {
    QString prefilled, filter;
    bool asked = false;
    WhenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        prefilled = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
        filter = dialog->nameFilters().join(';');
        WhenModal(
            [&](QWidget* question) {
                asked = qobject_cast<QMessageBox*>(question) != nullptr;
                Click(question, QMessageBox::Yes);
            },
            dialog);
        static_cast<QDialog*>(dialog)->accept();
    });
    std::string chosen =
        gui::RequestFile("Save material", "Texture Files:bmp,png,jpg", true, Path("stone.mat"));
    EXPECT_EQ(prefilled.toStdString(), "stone.mat");
    EXPECT_EQ(filter.toStdString(), "Texture Files (*.bmp *.png *.jpg)");
    EXPECT_TRUE(asked);
    EXPECT_EQ(chosen, Path("stone.mat"));
}

// "stone" typed over an existing stone.mat: the name is completed before the
// dialog checks for an existing file, so the user is asked about stone.mat.
TEST_F(QtRequesters, SaveCompletesATypedNameBeforeAskingAboutReplacing) {
    bool asked = false;
    WhenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        WhenModal(
            [&](QWidget* question) {
                asked = qobject_cast<QMessageBox*>(question) != nullptr;
                Click(question, QMessageBox::Yes);
            },
            dialog);
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText("stone");
        static_cast<QDialog*>(dialog)->accept();
    });
    std::string chosen =
        gui::RequestFile("Save material", "Material Files:mat", true, Path("") + "/");
    EXPECT_TRUE(asked);
    EXPECT_EQ(chosen, Path("stone.mat"));
}

TEST_F(QtRequesters, TheFileListShowsEveryColumnInFull) {
    std::vector<std::string> cut;
    int rows = 0;
    WhenModal([&](QWidget* w) {
        auto* tree = w->findChild<QTreeView*>(QStringLiteral("treeView"));
        EXPECT_NE(tree, nullptr);
        if (!tree)
            return static_cast<QDialog*>(w)->reject();
        QAbstractItemModel* model = tree->model();
        EXPECT_TRUE(QTest::qWaitFor([&] { return model->rowCount(tree->rootIndex()) > 0; }))
            << "the file list stays empty";
        rows = model->rowCount(tree->rootIndex());
        // The columns take their widths from what is shown, a moment later.
        const QFontMetrics metrics(tree->font());
        (void)QTest::qWaitFor([&] {
            cut.clear();
            for (int row = 0; row < rows; ++row) {
                for (int column = 0; column < model->columnCount(tree->rootIndex()); ++column) {
                    const QModelIndex index = model->index(row, column, tree->rootIndex());
                    const QString text = index.data().toString();
                    if (metrics.horizontalAdvance(text) >= tree->header()->sectionSize(column))
                        cut.push_back(text.toStdString());
                }
            }
            return cut.empty();
        });
        static_cast<QDialog*>(w)->reject();
    });
    gui::RequestFile("Open material", "Material Files:mat", false, Path("") + "/");
    EXPECT_EQ(rows, 1); // stone.mat
    EXPECT_TRUE(cut.empty()) << cut.front();
}

TEST_F(QtRequesters, MessageBoxesCarryTheAppTitleAndAnswerYesNoCancel) {
    struct Case {
        QMessageBox::StandardButton button;
        int answer;
    } cases[] = {{QMessageBox::Yes, 1}, {QMessageBox::No, 0}, {QMessageBox::Cancel, -1}};
    for (const Case& c : cases) {
        QString caption, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        WhenModal([&](QWidget* box) {
            caption = box->windowTitle();
            text = static_cast<QMessageBox*>(box)->text();
            icon = static_cast<QMessageBox*>(box)->icon();
            Click(box, c.button);
        });
        EXPECT_EQ(gui::Proceed("Save before exit?"), c.answer);
        EXPECT_EQ(caption.toStdString(), "Nightquill Material Editor");
        EXPECT_EQ(text.toStdString(), "Save before exit?");
        EXPECT_EQ(icon, QMessageBox::Information); // not serious: the information style
    }
    WhenModal([](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); });
    EXPECT_EQ(gui::Proceed("Save before exit?"), -1);

    QString notice;
    WhenModal([&](QWidget* box) {
        notice = box->windowTitle() + "|" + static_cast<QMessageBox*>(box)->text();
        Click(box, QMessageBox::Ok);
    });
    gui::Notify("Render has changed. Restart the program to apply changes.");
    EXPECT_EQ(notice.toStdString(), "Nightquill Material Editor|Render has changed. Restart the "
                                    "program to apply changes.");
}

// The program's loop is stopped while a Qt requester waits: the program's
// tick hook runs on the timer meanwhile, and only then.
TEST_F(QtRequesters, TheTickHookRunsWhileAMessageBoxWaits) {
    const gui::Gadget timer = gui::CreateTimer(60);
    int ticks = 0;
    bool waitingSeen = false;
    gui::SetRequesterTick([&] {
        ++ticks;
        waitingSeen = gui::ModalWindowOpen();
    });
    WhenModal([&](QWidget* box) {
        // Keep the box up until the hook has run a few times.
        auto* poll = new QTimer(box);
        QObject::connect(poll, &QTimer::timeout, [&, box] {
            if (ticks >= 3)
                Click(box, QMessageBox::Ok);
        });
        poll->start(5);
    });
    gui::Notify("Render has changed. Restart the program to apply changes.");
    EXPECT_GE(ticks, 3);
    EXPECT_TRUE(waitingSeen);
    EXPECT_FALSE(gui::ModalWindowOpen());

    const int after = ticks;
    QTest::qWait(100); // ticks with no requester open
    EXPECT_EQ(ticks, after);
    gui::SetRequesterTick({});
    gui::FreeTimer(timer);
    gui::FlushEvents();
}

} // namespace
