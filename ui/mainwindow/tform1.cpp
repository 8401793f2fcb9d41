/*
 * Builds the main window's widgets, toolbars, menus and splitter, and runs its lifecycle. The
 * constructor only creates components; startUp() then runs FormCreate under error reporting and
 * disables the window if it fails. The first non-spontaneous show applies the page height, centres
 * the window and runs FormShow. Closing stores pending edits, asks once to save and releases the
 * card-file lock. shutDown() runs FormDestroy at most once through destroyAttached_. eventFilter
 * offers each watched event to the tree, notes, grid and find filters in turn.
 */
#include "ui/mainwindow/tform1.h"

#include "settings/settings.h"
#include "ui/dialogs/errorreport.h"
#include "ui/mainwindow/editactions.h"
#include "ui/mainwindow/icons.h"
#include "ui/mainwindow/sectiontreemodel.h"

#include <QAction>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLockFile>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShowEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace keyvale {

namespace {

// The buttons take no focus, so a click leaves keyboard focus in the tree, grid or memo where it
// was.
QToolButton* toolButton(QToolBar* bar, const char* name, const QIcon& icon, const QString& hint) {
    auto* b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(icon);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(b);
    return b;
}

} // namespace

// One folder for both settings and cards, handed to the two-folder constructor.
TForm1::TForm1(QString programDir, QWidget* parent) : TForm1(programDir, programDir, parent) {}

TForm1::TForm1(QString settingsDir, QString cardDir, QWidget* parent)
    : QMainWindow(parent), settingsDir_(std::move(settingsDir)), cardDir_(std::move(cardDir)) {
    createComponents();
}

void TForm1::startUp() {
    // A start-up that broke off has opened nothing that may be saved.
    if (!reportingErrors(this, [this] { FormCreate(); })) setEnabled(false);
}

TForm1::~TForm1() {
    // The application outlives the window: its focus changes must not reach a half-destroyed form.
    disconnect(gridFocusHandler_);
    // Nor may the children, which close open editors while they are destroyed.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
    // The tree still paints while it goes, and the find delegate asks this form.
    TreeView1->setItemDelegate(nullptr);
    delete editActions_;
}

QString TForm1::settingsPath() const {
    // The settings file sits directly in settingsDir_, joined with a forward slash, which Qt
    // accepts on every platform.
    return settingsDir_ + QLatin1Char('/') + QString::fromLatin1(kSettingsFileName);
}

void TForm1::createComponents() {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Keyvale"));
    resize(kDesignedWidth, kDesignedHeight);

    createToolBar1();

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusPanel1 = new QLabel(StatusBar1);
    StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    StatusPanel1->setFixedWidth(50);
    StatusBar1->addWidget(StatusPanel1);
    setStatusBar(StatusBar1);

    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(10);
    // Neither pane can be dragged down to zero height.
    Splitter1->setChildrenCollapsible(false);
    createTree();
    createPageControl();
    Splitter1->addWidget(TreeView1);
    Splitter1->addWidget(PageControl1);
    // A larger or smaller window changes the tree; the page control keeps its height.
    Splitter1->setStretchFactor(0, 1);
    // Only the tree takes extra height when the window is resized. For example, a window grown by
    // 100 pixels gives all 100 to the tree.
    Splitter1->setStretchFactor(1, 0);
    setCentralWidget(Splitter1);
    setTabOrder(TreeView1, PageControl1);

    createEditMenu();
    createFind();
    createClipboardGuard();
    createGenerateButton();
    createServiceMenu();

    connectGridHandlers();
    connectNotesHandlers();
    // Before the window is shown the splitter may still have no height. In that case only the
    // value is stored, and showEvent applies it again.
    setPageControlHeight(kDesignedPageControlHeight);
    // Dialogs of start-up centre on the window, which is shown centred later.
    centreOnScreen();
}

void TForm1::createToolBar1() {
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(QSize(16, 16));
    // Without its toggle action, the toolbar cannot be hidden from the main window's context menu.
    ToolBar1->toggleViewAction()->setEnabled(false);
    ToolBar1->toggleViewAction()->setVisible(false);
    addToolBar(Qt::TopToolBarArea, ToolBar1);

    const QStyle* s = style();
    ToolButton1 = toolButton(ToolBar1, "ToolButton1", toolIcon(ToolIcon::AddSection, s),
                             QStringLiteral("Добавить раздел"));
    ToolButton2 = toolButton(ToolBar1, "ToolButton2", toolIcon(ToolIcon::AddSubsection, s),
                             QStringLiteral("Добавить подраздел"));
    ToolButton8 = toolButton(
        ToolBar1, "ToolButton8", toolIcon(ToolIcon::DeleteBranch, s),
        QStringLiteral("Удаление ветки\nнельзя удалить ветку, у которой есть зависимые ветки"));
    ToolButton9 = toolButton(ToolBar1, "ToolButton9", toolIcon(ToolIcon::SaveExpansion, s),
                             QStringLiteral("Сохранить состояние развёрнутых/свёрнутых элементов"));

    ToolButton3 = new QFrame(ToolBar1);
    ToolButton3->setObjectName(QStringLiteral("ToolButton3"));
    ToolButton3->setFrameShape(QFrame::VLine);
    ToolButton3->setFrameShadow(QFrame::Sunken);
    ToolButton3->setFixedWidth(8);
    ToolBar1->addWidget(ToolButton3);

    ToolButton4 = toolButton(ToolBar1, "ToolButton4", toolIcon(ToolIcon::StayOnTop, s),
                             QStringLiteral("Поверх всех окон"));
    // The stay-on-top button keeps a pressed state, which ToolButton4Click reads.
    ToolButton4->setCheckable(true);

    connect(ToolButton1, &QToolButton::clicked, this, &TForm1::ToolButton1Click);
    connect(ToolButton2, &QToolButton::clicked, this, &TForm1::ToolButton2Click);
    connect(ToolButton8, &QToolButton::clicked, this, &TForm1::ToolButton8Click);
    connect(ToolButton9, &QToolButton::clicked, this, &TForm1::ToolButton9Click);
    connect(ToolButton4, &QToolButton::clicked, this, &TForm1::ToolButton4Click);
}

void TForm1::createTree() {
    TreeView1 = new QTreeView(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    treeModel_ = new SectionTreeModel(st_.karts, kMaxShownDepth, TreeView1);
    TreeView1->setModel(treeModel_);
    TreeView1->setHeaderHidden(true);
    TreeView1->setSelectionMode(QAbstractItemView::SingleSelection);
    // Double click expands and collapses; F2 or a click on the selected node edits.
    TreeView1->setEditTriggers(QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::SelectedClicked);
    TreeView1->setExpandsOnDoubleClick(true);
    TreeView1->setRootIsDecorated(true);
    TreeView1->setUniformRowHeights(true);
    TreeView1->setContextMenuPolicy(Qt::NoContextMenu);
    // The selected node stays marked when the focus is elsewhere.
    QPalette pal = TreeView1->palette();
    for (auto role : {QPalette::Highlight, QPalette::HighlightedText})
        pal.setColor(QPalette::Inactive, role, pal.color(QPalette::Active, role));
    TreeView1->setPalette(pal);
    // The filter sits on the viewport, where mouse events on nodes arrive, and passes them to
    // treeEventFilter through eventFilter.
    TreeView1->viewport()->installEventFilter(this);
    attachTreeHandlers();
}

void TForm1::createPageControl() {
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));

    TabSheet1 = new QWidget(PageControl1);
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    auto* cardLayout = new QHBoxLayout(TabSheet1);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->setSpacing(0);

    ToolBar2 = new QToolBar(TabSheet1);
    ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
    ToolBar2->setOrientation(Qt::Vertical);
    ToolBar2->setFixedWidth(30);
    ToolBar2->setIconSize(QSize(16, 16));
    ToolBar2->setMovable(false);
    const QStyle* s = style();
    ToolButton10 = toolButton(ToolBar2, "ToolButton10", toolIcon(ToolIcon::CopyValue, s),
                              QStringLiteral("Копировать значение в буфер обмена"));
    ToolButton5 = toolButton(ToolBar2, "ToolButton5", toolIcon(ToolIcon::EditMode, s),
                             QStringLiteral("Редактировать"));
    ToolButton5->setCheckable(true);
    ToolButton7 = toolButton(ToolBar2, "ToolButton7", toolIcon(ToolIcon::AddRow, s),
                             QStringLiteral("Добавить"));
    ToolButton7->setEnabled(false);
    ToolButton6 = toolButton(ToolBar2, "ToolButton6", toolIcon(ToolIcon::DeleteRow, s),
                             QStringLiteral("Удалить"));
    // The card toolbar and its add button start disabled.
    ToolBar2->setEnabled(false);
    cardLayout->addWidget(ToolBar2);

    // Two rows as designed: the title row, which is the header here, and one data row.
    StringGrid1 = new QTableWidget(1, 3, TabSheet1);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->verticalHeader()->hide();
    StringGrid1->horizontalHeader()->setDefaultSectionSize(kDefaultColumnWidth);
    StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    StringGrid1->horizontalHeader()->setStretchLastSection(false);
    StringGrid1->horizontalHeader()->setHighlightSections(false);
    StringGrid1->setShowGrid(true);
    // The view starts no edit from clicks or keys itself; grid editing begins only when the
    // window's handlers start it.
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    StringGrid1->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    StringGrid1->setWordWrap(false);
    StringGrid1->setToolTip(QStringLiteral("Двойной клик - копировать в буфер обмена"));
    cardLayout->addWidget(StringGrid1);
    PageControl1->addTab(TabSheet1, QStringLiteral("Карточка"));

    TabSheet2 = new QWidget(PageControl1);
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    auto* notesLayout = new QVBoxLayout(TabSheet2);
    notesLayout->setContentsMargins(0, 0, 0, 0);
    Memo1 = new QPlainTextEdit(TabSheet2);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    notesLayout->addWidget(Memo1);
    PageControl1->addTab(TabSheet2, QStringLiteral("Заметки"));

    // The card tab is the one shown at start.
    PageControl1->setCurrentIndex(0);
}

void TForm1::createEditMenu() {
    MenuItem1 = menuBar()->addMenu(QStringLiteral("Правка"));
    MenuItem1->setObjectName(QStringLiteral("MenuItem1"));
    struct ActionText {
        QAction** action;
        const char* name;
        const char* caption;
        const char* hint;
        QKeySequence shortcut;
        void (EditActions::*command)();
    };
    // Each row binds a member pointer, texts, shortcut and EditActions command, so creating the
    // actions and connecting them share one list.
    const ActionText actions[] = {
        {&EditCopy1, "EditCopy1", "Копиров&ать", "Копировать", QKeySequence(Qt::CTRL | Qt::Key_C),
         &EditActions::copy},
        {&EditCut1, "EditCut1", "Выре&зать", "Вырезать", QKeySequence(Qt::CTRL | Qt::Key_X),
         &EditActions::cut},
        {&EditPaste1, "EditPaste1", "&Вставить", "Вставить", QKeySequence(Qt::CTRL | Qt::Key_V),
         &EditActions::paste},
        {&EditSelectAll1, "EditSelectAll1", "Вы&делить все...", "Выделить все",
         QKeySequence(Qt::CTRL | Qt::Key_A), &EditActions::selectAll},
        {&EditDelete1, "EditDelete1", "&Удалить", "Удалить", QKeySequence(Qt::Key_Delete),
         &EditActions::deleteSelection},
        {&EditUndo1, "EditUndo1", "Отменит&ь", "Отменить", QKeySequence(Qt::CTRL | Qt::Key_Z),
         &EditActions::undo},
    };
    for (const ActionText& a : actions) {
        auto* act = new QAction(QString::fromUtf8(a.caption), this);
        act->setObjectName(QString::fromLatin1(a.name));
        act->setToolTip(QString::fromUtf8(a.hint));
        act->setShortcut(a.shortcut);
        MenuItem1->addAction(act);
        *a.action = act;
    }
    // EditActions receives all six actions at once. This is why connecting them runs as a second
    // pass after every pointer is filled.
    editActions_ = new EditActions(
        this, {EditCopy1, EditCut1, EditPaste1, EditSelectAll1, EditDelete1, EditUndo1});
    for (const ActionText& a : actions)
        connect(*a.action, &QAction::triggered, editActions_, a.command);
    // EditActions::update runs each time the Правка menu is about to open.
    connect(MenuItem1, &QMenu::aboutToShow, editActions_, &EditActions::update);
}

void TForm1::centreOnScreen() {
    // A window not yet on a screen uses the primary screen; with no screen at all it stays where
    // it is.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    // The frame size includes the title bar. For example, an 800x600 frame on an available area
    // centred at (960,520) moves to (560,220).
    QRect r(QPoint(0, 0), frameGeometry().size());
    r.moveCenter(screen->availableGeometry().center());
    move(r.topLeft());
}

// The splitter gives the page control this height, the tree the rest.
void TForm1::setPageControlHeight(int height) {
    // A negative height is stored as 0.
    pageControlHeight_ = std::max(0, height);
    // Activating the layout first gives the splitter its current height.
    if (layout()) layout()->activate();
    // Example: a splitter 500 high with a 10-pixel handle leaves 490. A page height of 150 then
    // gives sizes 340 and 150, and a page height of 900 is capped at 490.
    const int total = Splitter1->height() - Splitter1->handleWidth();
    if (total <= 0) return;
    const int page = std::min(pageControlHeight_, total);
    Splitter1->setSizes({total - page, page});
}

void TForm1::MarkModified() {
    // Setting the same text and flag again changes nothing, so repeated calls are harmless.
    StatusPanel1->setText(QStringLiteral("*"));
    st_.modified = true;
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Shows raised by the window system, such as restoring from minimised, skip this. So does any
    // show once showAttached_ is cleared.
    if (event->spontaneous() || !showAttached_) return;
    setPageControlHeight(pageControlHeight_);
    centreOnScreen();
    FormShow();
}

// The save happens here, while the window can still stay: a save that fails
// must not cost the session's work.
void TForm1::closeEvent(QCloseEvent* event) {
    // Notes, a name or a cell still being edited are kept, as if the user had left them.
    storePendingEdits();
    // The save is asked for only once. If it is declined or fails, the close is ignored, the
    // window stays and the lock is kept. On success the flag is cleared, so a later shutDown()
    // skips FormDestroy.
    if (destroyAttached_) {
        if (!saveAsking()) {
            event->ignore();
            return;
        }
        destroyAttached_ = false;
    }
    // The lock goes only after the save has been decided.
    releaseCardFile();
    QMainWindow::closeEvent(event);
}

// Nothing writes the card file after the shut-down: another copy may open it.
void TForm1::releaseCardFile() {
    // Resetting the pointer deletes the QLockFile, and its destructor releases the lock if it was
    // acquired; a second call finds it empty.
    cardLock_.reset();
}

void TForm1::shutDown() {
    // The flag is cleared before FormDestroy runs, so even a throwing FormDestroy is never run
    // twice.
    if (!destroyAttached_) return;
    destroyAttached_ = false;
    try {
        // An error is shown rather than left to escape main() after the event loop, and the lock
        // is still released below.
        FormDestroy();
    } catch (const std::exception& e) {
        reportError(this, e);
    }
    releaseCardFile();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // The order matters: the first filter that returns true consumes the event, and the later
    // filters never see it.
    if (treeEventFilter(watched, event)) return true;
    if (notesEventFilter(watched, event)) return true;
    if (gridEventFilter(watched, event)) return true;
    if (findEventFilter(watched, event)) return true;
    return QMainWindow::eventFilter(watched, event);
}

} // namespace keyvale
