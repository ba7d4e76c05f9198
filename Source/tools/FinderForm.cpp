/*
 * Runs the "Image Finder" tool window, which selects thumbnails whose file name contains the typed
 * pattern, or equals it with exact match. Case is ignored unless match case is set. Find first
 * puts the pattern in the editable combo's history and saves that history in one store
 * transaction. It then runs a single CFinderContext through every browse window, and through the
 * basket tool window when asked, summing the match counts. The five check boxes map in order onto
 * the option indices MatchCase to IncludeBasket through optionCheck, and are loaded and saved with
 * the window place on each program-driven show and hide.
 */
#include "FinderForm.h"

#include <Source/engine/EngineGlobals.h>
#include <Source/engine/ThumbBitmap.h>
#include <Source/engine/Thumbnail.h>
#include <Source/windows/DialogParts.h>
#include <Source/windows/WindowPlacement.h>
#include <lib/Application.h>
#include <lib/ProductInfo.h>
#include <lib/SafeRegIniFile.h>
#include <lib/WaitCursor.h>
#include <platform/Registry.h>
#include <platform/StringList.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace {

// These are the option indices for the window's left and top, shared by restore and store.
constexpr TWindowPlaceOptions FinderPlace{TFinderForm1::Left, TFinderForm1::Top};

// The options' section, which the history shares.
const QString FinderSection = QStringLiteral("Finder");
// The history values: Count is the number of patterns, Selected is the current index, and the
// patterns themselves are "Pattern 1" to "Pattern n", numbered from 1.
const QString CountValue = QStringLiteral("Count");
const QString SelectedValue = QStringLiteral("Selected");
const QString PatternPrefix = QStringLiteral("Pattern ");
constexpr int DefaultWidth = 360;
constexpr int DefaultHeight = 200;

} // namespace

// When case does not matter, the pattern is lowered once here, so that MatchesFile lowers only the
// file name.
CFinderContext::CFinderContext(const CString &pattern, bool matchCase, bool exactMatch, bool clearSelection,
                               bool moveToTop)
    : m_pattern(matchCase ? pattern : pattern.AsLower()), m_matchCase(matchCase), m_exactMatch(exactMatch)
{
    this->clearSelection = clearSelection;
    this->moveToTop = moveToTop;
}

// A thumbnail without a record never matches. Otherwise its handler's file name decides.
bool CFinderContext::MatchesThumbnail(const TThumbnail &thumbnail)
{
    CThumbBitmap *record = thumbnail.GetThumbBitmap();
    return record && MatchesFile(record->GetHandler().GetName());
}

bool CFinderContext::MatchesFile(CString fileName)
{
    // An empty pattern matches every file, so Find with an empty combo selects everything
    // searched.
    if (m_pattern.IsEmpty())
        return true;
    // The name is folded the same way as the pattern. Without match case, "cat" finds "Black
    // Cat.jpg" as a substring, but with exact match only a name equal to "cat" matches.
    const CString name = m_matchCase ? fileName : fileName.AsLower();
    if (m_exactMatch)
        return std::strcmp(name, m_pattern) == 0;
    return name.Find(m_pattern) >= 0;
}

TFinderForm1::TFinderForm1()
{
    setObjectName(QStringLiteral("FinderForm1"));
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
    setWindowTitle(QStringLiteral("Image Finder") + QString::fromUtf8(CaptionSuffix));
    const QSize screen = QGuiApplication::primaryScreen()->size();
    Options.SetRegistryKey(SettingsRoot);
    // The default place centres a 360 by 200 window on the primary screen. The option order from
    // "Match Case" on must match the check-box order in optionCheck.
    DefineOptions(Options, FinderSection,
                  {{"Left", (screen.width() - DefaultWidth) / 2},
                   {"Top", (screen.height() - DefaultHeight) / 2},
                   {"Match Case", 0},
                   {"Exact Match", 0},
                   {"Clear Selection", 1},
                   {"Move Selection", 0},
                   {"Include Basket", 0}});
    Options.Load();
    createControls();
    // The history is loaded after createControls because it fills PatternCombo.
    loadHistory();
}

void TFinderForm1::createControls()
{
    auto *grid = new QGridLayout(this);
    auto *label = new QLabel(QStringLiteral("&Named:"), this);
    grid->addWidget(label, 0, 0);
    PatternCombo = new QComboBox(this);
    PatternCombo->setObjectName(QStringLiteral("PatternCombo"));
    PatternCombo->setEditable(true);
    // The history is ours to keep: Enter finds and never adds an item itself.
    PatternCombo->setInsertPolicy(QComboBox::NoInsert);
    PatternCombo->setMinimumWidth(200);
    label->setBuddy(PatternCombo);
    grid->addWidget(PatternCombo, 0, 1);

    auto *checks = new QVBoxLayout;
    // Each check box goes into the same column, in the order it is made.
    const auto makeCheck = [&](const char *name, const char *caption) {
        auto *check = new QCheckBox(QString::fromUtf8(caption), this);
        check->setObjectName(QString::fromLatin1(name));
        checks->addWidget(check);
        return check;
    };
    MatchCaseCheck = makeCheck("MatchCaseCheck", "Match &case");
    ExactMatchCheck = makeCheck("ExactMatchCheck", "E&xact match");
    ClearSelectionCheck = makeCheck("ClearSelectionCheck", "Clear &selection before searching");
    MoveSelectionCheck = makeCheck("MoveSelectionCheck", "Move new selection to the &top");
    IncludeBasketCheck = makeCheck("IncludeBasketCheck", "Include &basket in search");
    grid->addLayout(checks, 1, 0, 1, 2);

    ResultLabel = new QLabel(this);
    ResultLabel->setObjectName(QStringLiteral("ResultLabel"));
    ResultLabel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    grid->addWidget(ResultLabel, 2, 0, 1, 2);

    auto *buttons = new QVBoxLayout;
    const TFindButtons made = MakeFindButtons(this, buttons);
    FindButton = made.find;
    CloseButton = made.close;
    HelpButton = made.help;
    buttons->addStretch(1);
    grid->addLayout(buttons, 0, 2, 3, 1);

    connect(FindButton, &QPushButton::clicked, this, &TFinderForm1::FindButtonClick);
    connect(CloseButton, &QPushButton::clicked, this, &TFinderForm1::CloseButtonClick);
    connect(HelpButton, &QPushButton::clicked, this, &TFinderForm1::HelpButtonClick);
}

// Check boxes are indexed by option number minus MatchCase. An option outside
// MatchCase..IncludeBasket would read past the array.
QCheckBox *TFinderForm1::optionCheck(int option) const
{
    QCheckBox *const checks[] = {MatchCaseCheck, ExactMatchCheck, ClearSelectionCheck, MoveSelectionCheck,
                                 IncludeBasketCheck};
    return checks[option - MatchCase];
}

void TFinderForm1::SetIncludeBasket(bool include)
{
    IncludeBasketCheck->setChecked(include);
}

void TFinderForm1::SetPattern(const QString &text)
{
    // Unchanged text is left as it is, so the cursor and selection are not disturbed. New text is
    // set and selected whole, so typing replaces it.
    if (PatternCombo->currentText() == text)
        return;
    PatternCombo->setEditText(text);
    PatternCombo->lineEdit()->selectAll();
}

void TFinderForm1::addToHistory(const QString &text)
{
    // A held pattern is selected where it stands, so that "Selected" names
    // the pattern searched for.
    const int held = PatternCombo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A new pattern goes to the top, at index 0.
    if (held < 0)
        PatternCombo->insertItem(0, text);
    PatternCombo->setCurrentIndex(std::max(held, 0));
}

void TFinderForm1::loadHistory()
{
    // The store may hold anything: no more patterns than the history keeps.
    const int count = std::clamp(SettingsStore->ReadInteger(FinderSection, CountValue, 0), 0, HistoryCapacity);
    for (int number = 1; number <= count; ++number)
        PatternCombo->addItem(SettingsStore->ReadString(FinderSection, PatternPrefix + QString::number(number), QString()));
    const int selected = SettingsStore->ReadInteger(FinderSection, SelectedValue, -1);
    PatternCombo->setCurrentIndex(selected >= 0 && selected < count ? selected : -1);
}

// Only the first HistoryCapacity items are saved, even if the combo holds more.
void TFinderForm1::saveHistory()
{
    const int count = std::min(PatternCombo->count(), HistoryCapacity);
    try {
        TSafeRegIniFile::Transaction transaction(*SettingsStore);
        TStringList names;
        // Every stored "Pattern " value is deleted first, so values beyond the new count do not
        // linger and get read back later.
        SettingsStore->ReadSection(FinderSection, &names);
        for (int index = 0; index < names.Count(); ++index) {
            if (names[index].startsWith(PatternPrefix))
                SettingsStore->DeleteKey(FinderSection, names[index]);
        }
        SettingsStore->WriteInteger(FinderSection, CountValue, count);
        for (int index = 0; index < count; ++index)
            SettingsStore->WriteString(FinderSection, PatternPrefix + QString::number(index + 1),
                                       PatternCombo->itemText(index));
        SettingsStore->WriteInteger(FinderSection, SelectedValue, PatternCombo->currentIndex());
        transaction.Commit();
    } catch (const ERegistryException &error) {
        // A registry error skips Commit and only shows a message, so the search still runs.
        ShowMessageBox(CString(error.Message()), ErrorBoxFlags);
    }
}

void TFinderForm1::FindButtonClick()
{
    CWaitCursor wait;
    const QString text = PatternCombo->currentText();
    addToHistory(text);
    saveHistory();
    CFinderContext criterion(CString(text), MatchCaseCheck->isChecked(), ExactMatchCheck->isChecked(),
                             ClearSelectionCheck->isChecked(), MoveSelectionCheck->isChecked());
    // m_searching is set only while the browse windows and basket apply the search.
    m_searching = true;
    int total = 0;
    for (ToolBrowser *browser : Shell().BrowseWindows())
        total += browser->ApplySearch(criterion);
    if (IncludeBasketCheck->isChecked()) {
        if (TToolForm *basket = Shell().ToolWindow(Tool::Basket))
            total += basket->ApplySearch(criterion);
    }
    m_searching = false;
    criterion.ShowMatchCount(ResultLabel, total);
    // Focus returns to the pattern so the next search can be typed at once.
    PatternCombo->setFocus();
}

void TFinderForm1::HelpButtonClick()
{
    OpenHelpFile();
}

void TFinderForm1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    RestoreWindowPlace(*this, Options, FinderPlace);
    // The window counts as off screen when any edge falls outside the primary screen's size; x =
    // -5, for example, moves it back to the centre.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const bool offScreen = x() < 0 || y() < 0 || x() + width() > screen.width() || y() + height() > screen.height();
    if (offScreen)
        move((screen.width() - width()) / 2, (screen.height() - height()) / 2);
    // Each option in MatchCase..IncludeBasket drives its own check box.
    for (int option = MatchCase; option <= IncludeBasket; ++option)
        optionCheck(option)->setChecked(Options.GetInt(option) != 0);
    PatternCombo->setFocus();
}

void TFinderForm1::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    // Only hides made by the program save the place and the check boxes.
    StoreWindowPlace(*this, Options, FinderPlace);
    for (int option = MatchCase; option <= IncludeBasket; ++option)
        Options.SetInt(option, optionCheck(option)->isChecked() ? 1 : 0);
    Options.Save();
}

void TFinderForm1::keyPressEvent(QKeyEvent *event)
{
    // Keys that PressFindWindowButton does not take, given the form's three buttons and Ctrl+F, go
    // on to QWidget's own handling.
    if (!PressFindWindowButton(*event, Qt::ControlModifier | Qt::Key_F, {FindButton, CloseButton, HelpButton}))
        QWidget::keyPressEvent(event);
}
