/*
 * Renames the selected images of one folder to a prefix plus a zero-padded counter, keeping each
 * file's extension. The list previews every new name. Validation runs a short pause after the
 * controls stop changing, and marks rows whose new name would land on another file in the folder,
 * or whose temporary name is already taken. The rename runs in two phases: each file first takes
 * TempRenamePrefix added to its old name, then each temporary takes its numbered name. Because of
 * this, a new name may equal any selected file's old name. After a failure, every completed step
 * is renamed back. While shown, the dialog keeps SequentialRenameCount raised; its settings and
 * place are loaded at construction and saved when it hides.
 */
#include "SeqRenameForm.h"

#include <Source/engine/EngineGlobals.h>
#include <Source/engine/FileHandler.h>
#include <Source/engine/Memo.h>
#include <Source/engine/ThumbBitmap.h>
#include <Source/engine/Thumbnail.h>
#include <Source/windows/DialogParts.h>
#include <Source/windows/ToolHost.h>
#include <lib/WaitCursor.h>
#include <platform/FileFind.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <unordered_set>

namespace {

constexpr char SeqRenameSection[] = "SeqRename";
// Timer1's single-shot interval. Every control change restarts it, so validation runs once the
// controls have stayed still this long.
constexpr int ValidationDelayMs = 300;
// How often a long validation or rename repaints its progress.
constexpr qint64 PaintIntervalMs = 100;
// How long after a rename the folder watchers' notices of it may still come.
constexpr int NoticeSettleMs = 1000;

// Characters that no file name may hold.
constexpr char ForbiddenNameCharacters[] = "\\/:*?\"<>|";

// Only ASCII letters are folded; every other byte passes unchanged. For example, 'Q' becomes 'q'
// and a byte above 127 stays as it is.
char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

std::string lowerAscii(const char *text)
{
    std::string lower(text);
    for (char &c : lower)
        c = lowerAscii(c);
    return lower;
}

// The names in folder, lower-cased, listed once: a lookup per new name
// without case would list the folder again for every miss.
std::unordered_set<std::string> listNamesWithoutCase(const CPath &folder)
{
    // If the find fails, for a missing folder or an empty path, the set stays empty and validation
    // reports no collisions. The listing also holds subfolder names, so a new name equal to a
    // subfolder's name counts as a collision.
    std::unordered_set<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(folder.AppendFileName("*.*"), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        names.insert(lowerAscii(data.cFileName));
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return names;
}

// Removes leading and trailing whitespace, so the prefix " PIC " becomes "PIC".
CString trimmed(CString text)
{
    text.TrimLeft();
    text.TrimRight();
    return text;
}

// One rename of a run, so that it can be undone.
struct RenameStep
{
    // Both paths are in the same folder; undoRenames renames `to` back using only the file part of
    // `from`.
    CPath from;
    CPath to;
};

// Renames each step back, newest first; answers the files it could not
// give their names back.
std::vector<CPath> undoRenames(const std::vector<RenameStep> &done)
{
    // Newest first is needed because a file's phase-2 step (temporary to numbered) must be undone
    // before its phase-1 step (old to temporary). The loop carries on past a failure and collects
    // the `to` path of every step it could not undo.
    std::vector<CPath> stranded;
    for (auto step = done.rbegin(); step != done.rend(); ++step) {
        TImageHandler file(step->to, false);
        if (!file.Rename(step->from.GetFilePart()))
            stranded.push_back(step->to);
    }
    return stranded;
}

} // namespace

// The counter starts at start and advances once per NextName call.
CSeqPath::CSeqPath(const CString &prefix, int start, int width)
    : m_counter(start), m_width(width), m_prefix(trimmed(prefix))
{
}

// The extension runs from the last dot, dot included; a name without a dot gets none. For example,
// with prefix "PIC", width 5 and counter 7, "Beach.JPG" with lower-casing gives "PIC00007.jpg" and
// leaves the counter at 8. A counter wider than the width is not cut: width 2 and counter 123 give
// "PIC123".
CString CSeqPath::NextName(const CString &oldName, bool lowerCaseExtension)
{
    const int dot = oldName.ReverseFind('.');
    CString extension = dot >= 0 ? oldName.Mid(dot) : CString();
    if (lowerCaseExtension)
        extension = extension.AsLower();
    CString name;
    name.Format("%s%0*d%s", m_prefix.c_str(), m_width, m_counter, extension.c_str());
    ++m_counter;
    return name;
}

// Rejects the characters no file name may hold and any control byte below space. An empty prefix
// passes.
bool IsAcceptablePrefix(const CString &prefix)
{
    if (prefix.FindOneOf(ForbiddenNameCharacters) >= 0)
        return false;
    for (int index = 0; index < prefix.GetLength(); ++index) {
        if (static_cast<unsigned char>(prefix.GetAt(index)) < ' ')
            return false;
    }
    return true;
}

// Sums the ASCII-lowered bytes and takes the sum modulo 255, giving 0 to 254. Names that differ
// only in ASCII case land in the same bucket, which IsNameTaken relies on. For example, "ab" and
// "AB" both give 97 + 98 = 195.
int NameBucket(const CString &name)
{
    int sum = 0;
    for (int index = 0; index < name.GetLength(); ++index)
        sum += static_cast<unsigned char>(lowerAscii(name.GetAt(index)));
    return sum % 255;
}

// Duplicates are kept; IsNameTaken only asks whether a name is present.
void CSeqNameTable::Add(const CString &name)
{
    m_buckets[size_t(NameBucket(name))].push_back(name);
}

bool CSeqNameTable::IsNameTaken(const CString &name) const
{
    // Searches only the name's own bucket, comparing without case.
    for (const CString &taken : m_buckets[size_t(NameBucket(name))]) {
        if (taken.CompareNoCase(name) == 0)
            return true;
    }
    return false;
}

// Every file is taken to be in the first one's folder: the renames build their targets from
// m_folder. An empty list leaves m_folder unset.
TSeqRenameForm1::TSeqRenameForm1(QWidget *owner, std::vector<CPath> files)
    : TModalForm1(owner), m_files(std::move(files))
{
    setObjectName("SeqRenameForm1");
    setWindowTitle("Sequential Rename");
    if (!m_files.empty())
        m_folder = CPath(m_files.front().GetDirPart());

    PrefixEdit = new QLineEdit(this);
    PrefixEdit->setObjectName("PrefixEdit");
    StartEdit = new QSpinBox(this);
    StartEdit->setObjectName("StartEdit");
    // Start runs from 0 to 32767 and the field width from 1 to 10 digits.
    StartEdit->setRange(0, 32767);
    WidthEdit = new QSpinBox(this);
    WidthEdit->setObjectName("WidthEdit");
    WidthEdit->setRange(1, 10);
    LowercaseBox = new QCheckBox("&Lowercase extension", this);
    LowercaseBox->setObjectName("LowercaseBox");

    ListView = new QTreeWidget(this);
    ListView->setObjectName("ListView");
    ListView->setHeaderLabels({"Old Name", "New Name"});
    ListView->setRootIsDecorated(false);
    ListView->setUniformRowHeights(true);
    ListView->header()->resizeSection(0, 170);
    ListView->setContextMenuPolicy(Qt::CustomContextMenu);
    ListView->setMinimumSize(360, 220);

    SelectionLabel = new QLabel(this);
    SelectionLabel->setObjectName("SelectionLabel");
    ErrorLabel = new QLabel(this);
    ErrorLabel->setObjectName("ErrorLabel");
    QPalette errorPalette = ErrorLabel->palette();
    errorPalette.setColor(QPalette::WindowText, Qt::red);
    ErrorLabel->setPalette(errorPalette);
    PhaseLabel = new QLabel(this);
    PhaseLabel->setObjectName("PhaseLabel");
    ProgressLabel = new QLabel(this);
    ProgressLabel->setObjectName("ProgressLabel");
    ProgressLabel->setMinimumWidth(300);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName("ProgressBar");
    ProgressBar->setTextVisible(false);

    RenameButton = new QPushButton("&Rename All", this);
    RenameButton->setObjectName("RenameButton");
    RenameButton->setDefault(true);
    CloseButton = new QPushButton("&Close", this);
    CloseButton->setObjectName("CloseButton");
    HelpButton = NewHelpButton("HelpButton");
    OpenTool = MakeDialogTool(this, "OpenTool", "document-open", QStyle::SP_DialogOpenButton,
                              "Open|Opens the selected image");
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    Open1 = PopupMenu1->addAction("&Open");
    Open1->setObjectName("Open1");
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setSingleShot(true);
    Timer1->setInterval(ValidationDelayMs);

    auto *fields = new QGridLayout;
    auto addField = [&](int row, const char *caption, QWidget *field) {
        auto *label = new QLabel(caption, this);
        label->setBuddy(field);
        fields->addWidget(label, row, 0);
        fields->addWidget(field, row, 1);
    };
    addField(0, "&Prefix:", PrefixEdit);
    addField(1, "&Start at:", StartEdit);
    addField(2, "&Field width:", WidthEdit);
    fields->addWidget(LowercaseBox, 3, 0, 1, 2);
    fields->addWidget(SelectionLabel, 4, 0, 1, 2);
    fields->addWidget(ErrorLabel, 5, 0, 1, 2);
    fields->addWidget(OpenTool, 6, 0, Qt::AlignLeft);
    fields->setRowStretch(7, 1);

    auto *body = new QHBoxLayout;
    body->addLayout(fields);
    body->addWidget(ListView, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(PhaseLabel);
    buttons->addStretch();
    buttons->addWidget(RenameButton);
    buttons->addWidget(CloseButton);
    buttons->addWidget(HelpButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(ProgressLabel);
    layout->addWidget(ProgressBar);
    layout->addLayout(buttons);
    resize(sizeHint());

    // The default place centres the window on the primary screen, using the size that
    // resize(sizeHint()) just gave it.
    const QSize screen = QGuiApplication::primaryScreen()->size();
    Options.SetRegistryKey(SettingsRoot);
    DefineOptions(Options, QString::fromLatin1(SeqRenameSection),
                  {{"Window X", (screen.width() - width()) / 2},
                   {"Window Y", (screen.height() - height()) / 2},
                   {"Prefix", QStringLiteral("PIC")},
                   {"Field Width", 5},
                   {"Start At", 1},
                   {"Lowercase Extension", 0}});
    Options.Load();

    // Close ends the dialog with mrCancel. Only a completed rename sets mrOk.
    SetButtonResult(CloseButton, mrCancel);
    connect(RenameButton, &QPushButton::clicked, this, &TSeqRenameForm1::RenameButtonClick);
    // Each of these four controls only restarts Timer1, so a burst of typing leads to a single
    // validation.
    connect(PrefixEdit, &QLineEdit::textChanged, this, &TSeqRenameForm1::AnyChange);
    connect(StartEdit, &QSpinBox::valueChanged, this, &TSeqRenameForm1::AnyChange);
    connect(WidthEdit, &QSpinBox::valueChanged, this, &TSeqRenameForm1::AnyChange);
    connect(LowercaseBox, &QCheckBox::toggled, this, &TSeqRenameForm1::AnyChange);
    connect(Timer1, &QTimer::timeout, this, &TSeqRenameForm1::Timer1Timer);
    connect(OpenTool, &QToolButton::clicked, this, &TSeqRenameForm1::OpenToolClick);
    connect(Open1, &QAction::triggered, this, &TSeqRenameForm1::OpenToolClick);
    connect(ListView, &QTreeWidget::itemDoubleClicked, this, &TSeqRenameForm1::OpenToolClick);
    connect(ListView, &QTreeWidget::itemSelectionChanged, this, &TSeqRenameForm1::ListViewChange);
    // The enabled state is refreshed first, so the menu's Open matches the current selection.
    connect(ListView, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        ListViewChange();
        PopupMenu1->popup(ListView->viewport()->mapToGlobal(at));
    });
    // Sets the starting enabled state: nothing is selected yet, so both Open controls start
    // disabled.
    ListViewChange();
}

TSeqRenameForm1::~TSeqRenameForm1()
{
    // A dialog destroyed while shown still gives the windows their notifications back.
    if (m_shown)
        FormHide();
}

// With nothing selected, answers false and shows no dialog.
bool TSeqRenameForm1::Show(ToolBrowser &browser)
{
    std::vector<CPath> files;
    for (TThumbnail *thumbnail : browser.Selection())
        files.push_back(thumbnail->GetThumbBitmap()->GetFullPath());
    if (files.empty())
        return false;
    const CPath folder(files.front().GetDirPart());
    bool renamed = false;
    bool anyRenamed = false;
    {
        // The inner scope destroys the dialog before the windows update. Its destructor's FormHide
        // lowers SequentialRenameCount and saves the settings first.
        TSeqRenameForm1 dialog(nullptr, std::move(files));
        renamed = dialog.ShowModal() == mrOk;
        // This can be true even when renamed is false: a run that failed may have renamed files
        // and then put them back, and the windows still update once.
        anyRenamed = dialog.AnyRenamed();
    }
    if (!anyRenamed)
        return renamed;
    // The windows ignored the folder's changes while the dialog renamed, and
    // the watchers' notices of them are still on their way: the windows update
    // once, now, and go on ignoring the notices while they arrive.
    ++SequentialRenameCount;
    Shell().UpdateFolderWindows(folder);
    // The count raised above drops again NoticeSettleMs later, from a single shot owned by the
    // application, so it outlives this function.
    QTimer::singleShot(NoticeSettleMs, qApp, [] { --SequentialRenameCount; });
    return renamed;
}

void TSeqRenameForm1::showEvent(QShowEvent *event)
{
    // m_shown pairs each FormShow with exactly one FormHide, so SequentialRenameCount stays
    // balanced across repeated show events.
    TModalForm1::showEvent(event);
    if (!m_shown)
        FormShow();
}

void TSeqRenameForm1::hideEvent(QHideEvent *event)
{
    TModalForm1::hideEvent(event);
    if (m_shown)
        FormHide();
}

void TSeqRenameForm1::FormShow()
{
    CWaitCursor wait;
    m_shown = true;
    // Moves the window to the stored place, or to the centred default defined in the constructor.
    move(Options.GetInt(WindowX), Options.GetInt(WindowY));
    {
        // The signals are blocked so that filling in the stored values does not start Timer1;
        // validation runs directly further down.
        const QSignalBlocker prefix(PrefixEdit), start(StartEdit), width(WidthEdit), lower(LowercaseBox);
        PrefixEdit->setText(Options.GetString(Prefix));
        StartEdit->setValue(Options.GetInt(StartAt));
        WidthEdit->setValue(Options.GetInt(FieldWidth));
        LowercaseBox->setChecked(Options.GetInt(LowercaseExtension) != 0);
    }
    ErrorLabel->clear();
    PhaseLabel->clear();
    ProgressLabel->clear();
    const int count = int(m_files.size());
    SelectionLabel->setText(QString::asprintf("%d image%s selected", count, count == 1 ? "" : "s"));
    ListView->clear();
    QList<QTreeWidgetItem *> items;
    items.reserve(count);
    for (const CPath &file : m_files) {
        const CString name = file.GetFilePart();
        items.push_back(new QTreeWidgetItem(QStringList{name.ToAnsiString(), QString()}));
        // m_names holds the selection's own old names. A new name equal to one of them is not a
        // collision, because phase 1 moves that file away first.
        m_names.Add(name);
    }
    ListView->addTopLevelItems(items);
    // Validates at once, so the preview and the Rename button's state are ready when the dialog
    // first shows.
    ValidateSequence();
    // While this count is above zero, the windows ignore the folder's change notices.
    ++SequentialRenameCount;
}

void TSeqRenameForm1::FormHide()
{
    m_shown = false;
    --SequentialRenameCount;
    Options.SetInt(WindowX, x());
    Options.SetInt(WindowY, y());
    Options.SetString(Prefix, PrefixEdit->text());
    Options.SetInt(FieldWidth, WidthEdit->value());
    Options.SetInt(StartAt, StartEdit->value());
    Options.SetInt(LowercaseExtension, LowercaseBox->isChecked() ? 1 : 0);
    Options.Save();
}

void TSeqRenameForm1::AnyChange()
{
    // A restart pushes the pending validation a full ValidationDelayMs further away.
    Timer1->start();
}

void TSeqRenameForm1::Timer1Timer()
{
    Timer1->stop();
    ValidateSequence();
}

CSeqPath TSeqRenameForm1::makeSeqPath() const
{
    // A fresh counter on each call, so every pass numbers from Start again.
    return CSeqPath(CString(PrefixEdit->text()), StartEdit->value(), WidthEdit->value());
}

// Fills the New Name column and marks problem rows with a warning icon. Only the first error found
// is reported, in this order: bad prefix, blocked temporary name, collision, write-protected
// folder. Answers true only when there is none, and the Rename button is enabled only then.
bool TSeqRenameForm1::ValidateSequence()
{
    CWaitCursor wait;
    CSeqPath names = makeSeqPath();
    ErrorLabel->setText("Validating...");
    ProgressBar->setMaximum(int(m_files.size()));
    // The folder is listed once per validation; every row is checked against this snapshot.
    const std::unordered_set<std::string> existing = listNamesWithoutCase(m_folder);
    const bool lower = LowercaseBox->isChecked();
    const QIcon collisionIcon = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    QTreeWidgetItem *firstCollision = nullptr;
    bool tempNameTaken = false;
    ListView->setUpdatesEnabled(false);
    for (int index = 0; index < ListView->topLevelItemCount(); ++index) {
        QTreeWidgetItem *item = ListView->topLevelItem(index);
        const CString oldName = m_files[size_t(index)].GetFilePart();
        const CString newName = names.NextName(oldName, lower);
        item->setText(1, newName.ToAnsiString());
        // For example, with a.jpg and b.jpg selected and an unselected PIC00001.jpg in the folder,
        // the first row collides. If PIC00001.jpg were itself selected, it would not collide.
        const bool collides = !m_names.IsNameTaken(newName) && existing.count(lowerAscii(newName)) != 0;
        // A file already holding the temporary name would stop the first phase half-way.
        const bool blocked = existing.count(lowerAscii(CString(TempRenamePrefix) + oldName)) != 0;
        tempNameTaken = tempNameTaken || blocked;
        item->setIcon(0, collides || blocked ? collisionIcon : QIcon());
        if ((collides || blocked) && !firstCollision)
            firstCollision = item;
        // An empty `from` moves only the bar and leaves the progress label as it is.
        showProgress(index + 1, CString(), CString());
    }
    ListView->setUpdatesEnabled(true);
    if (firstCollision)
        ListView->scrollToItem(firstCollision);
    // A folder that does not exist skips the write-protection test.
    const bool writeProtected = m_folder.GetDirectoryExists() && IsWriteProtected(m_folder);
    const bool prefixAccepted = IsAcceptablePrefix(names.Prefix());
    QString error;
    if (!prefixAccepted)
        error = "Illegal character in prefix";
    else if (tempNameTaken)
        error = QString("A file named \"%1...\" is in the way").arg(TempRenamePrefix);
    else if (firstCollision)
        error = "Collision";
    else if (writeProtected)
        error = "Write-protected folder";
    ErrorLabel->setText(error);
    RenameButton->setEnabled(error.isEmpty());
    ProgressBar->setValue(0);
    return error.isEmpty();
}

void TSeqRenameForm1::showProgress(int index, const CString &from, const CString &to)
{
    // The bar repaints at each step it shows, so it moves only when the
    // window is painted.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Throttles to one update per PaintIntervalMs. m_lastPaint is shared by validation and
    // renaming. ProcessMessages also lets input through, which is why RenameButtonClick disables
    // the editing controls around renameAll.
    if (now - m_lastPaint < PaintIntervalMs)
        return;
    m_lastPaint = now;
    ProgressBar->setValue(index);
    if (!from.IsEmpty())
        ProgressLabel->setText(QString::asprintf("%s --> %s", from.c_str(), to.c_str()));
    ProcessMessages();
}

void TSeqRenameForm1::setEditing(bool enabled)
{
    // Help and the list are left usable while the controls are disabled.
    for (QWidget *control : std::initializer_list<QWidget *>{PrefixEdit, StartEdit, WidthEdit, LowercaseBox,
                                                             RenameButton, CloseButton})
        control->setEnabled(enabled);
}

// Answers true only when every file reached its numbered name. On the first failed rename it
// undoes every completed step and shows a message: all old names restored, or the paths that could
// not be restored.
bool TSeqRenameForm1::renameAll()
{
    // Each memo follows its file, and the memo files are written once at the
    // end rather than twice per file.
    const TMemoList::TDeferredSaves memoWrites;
    CSeqPath names = makeSeqPath();
    const bool lower = LowercaseBox->isChecked();
    std::vector<RenameStep> done;
    // At most two steps per file, one per phase.
    done.reserve(m_files.size() * 2);
    const auto renameOne = [&](const CPath &from, const CString &toName, int index) {
        // A rename needs only the path: no listing of the file, no memo read.
        TImageHandler file(from, PathOnly());
        const CPath to = m_folder.AppendFileName(toName);
        showProgress(index, from, to);
        if (!file.Rename(toName))
            return false;
        // Set on the first success, even if the run later fails and is undone. Show uses it to
        // decide whether the windows need updating.
        m_anyRenamed = true;
        done.push_back({from, to});
        return true;
    };

    // The lambda lets either phase stop the whole run with one return.
    const bool finished = [&] {
        PhaseLabel->setText("Phase 1 of 2");
        for (size_t index = 0; index < m_files.size(); ++index) {
            const CString oldName = m_files[index].GetFilePart();
            if (!renameOne(m_files[index], CString(TempRenamePrefix) + oldName, int(index) + 1))
                return false;
        }
        // The bar restarts because each phase counts from 1 to the number of files.
        ProgressBar->setValue(0);
        PhaseLabel->setText("Phase 2 of 2");
        for (size_t index = 0; index < m_files.size(); ++index) {
            const CString oldName = m_files[index].GetFilePart();
            const CPath temporary = m_folder.AppendFileName(CString(TempRenamePrefix) + oldName);
            // The counter advances only in this phase, in m_files order, so the names match the
            // preview.
            if (!renameOne(temporary, names.NextName(oldName, lower), int(index) + 1))
                return false;
        }
        return true;
    }();
    if (finished)
        return true;
    const std::vector<CPath> stranded = undoRenames(done);
    CString text("The files were not renamed: each keeps its old name.");
    if (!stranded.empty()) {
        text = "These files could not be given their old names back:\n";
        for (const CPath &path : stranded)
            text += CString("\n") + path;
    }
    ShowMessageBox(text, ErrorBoxFlags);
    return false;
}

void TSeqRenameForm1::RenameButtonClick()
{
    // The preview may be up to the timer's delay behind the controls.
    Timer1->stop();
    // Checks once more against the folder as it is now, since files may have appeared since the
    // last validation.
    if (!ValidateSequence())
        return;
    CWaitCursor wait;
    setEditing(false);
    const bool renamed = renameAll();
    PhaseLabel->clear();
    ProgressLabel->clear();
    ProgressBar->setValue(0);
    if (renamed) {
        // Closes the dialog with OK, so Show answers true.
        SetModalResult(mrOk);
        return;
    }
    // After a failure, the controls come back and validation runs again against the folder as the
    // undo left it.
    setEditing(true);
    ValidateSequence();
}

void TSeqRenameForm1::OpenToolClick()
{
    QTreeWidgetItem *item = ListView->currentItem();
    // Acts only on the current item when it is also selected; a double-click comes through this
    // same path.
    if (!item || !item->isSelected())
        return;
    // The list was filled in m_files order, so an item's top-level index is its file's index.
    const int index = ListView->indexOfTopLevelItem(item);
    TImageHandler(m_files[size_t(index)], false).Open(CString());
}

void TSeqRenameForm1::ListViewChange()
{
    const bool selected = !ListView->selectedItems().isEmpty();
    OpenTool->setEnabled(selected);
    Open1->setEnabled(selected);
}
