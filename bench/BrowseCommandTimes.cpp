/*
 * Times the browse window's commands and some of its tool dialogs on the window thread, adding
 * each measurement to a TCommandTimes figure along with that figure's limit. TCommandRound drives
 * one window. Before each action it refreshes the command states and fails the round if the action
 * is disabled. It then times from the trigger through the posted events and an immediate
 * backing-store paint (timeUntilPainted), while TPaintCounter counts the paints of the thumbnail
 * box's inner panel. After the commands, Expect checks the selection and the order, says on
 * standard error what did not hold, and makes the function answer false. The rounds restore the
 * order and clear the selection, so a later round starts as the header's preconditions require.
 */
#include "BrowseCommandTimes.h"

#include "ThreadCpuTime.h"

#include <Source/engine/FolderOptions.h>
#include <Source/engine/SearchContext.h>
#include <Source/engine/ThumbBox.h>
#include <Source/engine/Thumbnail.h>
#include <Source/tools/FindSimilarForm.h>
#include <Source/tools/FinderForm.h>
#include <Source/tools/FolderManagerForm.h>
#include <Source/tools/SeqRenameForm.h>
#include <Source/windows/BrowseForm.h>
#include <platform/MessageBox.h>
#include <platform/ModalDialog.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double CommandLimitMs = 100;   // every command, on 10,000 thumbnails
constexpr double StatesLimitMs = 1;      // one UpdateCommandStates, on 50,000
constexpr double FinderLimitMs = 150;    // Find over 5 windows and a basket of 10,000 each
constexpr double SimilarPassLimitMs = 50;     // one find-similar pass, on 50,000
constexpr double SimilarRampLimitMs = 1000;   // thresholds 0 to 100, on 10,000
// The top of the ramp in TimeFindSimilar; the loop includes it, so a ramp gives 101 Finds,
// thresholds 0 to 100.
constexpr int MostThreshold = 100;
// TimeCommandRound triggers SortBy0 through SortBy13 in turn, one figure each.
constexpr int SortPropertyCount = 14;    // SortBy0 .. SortBy13, the last the custom order

double msSince(Clock::time_point start)
{
    // A double millisecond duration keeps fractions, so sub-millisecond calls such as
    // UpdateCommandStates do not round down to zero.
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Counts the paints that reach one widget.
class TPaintCounter : public QObject
{
public:
    // The filter is installed at construction, so only paints delivered from then on are counted.
    explicit TPaintCounter(QWidget *widget) { widget->installEventFilter(this); }

    // Answers the paints since the last Take and starts again from zero; TCommandRound::time calls
    // it once to discard earlier paints and once to read the command's own.
    int Take() { return std::exchange(m_paints, 0); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++m_paints;
        // Answering false passes the paint on; the counter only watches.
        return false;
    }

private:
    int m_paints = 0;
};

// Runs command and answers the ms until the window thread is free again: the
// events the command posted delivered, then what it made dirty painted into
// each window's backing store at once (the paint an idle event loop would do
// next).
double timeUntilPainted(const std::vector<QWidget *> &windows, const std::function<void()> &command)
{
    const Clock::time_point start = Clock::now();
    command();
    // Delivers the events the command queued, so the work they do falls inside the time and may
    // mark more regions dirty before the paint.
    QCoreApplication::sendPostedEvents();
    for (QWidget *window : windows) {
        // An UpdateRequest sent directly makes the window paint its dirty regions now rather than
        // on a later pass of the event loop.
        QEvent paintNow(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(window, &paintNow);
    }
    return msSince(start);
}

// MakeBenchPhotos' names, "photo00000.jpg" and up: the even numbers.
class CEveryOtherSearch : public CSearchContext
{
public:
    explicit CEveryOtherSearch(bool toTop)
    {
        // clearSelection makes the search replace the selection instead of adding to it; moveToTop
        // decides whether the matches move to the front.
        clearSelection = true;
        moveToTop = toTop;
    }

    bool MatchesThumbnail(const TThumbnail &thumbnail) override
    {
        const CPath name = thumbnail.GetThumbBitmap()->GetHandler().GetName();
        const int length = name.GetLength();
        // Index length - 5 is the last digit before ".jpg": in "photo00007.jpg" (length 14) it is
        // index 9, '7', odd, so no match; in "photo00000.jpg" it is '0', a match.
        return length > 4 && (name.GetAt(length - 5) - '0') % 2 == 0;
    }
};

CString nameAt(const TThumbBox &box, int index)
{
    // No bounds check; index must lie within the box's count.
    return box.Thumbnail(index)->GetThumbBitmap()->GetHandler().GetName();
}

QString captionOf(const QAction &action)
{
    // Drops the mnemonic marker, so "&Rename All" becomes "Rename All" in the figure's name.
    return action.text().remove(u'&');
}

// One round of commands on one window; remembers whether every command was
// enabled and did its job.
class TCommandRound
{
public:
    // The counter watches the box's Client(), the inner panel, not the whole form.
    TCommandRound(TBrowseForm1 &form, TCommandTimes &times)
        : m_form(form), m_times(times), m_paints(form.ThumbBox->Client())
    {
    }

    // The command named by its action, as the user gives it; added as figure
    // unless figure is empty.
    void Trigger(const char *name, const std::string &figure)
    {
        // The enabled flags are only as fresh as the last update, so they are refreshed first, as
        // on a user's trigger.
        m_form.UpdateCommandStates();
        QAction *action = m_form.Command(QString::fromLatin1(name));
        // A missing or disabled action marks the round failed but returns normally, so the later
        // commands still run and are timed.
        if (!action || !action->isEnabled()) {
            std::fprintf(stderr, "%s was not enabled\n", name);
            m_failed = true;
            return;
        }
        time(figure, [action] { action->trigger(); });
    }

    // As Trigger, named by the action's caption between prefix and suffix.
    void TriggerNamedByCaption(const char *name, const std::string &prefix = "", const char *suffix = "")
    {
        QAction *action = m_form.Command(QString::fromLatin1(name));
        // Without an action the figure falls back to the command name, and Trigger then reports it
        // as not enabled. A suffix gives a separate figure: prefix "Sort By " and suffix ", back"
        // time the sort back apart from the first sort by the same property.
        const std::string figure = action ? prefix + captionOf(*action).toStdString() + suffix : std::string(name);
        Trigger(name, figure);
    }

    void Search(bool toTop, const std::string &figure)
    {
        m_form.UpdateCommandStates();
        CEveryOtherSearch criterion(toTop);
        // The criterion lives on this frame; the lambda takes it by reference and runs at once
        // inside time.
        time(figure, [&] { m_form.ApplySearch(criterion); });
    }

    // Says on standard error what did not hold.
    void Expect(bool holds, const char *what)
    {
        if (holds)
            return;
        std::fprintf(stderr, "did not hold: %s\n", what);
        m_failed = true;
    }

    bool Failed() const { return m_failed; }

private:
    // Adds command's time as figure unless figure is empty. The event loop
    // then runs once, untimed: a paint of the box in it is one the time left out.
    void time(const std::string &figure, const std::function<void()> &command)
    {
        // Discards the paints from before the command, so the count covers only the timed part.
        m_paints.Take();
        const double ms = timeUntilPainted({&m_form}, command);
        const int paints = m_paints.Take();
        if (!figure.empty())
            m_times.Add(figure, CommandLimitMs, ms, paints);
        // Runs the event loop once, outside the time: any box paint it delivers is work the timed
        // part missed.
        QCoreApplication::processEvents();
        Expect(m_paints.Take() == 0, "the command paints the box no more after its time");
    }

    TBrowseForm1 &m_form;
    TCommandTimes &m_times;
    TPaintCounter m_paints;
    bool m_failed = false;
};

// The name of the sort command of property, "SortBy0" and up.
QByteArray sortCommand(int property)
{
    return "SortBy" + QByteArray::number(property);
}

// Calls UpdateCommandStates calls times, each timed alone, and adds the
// median and the longest call, and the most CPU time the window thread spent
// in one call: a longest call far above it was the thread waiting for a core.
void timeStateCalls(TBrowseForm1 &form, int calls, const std::string &selection, TCommandTimes &times)
{
    std::vector<double> walls;
    walls.reserve(size_t(calls));
    double mostCpu = 0;
    for (int call = 0; call < calls; ++call) {
        const double cpuStart = ThreadCpuMs();
        const Clock::time_point start = Clock::now();
        form.UpdateCommandStates();
        walls.push_back(msSince(start));
        // The CPU time is this thread's only, so a wall time far above it means the call waited
        // rather than worked.
        mostCpu = std::max(mostCpu, ThreadCpuMs() - cpuStart);
    }
    std::sort(walls.begin(), walls.end());
    const std::string figure = "UpdateCommandStates, " + selection;
    // walls must not be empty (calls at least 1). The median is the element at size / 2: for 5
    // calls, the third sorted; for an even count, the upper middle.
    times.Add(figure + ", median call", StatesLimitMs, walls[walls.size() / 2]);
    times.Add(figure + ", longest call", StatesLimitMs, walls.back());
    times.Add(figure + ", most CPU in a call", StatesLimitMs, mostCpu);
}

} // namespace

void TCommandTimes::Add(const std::string &name, double limitMs, double ms, int paints)
{
    // A linear search by name, so repeated runs of the same command append to one figure; the
    // limit given at the figure's first Add is kept.
    auto figure = std::find_if(m_figures.begin(), m_figures.end(),
                               [&name](const TCommandFigure &known) { return known.name == name; });
    if (figure == m_figures.end())
        figure = m_figures.insert(m_figures.end(), TCommandFigure{name, limitMs, {}, {}});
    // values and paints are pushed together, so index i of each belongs to the same run.
    figure->values.push_back(ms);
    figure->paints.push_back(paints);
}

bool TimeCommandStates(TBrowseForm1 &form, int calls, TCommandTimes &times)
{
    TThumbBox &box = *form.ThumbBox;
    TCommandRound round(form, times);
    round.Expect(box.SelectedCount() == 0, "the folder opens with nothing selected");
    timeStateCalls(form, calls, "none selected", times);
    // An empty figure: the selection commands here only set up the next batch of calls and are not
    // timed.
    round.Trigger("SelectAll1", "");
    round.Expect(box.SelectedCount() == box.Count(), "Select All selects every thumbnail");
    timeStateCalls(form, calls, "all selected", times);
    round.Trigger("SelectNone1", "");
    round.Expect(box.SelectedCount() == 0, "Select None selects none");
    return !round.Failed();
}

bool TimeCommandRound(TBrowseForm1 &form, TCommandTimes &times)
{
    TThumbBox &box = *form.ThumbBox;
    const int count = box.Count();
    // For 10,000 photos, half is 5,000 odd and count - half is 5,000 even; for 9 (numbers 0 to 8)
    // there are 4 odd and 5 even.
    const int half = count / 2;   // the odd numbers
    const CString first = nameAt(box, 0);
    const int property = form.Session().Options()->GetInt(TFolderOptions::SortProperty);
    // Normalised to 0 or 1 so it can index directions.
    const int direction = form.Session().Options()->GetInt(TFolderOptions::SortDirection) != 0 ? 1 : 0;
    const char *const directions[] = {"Ascending1", "Descending1"};
    TCommandRound round(form, times);

    round.Expect(box.SelectedCount() == 0 && first == "photo00000.jpg",
                 "the folder opens in name order, nothing selected");
    round.TriggerNamedByCaption("SelectAll1");
    round.Expect(box.SelectedCount() == count, "Select All selects every thumbnail");
    round.TriggerNamedByCaption("SelectNone1");
    round.Expect(box.SelectedCount() == 0, "Select None selects none");
    round.Search(false, "Search every other by name");
    // Thumbnail 0 is photo00000, which is even, so it must be selected.
    round.Expect(box.SelectedCount() == count - half && box.Thumbnail(0)->Selected(),
                 "the search selects the even photographs");
    round.TriggerNamedByCaption("InvertSelection1");
    round.Expect(box.SelectedCount() == half && !box.Thumbnail(0)->Selected(),
                 "Invert Selection selects the odd ones");
    round.TriggerNamedByCaption("MoveToTop1");
    // The odd photos, half of them, must fill positions 0 to half - 1 and stop there.
    round.Expect(box.Thumbnail(half - 1)->Selected() && !box.Thumbnail(half)->Selected(),
                 "Move To Top puts the selection first");
    for (int sortBy = 0; sortBy < SortPropertyCount; ++sortBy)
        round.TriggerNamedByCaption(sortCommand(sortBy).constData(), "Sort By ");
    round.TriggerNamedByCaption(sortCommand(property).constData(), "Sort By ", ", back");
    round.Expect(nameAt(box, 0) == first.c_str() && box.SelectedCount() == half,
                 "sorting back restores the order and keeps the selection");
    // Turns to the other direction and back: with direction 0 it gives Descending1 and then
    // Ascending1, two timed figures.
    round.TriggerNamedByCaption(directions[1 - direction], "Sort ");
    round.TriggerNamedByCaption(directions[direction], "Sort ");
    round.Expect(nameAt(box, 0) == first.c_str(), "the direction back restores the order");
    // This search clears the selection, selects the even photos and moves them to the front, to
    // positions 0 to count - half - 1.
    round.Search(true, "Search every other by name, to the top");
    round.Expect(box.SelectedCount() == count - half && box.Thumbnail(count - half - 1)->Selected()
                     && !box.Thumbnail(count - half)->Selected(),
                 "the search to the top puts the even photographs first");

    // As it was: in the folder's order, nothing selected.
    round.Trigger(sortCommand(property).constData(), "");
    // Not timed (empty figure): it only restores the empty selection that the next round expects.
    round.Trigger("SelectNone1", "");
    round.Expect(nameAt(box, 0) == first.c_str() && box.SelectedCount() == 0,
                 "the round leaves the box as it found it");
    return !round.Failed();
}

bool TimeFinderRound(TFinderForm1 &finder, const std::vector<TBrowseForm1 *> &forms, QWidget &basket,
                     TCommandTimes &times)
{
    // The basket and the finder are painted with the browse windows, since a Find may change any
    // of them.
    std::vector<QWidget *> windows(forms.begin(), forms.end());
    windows.push_back(&basket);
    windows.push_back(&finder);
    int thumbnails = 0;
    for (TBrowseForm1 *form : forms)
        thumbnails += form->ThumbBox->Count();
    // The basket lists one window's photographs.
    const int all = thumbnails + forms.front()->ThumbBox->Count();
    // "5.jpg" matches names whose last digit is 5, one number in ten: 5 windows of 10,000 plus a
    // basket of 10,000 gives all = 60,000, so 6,000 matches. The integer division assumes all is a
    // multiple of ten.
    const std::pair<const char *, int> patterns[] = {{"5.jpg", all / 10}, {"photo", all}};
    bool failed = false;
    for (const auto &[pattern, matches] : patterns) {
        finder.PatternCombo->setEditText(QString::fromLatin1(pattern));
        const double ms = timeUntilPainted(windows, [&finder] { finder.FindButton->click(); });
        times.Add(std::string("Finder \"") + pattern + "\", 5 windows and the basket", FinderLimitMs, ms);
        // The label must read, for example, "6000 matches"; anything else fails the round but
        // still times the next pattern.
        const QString expected = QStringLiteral("%1 matches").arg(matches);
        if (finder.ResultLabel->text() != expected) {
            std::fprintf(stderr, "Finder \"%s\" showed \"%s\", not \"%s\"\n", pattern,
                         qPrintable(finder.ResultLabel->text()), qPrintable(expected));
            failed = true;
        }
        // An untimed pass of the event loop, so leftovers from this Find do not land in the next
        // pattern's time.
        QCoreApplication::processEvents();
    }
    for (TBrowseForm1 *form : forms)
        form->ThumbBox->ChangeSelection(TThumbBox::SelectNone);
    return !failed;
}

bool TimeFindSimilar(TFindSimilarForm1 &similar, TBrowseForm1 &form, bool ramp, const std::string &figure,
                     TCommandTimes &times)
{
    similar.CheckBox2->setChecked(false);
    similar.CheckBox3->setChecked(false);
    const int last = ramp ? MostThreshold : 5;
    const Clock::time_point start = Clock::now();
    // Without ramp the loop runs once, at threshold 5.
    for (int threshold = ramp ? 0 : last; threshold <= last; ++threshold) {
        // CheckBox1 is set only for the ramp's threshold 0 and for the single pass; the header
        // ties that pass to clearing the selection and the rest to adding to it.
        similar.CheckBox1->setChecked(threshold == 0 || !ramp);
        similar.TrackBar->setValue(threshold);
        timeUntilPainted({&form, &similar}, [&similar] { similar.FindButton->click(); });
    }
    // A single time for all the passes, from before the loop; the ramp gets the larger limit.
    times.Add(figure, ramp ? SimilarRampLimitMs : SimilarPassLimitMs, msSince(start));
    // Read before the selection is cleared below.
    const int selected = form.ThumbBox->SelectedCount();
    QCoreApplication::processEvents();
    form.ThumbBox->ChangeSelection(TThumbBox::SelectNone);
    // A single pass needs at least one match; a ramp must end with every thumbnail selected.
    if (selected > 0 && (!ramp || selected == form.ThumbBox->Count()))
        return true;
    std::fprintf(stderr, "%s selected %d of %d\n", figure.c_str(), selected, form.ThumbBox->Count());
    return false;
}

bool TimeSequentialRename(TBrowseForm1 &form, const char *prefix, double renameLimitMs, TCommandTimes &times)
{
    constexpr double ValidateLimitMs = 100;
    // How long the window has to take the folder's changes for its own: its
    // folder-change timer and a little more.
    constexpr int SettleMs = 1500;
    constexpr auto IdleTimeout = std::chrono::seconds(60);
    TThumbBox &box = *form.ThumbBox;
    // The update after the last run's renames ends first.
    const Clock::time_point waiting = Clock::now();
    // Waits up to 60 s, in 50 ms slices, for a load still running from the last run's renames;
    // otherwise its reload could be counted here.
    while (form.IsLoading() && Clock::now() - waiting < IdleTimeout)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    TCommandRound round(form, times);
    int reloads = 0;
    // Each timeout of the window's folder-change timer counts as a reload.
    const QMetaObject::Connection counting =
        QObject::connect(form.FileSystemUpdateTimer, &QTimer::timeout, [&reloads] { ++reloads; });
    round.Trigger("SelectAll1", "");
    const int count = box.SelectedCount();
    const std::string what = " " + std::to_string(count);
    bool answered = false;
    // Every modal dialog reaches the responder; any other dialog is rejected so the run cannot
    // block.
    SetModalResponder([&](QDialog &dialog) {
        auto *rename = dynamic_cast<TSeqRenameForm1 *>(&dialog);
        if (!rename) {
            dialog.reject();
            return;
        }
        answered = true;
        rename->PrefixEdit->setText(prefix);
        const Clock::time_point validating = Clock::now();
        // Validation and Rename All are timed separately, each against its own limit.
        round.Expect(rename->ValidateSequence(), "the new names validate");
        times.Add("Sequential Rename, validate" + what, ValidateLimitMs, msSince(validating));
        const Clock::time_point renaming = Clock::now();
        rename->RenameButton->click();
        times.Add("Sequential Rename, Rename All" + what, renameLimitMs, msSince(renaming));
        round.Expect(rename->result() == mrOk, "Rename All renames every file");
    });
    round.Trigger("SeqRename1", "");
    // Cleared at once, since the responder captures this frame's locals by reference.
    SetModalResponder({});
    round.Expect(answered, "the dialog opened");
    round.Expect(reloads == 0, "no reload while the dialog renamed");
    QEventLoop settle;
    // A nested event loop runs for SettleMs so the folder-change timer has a chance to fire if the
    // window would reload its own renames.
    QTimer::singleShot(SettleMs, &settle, &QEventLoop::quit);
    settle.exec();
    round.Expect(reloads == 0, "no reload of the window's own after the dialog");
    // Disconnected before returning, since the slot captures the local reloads.
    QObject::disconnect(counting);
    // With prefix "r", the first name must be "r00001.jpg": the numbering starts at 1 with five
    // digits.
    const CString expected = CString(prefix) + "00001.jpg";
    round.Expect(nameAt(box, 0) == expected.c_str(), "the window shows the new names");
    round.Trigger("SelectNone1", "");
    return !round.Failed();
}

bool TimeFolderManager(int keyCount, TCommandTimes &times)
{
    constexpr double OpenLimitMs = 1000;
    constexpr double ScanLimitMs = 5000;
    constexpr auto ScanTimeout = std::chrono::seconds(60);
    const Clock::time_point opening = Clock::now();
    // The timed span is the dialog's construction, which includes filling its tree.
    TFolderManagerForm1 dialog(nullptr, CPath());
    const double openMs = msSince(opening);
    int nodes = 0;
    // Counts every item of the tree, at any depth.
    for (QTreeWidgetItemIterator it(dialog.TreeView); *it; ++it)
        ++nodes;
    times.Add("Folder Manager, open " + std::to_string(keyCount) + " keys", OpenLimitMs, openMs);
    dialog.TreeView->setCurrentItem(dialog.Root());
    // Any message box during the scan is answered Yes so the scan can go on unattended.
    SetMessageBoxResponder([](const QString &, const QString &, UINT) { return IDYES; });
    const Clock::time_point scanning = Clock::now();
    dialog.ScanBranch1Click();
    // Polls up to 60 s in 50 ms slices; IsScanning is checked again below to tell a finish from a
    // timeout.
    while (dialog.IsScanning() && Clock::now() - scanning < ScanTimeout)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    times.Add("Folder Manager, Scan Branch " + std::to_string(keyCount) + " keys", ScanLimitMs, msSince(scanning));
    // Cleared so that later message boxes go to the default handling.
    SetMessageBoxResponder({});
    // Each key a node, its volume's node and the root besides.
    if (nodes < keyCount + 1 || dialog.IsScanning()) {
        std::fprintf(stderr, "the folder manager showed %d nodes for %d keys%s\n", nodes, keyCount,
                     dialog.IsScanning() ? " and never finished its scan" : "");
        return false;
    }
    return true;
}
