/*
 * Edits the Open With application list and the text-file editor as a preferences page. Load copies
 * the stored list into a three-column grid and the stored editor into a line edit. Apply saves the
 * grid's rows and the trimmed editor, then reads both back, so Differs compares the controls
 * against what storage now holds. The page's own grid changes run under QSignalBlocker so they do
 * not reach ApplicationGridEdited, and each change ends with a markChanged call. Rows whose
 * program passes IsBuiltInCommand keep a read-only program cell, and UpdateEnabledStates disables
 * Launch and Remove for them.
 */
#include "ApplicationsPage.h"

#include <Source/engine/EngineGlobals.h>
#include <lib/Path.h>
#include <lib/Shell.h>
#include <platform/FileDialog.h>
#include <platform/HostPath.h>
#include <platform/MimeApps.h>
#include <platform/Shell.h>

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Column indexes in the order of the header labels set in the constructor; the number column holds
// only the 1-based row position.
enum GridColumn { NumberColumn, NameColumn, ProgramColumn };

// Removes a single leading '#': "##abc" becomes "#abc", and text without one is returned as it is.
QString textWithoutBuiltInMark(const QString &text)
{
    return text.startsWith(u'#') ? text.mid(1) : text;
}

} // namespace

TApplicationsPage::TApplicationsPage(QWidget *parent, TOptionControls &controls) : TOptionPage(parent, controls)
{
    auto *layout = new QVBoxLayout(this);
    auto *explanation =
        label(this, "ExplanationLabel",
              "Add your own applications to this list and they will appear in the 'Open With' menus. The first "
              "application in the list will be the one that is launched by the 'Open' command or when you "
              "double-click on a thumbnail.");
    explanation->setWordWrap(true);
    layout->addWidget(explanation);

    // Rows start empty and Load fills them; single-row selection is what the currentRow-based
    // Modify, Move, Remove and Launch handlers rely on.
    ApplicationGrid = new QTableWidget(0, 3, this);
    ApplicationGrid->setObjectName("ApplicationGrid");
    ApplicationGrid->setHorizontalHeaderLabels({"#", "Name", "Program"});
    ApplicationGrid->verticalHeader()->hide();
    ApplicationGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    ApplicationGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    ApplicationGrid->horizontalHeader()->setSectionResizeMode(NumberColumn, QHeaderView::ResizeToContents);
    ApplicationGrid->horizontalHeader()->setSectionResizeMode(NameColumn, QHeaderView::Interactive);
    ApplicationGrid->horizontalHeader()->setStretchLastSection(true);
    ApplicationGrid->setColumnWidth(NameColumn, 160);
    auto *grid = new QHBoxLayout;
    grid->addWidget(ApplicationGrid, 1);
    auto *moves = new QVBoxLayout;
    UpTool = new QToolButton(this);
    UpTool->setObjectName("UpTool");
    UpTool->setArrowType(Qt::UpArrow);
    UpTool->setToolTip("Move up");
    DownTool = new QToolButton(this);
    DownTool->setObjectName("DownTool");
    DownTool->setArrowType(Qt::DownArrow);
    DownTool->setToolTip("Move down");
    moves->addStretch();
    moves->addWidget(UpTool);
    moves->addWidget(DownTool);
    moves->addStretch();
    grid->addLayout(moves);
    layout->addLayout(grid, 1);

    auto *rowButtons = new QHBoxLayout;
    AddButton = pushButton(this, "AddButton", "A&dd...");
    ModifyButton = pushButton(this, "ModifyButton", "M&odify...");
    RemoveButton = pushButton(this, "RemoveButton", "&Remove");
    LaunchButton = pushButton(this, "LaunchButton", "&Launch Now");
    for (QPushButton *button : {AddButton, ModifyButton, RemoveButton, LaunchButton})
        rowButtons->addWidget(button);
    rowButtons->addStretch();
    layout->addLayout(rowButtons);

    auto *text = new QGroupBox(" Use this application when opening text files (*.txt) ", this);
    text->setObjectName("TextFileGroupBox");
    auto *textLayout = new QHBoxLayout(text);
    TextFileAppEdit = new QLineEdit(text);
    TextFileAppEdit->setObjectName("TextFileAppEdit");
    TextFileBrowseButton = pushButton(text, "TextFileBrowseButton", "&Browse...");
    NotepadButton = pushButton(text, "NotepadButton", "Notepad");
    textLayout->addWidget(TextFileAppEdit, 1);
    textLayout->addWidget(TextFileBrowseButton);
    textLayout->addWidget(NotepadButton);
    layout->addWidget(text);

    connect(AddButton, &QPushButton::clicked, this, &TApplicationsPage::AddButtonClick);
    connect(ModifyButton, &QPushButton::clicked, this, &TApplicationsPage::ModifyButtonClick);
    connect(RemoveButton, &QPushButton::clicked, this, &TApplicationsPage::RemoveButtonClick);
    // Both arrows share MoveRow, which swaps the current row with its neighbour above (-1) or
    // below (+1).
    connect(UpTool, &QToolButton::clicked, this, [this] { MoveRow(-1); });
    connect(DownTool, &QToolButton::clicked, this, [this] { MoveRow(1); });
    connect(LaunchButton, &QPushButton::clicked, this, &TApplicationsPage::LaunchButtonClick);
    // Only user edits arrive here, because the page's own cell changes are made with the grid's
    // signals blocked.
    connect(ApplicationGrid, &QTableWidget::cellChanged, this, &TApplicationsPage::ApplicationGridEdited);
    connect(ApplicationGrid, &QTableWidget::itemSelectionChanged, this, &TApplicationsPage::markChanged);
    connect(TextFileBrowseButton, &QPushButton::clicked, this, &TApplicationsPage::TextFileBrowseButtonClick);
    connect(NotepadButton, &QPushButton::clicked, this, &TApplicationsPage::NotepadButtonClick);
    connect(TextFileAppEdit, &QLineEdit::textChanged, this, &TApplicationsPage::markChanged);
}

void TApplicationsPage::appendGridRow(const OpenWithApplication &application)
{
    // Blocks cellChanged while the cells are filled, so a load or an add does not look like a user
    // edit; callers call markChanged themselves.
    const QSignalBlocker quiet(ApplicationGrid);
    const int row = ApplicationGrid->rowCount();
    ApplicationGrid->insertRow(row);
    // The number shown is row + 1 and is read-only; MoveRow never moves it, so the column keeps
    // reading 1 to n.
    auto *number = new QTableWidgetItem(QString::number(row + 1));
    number->setFlags(number->flags() & ~Qt::ItemIsEditable);
    ApplicationGrid->setItem(row, NumberColumn, number);
    ApplicationGrid->setItem(row, NameColumn, new QTableWidgetItem(application.caption.ToAnsiString()));
    auto *program = new QTableWidgetItem(application.command.ToAnsiString());
    // A built-in command's program cell cannot be typed into; ModifyButtonClick makes it editable
    // again once a real program replaces it.
    if (IsBuiltInCommand(application.command))
        program->setFlags(program->flags() & ~Qt::ItemIsEditable);
    ApplicationGrid->setItem(row, ProgramColumn, program);
}

void TApplicationsPage::setGridRows(const std::vector<OpenWithApplication> &applications)
{
    {
        const QSignalBlocker quiet(ApplicationGrid);
        // Clears under its own blocker; appendGridRow blocks again for each row, and markChanged
        // runs once after all rows are in.
        ApplicationGrid->setRowCount(0);
    }
    for (const OpenWithApplication &application : applications)
        appendGridRow(application);
    markChanged();
}

std::vector<OpenWithApplication> TApplicationsPage::GridApplications() const
{
    std::vector<OpenWithApplication> applications;
    for (int row = 0; row < ApplicationGrid->rowCount(); ++row) {
        const QTableWidgetItem *name = ApplicationGrid->item(row, NameColumn);
        const QTableWidgetItem *program = ApplicationGrid->item(row, ProgramColumn);
        // A missing cell gives an empty string rather than skipping the row, so the result has one
        // entry per grid row.
        applications.push_back({CString(name ? name->text() : QString()), CString(program ? program->text() : QString())});
    }
    return applications;
}

void TApplicationsPage::Load()
{
    m_storedTextEditor = LoadTextEditor();
    TextFileAppEdit->setText(m_storedTextEditor.ToAnsiString());
    m_storedApplications = LoadApplicationList();
    setGridRows(m_storedApplications);
}

void TApplicationsPage::Apply()
{
    // The editor is saved trimmed and both values are re-read, so the stored copies match what
    // storage returns rather than what was typed.
    SaveApplicationList(GridApplications(), CString(TextFileAppEdit->text().trimmed()));
    m_storedApplications = LoadApplicationList();
    m_storedTextEditor = LoadTextEditor();
}

bool TApplicationsPage::Differs() const
{
    // Trimmed text is compared, so leading or trailing spaces alone do not count as a change,
    // matching what Apply would store.
    return !SameApplications(GridApplications(), m_storedApplications)
           || TextFileAppEdit->text().trimmed() != m_storedTextEditor.ToAnsiString();
}

CString TApplicationsPage::chooseProgram(const CString &current)
{
    TOpenDialog dialog;
    dialog.Title = "Choose application file";
    dialog.Filter = "All files (*.*)|*.*";
    dialog.FileName = current.c_str();
    // Only an existing file can be picked; the IsProgramFileA check below then rejects files that
    // are not programs.
    dialog.Options = ofPathMustExist | ofFileMustExist;
    // Cancel and a rejected file both give an empty string, which each caller here treats as no
    // choice.
    if (!dialog.Execute(window()))
        return CString();
    if (!IsProgramFileA(dialog.FileName.c_str())) {
        CString message;
        message.Format("%s is not a program that can be run.", dialog.FileName.c_str());
        ShowMessageBox(message, WarningBoxFlags);
        return CString();
    }
    return CString(dialog.FileName.c_str());
}

void TApplicationsPage::AddButtonClick()
{
    const CPath program(chooseProgram(CString()));
    if (program.IsEmpty())
        return;
    // The caption defaults to the program's file name; the row goes to the end and is selected, so
    // Modify and the arrows act on it next.
    appendGridRow({program.GetFilePart(), program});
    ApplicationGrid->selectRow(ApplicationGrid->rowCount() - 1);
    ApplicationGrid->scrollToBottom();
    markChanged();
}

void TApplicationsPage::ModifyButtonClick()
{
    const int row = ApplicationGrid->currentRow();
    // With nothing to modify the button acts as Add, which UpdateEnabledStates allows when the
    // grid is empty and has room.
    if (ApplicationGrid->rowCount() == 0 || row < 0) {
        AddButtonClick();
        return;
    }
    QTableWidgetItem *command = ApplicationGrid->item(row, ProgramColumn);
    const CString program = chooseProgram(CString(command->text()));
    if (program.IsEmpty())
        return;
    // Blocked so the new text does not reach ApplicationGridEdited; setting the editable flag lets
    // a formerly built-in row's cell be typed into once it holds a real program.
    const QSignalBlocker quiet(ApplicationGrid);
    command->setText(program.ToAnsiString());
    command->setFlags(command->flags() | Qt::ItemIsEditable);
    markChanged();
}

void TApplicationsPage::MoveRow(int step)
{
    const int row = ApplicationGrid->currentRow();
    const int other = row + step;
    // The neighbour must exist: moving row 0 up or the last row down does nothing.
    if (row < 0 || other < 0 || other >= ApplicationGrid->rowCount())
        return;
    {
        const QSignalBlocker quiet(ApplicationGrid);
        // Only the name and program items are swapped; the number items stay put, so the third row
        // keeps showing 3 whatever moves into it.
        for (const int column : {NameColumn, ProgramColumn}) {
            QTableWidgetItem *mine = ApplicationGrid->takeItem(row, column);
            QTableWidgetItem *theirs = ApplicationGrid->takeItem(other, column);
            ApplicationGrid->setItem(row, column, theirs);
            ApplicationGrid->setItem(other, column, mine);
        }
    }
    // The selection follows the moved entry, so repeated clicks keep moving the same one.
    ApplicationGrid->selectRow(other);
    markChanged();
}

void TApplicationsPage::RemoveButtonClick()
{
    int row = ApplicationGrid->currentRow();
    if (row < 0)
        return;
    // The selected row is bubbled to the bottom by swaps, then the last row is dropped: removing
    // index 1 of 4 rows swaps 1 with 2, then 2 with 3, and removes index 3, leaving numbers 1 to 3
    // in order.
    for (; row < ApplicationGrid->rowCount() - 1; ++row) {
        ApplicationGrid->selectRow(row);
        MoveRow(1);
    }
    ApplicationGrid->removeRow(ApplicationGrid->rowCount() - 1);
    markChanged();
}

void TApplicationsPage::LaunchButtonClick()
{
    const int row = ApplicationGrid->currentRow();
    if (row < 0)
        return;
    const CString program(ApplicationGrid->item(row, ProgramColumn)->text());
    // Built-in commands are not started from this button.
    if (IsBuiltInCommand(program))
        return;
    // Splash.bmp beside the executable is passed along with the program to OpenWithProgram.
    const CPath splash = CPath::ExeFolder().AppendFileName("Splash.bmp");
    const int result = OpenWithProgram(program, splash);
    // A non-negative result is an error code turned into text by TShell::GetErrorMessage; a
    // negative one shows nothing.
    if (result >= 0)
        ShowMessageBox(CString(TShell::GetErrorMessage(result)), WarningBoxFlags);
}

void TApplicationsPage::ApplicationGridEdited(int row, int column)
{
    QTableWidgetItem *item = ApplicationGrid->item(row, column);
    if (!item)
        return;
    const QString text = item->text();
    // Number cells are read-only, so only name and program cells are checked; with signals blocked
    // the stripped text does not re-enter here, so "##x" ends as "#x".
    if (column != NumberColumn && text.startsWith(u'#')) {
        const QSignalBlocker quiet(ApplicationGrid);
        item->setText(textWithoutBuiltInMark(text));
    }
    markChanged();
}

void TApplicationsPage::TextFileBrowseButtonClick()
{
    const CString program = chooseProgram(CString(TextFileAppEdit->text()));
    if (!program.IsEmpty())
        TextFileAppEdit->setText(program.ToAnsiString());
}

// The desktop's own text editor; with none, the field keeps what it holds.
void TApplicationsPage::NotepadButtonClick()
{
    const std::string editor = DefaultApplicationProgram("text/plain");
    if (!editor.empty())
        TextFileAppEdit->setText(QString::fromStdString(WindowsPathFromHost(editor)));
}

void TApplicationsPage::UpdateEnabledStates(bool)
{
    const int row = ApplicationGrid->currentRow();
    const int rows = ApplicationGrid->rowCount();
    // Built-in means the current row's program cell passes IsBuiltInCommand; a row without a
    // program item counts as not built-in.
    const bool builtInRow =
        row >= 0 && ApplicationGrid->item(row, ProgramColumn)
        && IsBuiltInCommand(CString(ApplicationGrid->item(row, ProgramColumn)->text()));
    // More rows than the stored list can hold would be lost at the next load.
    const bool roomLeft = rows < MaxApplicationCount;
    AddButton->setEnabled(roomLeft);
    LaunchButton->setEnabled(row >= 0 && !builtInRow);
    // An empty grid lets Modify act as Add; otherwise a built-in row blocks it unless it is the
    // only row.
    ModifyButton->setEnabled(rows == 0 ? roomLeft : !builtInRow || rows == 1);
    RemoveButton->setEnabled(row >= 0 && !builtInRow);
    // Up needs a row above and Down a row below the current one, matching MoveRow's own bounds
    // check.
    UpTool->setEnabled(row >= 1);
    DownTool->setEnabled(row >= 0 && row < rows - 1);
}
