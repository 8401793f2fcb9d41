// The main window: the section tree, the card grid, the notes page and the
// commands on them. The handlers are spread over tform1_*.cpp by subject.
#pragma once

#include "settings/settings.h"
#include "ui/dialogs/runstate.h"
#include "ui/mainwindow/findstate.h"

#include <QMainWindow>
#include <QMetaObject>
#include <QModelIndex>
#include <QString>

#include <array>
#include <cstddef>
#include <memory>

class QAction;
class QEvent;
class QFrame;
class QLabel;
class QLockFile;
class QLineEdit;
class QMenu;
class QPainter;
class QPlainTextEdit;
class QSplitter;
class QStatusBar;
class QStyleOptionViewItem;
class QTabWidget;
class QTableWidget;
class QToolBar;
class QToolButton;
class QTreeView;

namespace keyvale {

class ClipboardGuard;
class EditActions;
class SectionTreeModel;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // `programDir` holds the settings file and the default card file.
    // Construction only builds the window; startUp() opens the card file.
    explicit TForm1(QString programDir, QWidget* parent = nullptr);
    // The settings file in `settingsDir`; a first run's default card file in `cardDir`.
    TForm1(QString settingsDir, QString cardDir, QWidget* parent = nullptr);
    ~TForm1() override;

    // What the run works on, to look at; only the window's handlers change it.
    const RunState& state() const { return st_; }
    // For tests and benchmarks that put a table in place without a card file.
    RunState& stateForTesting() { return st_; }
    QString settingsPath() const;

    // The start-up, once, before the window is first shown: the settings file
    // (or the first run's open dialog), the password dialog, the card table and
    // the tree. A run that opened nothing is left disabled and ends at its
    // first showing, writing nothing.
    void startUp();

    // The shut-down sequence, once, unless the first showing detached it.
    // Closing the window runs it; main() calls it again as a safety net.
    void shutDown();

    // The session manager wants the data saved: saved as closing saves, without
    // asking (an error goes to standard error); the run goes on.
    void commitData();
    // A termination signal: saved as closing saves, without asking, and the run
    // ends. An error goes to standard error and the old card file stays.
    void terminate();

    // The designed sizes, kept when the settings file does not give them.
    static constexpr int kDesignedWidth = kFirstRunGeometry[kWidth];
    static constexpr int kDesignedHeight = kFirstRunGeometry[kHeight] + 12;
    static constexpr int kDesignedPageControlHeight = kFirstRunGeometry[kPageControlHeight];
    static constexpr int kDefaultColumnWidth = kFirstRunGeometry[kCol0Width];
    static constexpr int kAttrColumnWidth = 40;
    // Levels of the section tree shown as they are; deeper sections are shown
    // on the last of them.
    static constexpr int kMaxShownDepth = 100;

    // Components, in the order they are created.
    QToolBar* ToolBar1 = nullptr;
    QToolButton* ToolButton1 = nullptr;
    QToolButton* ToolButton2 = nullptr;
    QToolButton* ToolButton8 = nullptr;
    QToolButton* ToolButton9 = nullptr;
    QFrame* ToolButton3 = nullptr; // the separator
    QToolButton* ToolButton4 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* StatusPanel1 = nullptr; // the 50-pixel panel showing "*"
    QTreeView* TreeView1 = nullptr; // over treeModel()
    QSplitter* Splitter1 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    QToolBar* ToolBar2 = nullptr;
    QToolButton* ToolButton10 = nullptr;
    QToolButton* ToolButton5 = nullptr;
    QToolButton* ToolButton7 = nullptr;
    QToolButton* ToolButton6 = nullptr;
    QTableWidget* StringGrid1 = nullptr;
    QWidget* TabSheet2 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QAction* EditCopy1 = nullptr;
    QAction* EditCut1 = nullptr;
    QAction* EditPaste1 = nullptr;
    QAction* EditSelectAll1 = nullptr;
    QAction* EditDelete1 = nullptr;
    QAction* EditUndo1 = nullptr;
    QMenu* MenuItem1 = nullptr; // "Правка"
    QMenu* MenuItem2 = nullptr; // "Сервис"
    QAction* ChangePassword1 = nullptr;
    QAction* MenuImport = nullptr;
    QAction* MenuExport = nullptr;

    // Additions beside the described window: find, the clipboard countdown,
    // the password generator.
    QAction* EditFind1 = nullptr; // "Найти..."
    QAction* FindNext1 = nullptr;
    QAction* FindPrevious1 = nullptr;
    QToolBar* FindBar = nullptr; // above the tree, shown by "Найти..."
    QLineEdit* FindEdit1 = nullptr;
    QLabel* StatusPanel2 = nullptr;      // the clipboard countdown
    QToolButton* ToolButton11 = nullptr; // "Сгенерировать пароль"
    ClipboardGuard* clipboardGuard() const { return clipboardGuard_; }
    // True while a find filter is shown and section `id` matches it (drawn bold).
    bool isFindMatch(int id) const;

    // The section of the tree's selected node, or nullptr when none is
    // selected or the node names no section.
    tkart* selectedSection();
    // The section whose card the grid and whose notes the memo show: the
    // selected one, or none after the selection was cleared or the tree rebuilt.
    tkart* shownSection();
    // The tree's selected node, or an invalid index.
    QModelIndex selectedNode() const;
    // The section id a node carries; 0 for an invalid index.
    static int nodeId(const QModelIndex& node);
    SectionTreeModel* treeModel() const { return treeModel_; }

public slots:
    // Start-up and shut-down (tform1_startup.cpp).
    void FormCreate();
    void FormShow();
    void FormDestroy();

    // Section tree (tform1_tree.cpp).
    void RebuildTree();
    void ToolButton1Click();
    void ToolButton2Click();
    void ToolButton8Click();
    void ToolButton9Click();
    void TreeView1SelectionChanged();
    void TreeView1EditingEnd();
    void TreeView1Expanded(const QModelIndex& node);
    void TreeView1Collapsed(const QModelIndex& node);

    // Card grid (tform1_grid.cpp).
    void ToolButton10Click();
    void ToolButton5Click();
    void ToolButton7Click();
    void ToolButton6Click();
    void StringGrid1Click();
    void StringGrid1DblClick();
    void StringGrid1EditingDone();
    void StringGrid1Enter();
    void StringGrid1ColRowInserted();
    // Painting over one cell after the default painting, done by the grid's delegate.
    void StringGrid1DrawCell(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index);

    // Notes page and window options (tform1_notes.cpp).
    void Memo1EditingDone();
    void ToolButton4Click();

    // Import and export (tform1_exchange.cpp).
    void MenuImportClick();
    void MenuExportClick();

    // Shows "*" and sets `modified`; calling it again changes nothing.
    void MarkModified();

    // Find (tform1_find.cpp).
    void EditFind1Click();
    void FindEdit1Change(const QString& text);
    void FindNext1Click();
    void FindPrevious1Click();
    void FindClose();

    // Password generator (tform1_generate.cpp).
    void ToolButton11Click();

    // The "Сервис" menu (tform1_service.cpp).
    void ChangePassword1Click();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Layout (tform1.cpp).
    void createComponents();
    void createToolBar1();
    void createTree();
    void createPageControl();
    void createEditMenu();
    void createServiceMenu();
    void centreOnScreen();
    void setPageControlHeight(int height);

    // Start-up pieces (tform1_startup.cpp).
    bool readSettingsFile();
    void chooseCardFile();
    void applySettingsNumber(int which, int value);
    void askPassword();
    void loadCardText();

    // Tree pieces (tform1_tree.cpp).
    void attachTreeHandlers();
    void detachTreeHandlers();
    void addSection(bool asChild);
    bool treeEventFilter(QObject* watched, QEvent* event);

    // Grid pieces (tform1_grid.cpp).
    void connectGridHandlers();
    void loadCardIntoGrid(const tkart& section);
    void finishGridEdit();
    void attachDrawCell();
    bool gridEventFilter(QObject* watched, QEvent* event);

    // Find pieces (tform1_find.cpp).
    void createFind();
    bool findEventFilter(QObject* watched, QEvent* event);
    void startFiltering();
    void stopFiltering();
    void selectMatch(int step);

    // Clipboard countdown and generator pieces.
    void createClipboardGuard();
    void createGenerateButton();

    // Notes pieces (tform1_notes.cpp).
    void connectNotesHandlers();
    bool notesEventFilter(QObject* watched, QEvent* event);
    void loadNotes(const tkart& section);
    // Stores what is being typed in the notes, a grid cell or a section name
    // into the shown section, wherever the focus is. An unchanged memo stores nothing.
    void storePendingEdits();

    // Shut-down pieces (tform1_startup.cpp).
    bool lockCardFile();
    void releaseCardFile();
    void writeSettingsFile();
    void saveCardFile();
    bool saveAsking();
    bool saveQuietly();
    void storeName(const QModelIndex& node, const QString& text);

    RunState st_;
    QString settingsDir_;
    QString cardDir_;
    bool showAttached_ = true;
    bool destroyAttached_ = true;
    bool cardOpened_ = false; // the password step succeeded: only then may the card file be written
    int pageControlHeight_ = kDesignedPageControlHeight;
    int shownSection_ = 0; // the id of the section loaded into the grid and the memo
    QString memoBaseline_; // the memo's text as loaded or last stored
    std::unique_ptr<QLockFile> cardLock_;
    SectionTreeModel* treeModel_ = nullptr;
    std::array<QMetaObject::Connection, 5> treeHandlers_;
    EditActions* editActions_ = nullptr;
    QMetaObject::Connection gridFocusHandler_;
    FindState find_;
    ClipboardGuard* clipboardGuard_ = nullptr;
};

} // namespace keyvale
