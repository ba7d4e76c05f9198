// The browse window's order and selection: sorting and the custom order,
// search, Move To Top, and the selection a tool sees.

#include "BrowseForm.h"

#include <Source/engine/EngineGlobals.h>
#include <Source/engine/FolderOptions.h>
#include <Source/engine/SearchContext.h>
#include <Source/engine/ThumbBitmap.h>
#include <Source/engine/ThumbBox.h>
#include <Source/engine/ThumbSort.h>
#include <Source/engine/Thumbnail.h>
#include <lib/WaitCursor.h>
#include <platform/Exception.h>
#include <platform/MessageBox.h>

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace {

// The thumbnails' records in box order.
std::vector<CThumbBitmap *> BoxRecords(const TThumbBox &box)
{
    std::vector<CThumbBitmap *> records;
    records.reserve(size_t(box.Count()));
    for (int index = 0; index < box.Count(); ++index)
        records.push_back(box.Thumbnail(index)->GetThumbBitmap());
    return records;
}

} // namespace

// ---- Sorting -----------------------------------------------------------------

void TBrowseForm1::checkCustomOrder()
{
    // Without folder options, or when sorting by anything but the custom order, nothing is saved.
    if (!m_session.Options() || m_session.Options()->GetInt(TFolderOptions::SortProperty) != CThumbSort::CustomOrder)
        return;
    CThumbSort(ShownFolder()).SaveCustomOrder(BoxRecords(*ThumbBox));
}
void TBrowseForm1::ApplySortOrder()
{
    CWaitCursor wait;
    SetStatus("Sorting...");
    std::vector<CThumbBitmap *> records;
    // The selection is kept by record rather than by thumbnail, because sorting hands records to
    // other thumbnails. A selected record that moves from slot 0 to slot 2 leaves slot 2 selected.
    std::unordered_set<CThumbBitmap *> selected;
    records.reserve(size_t(ThumbBox->Count()));
    for (int index = 0; index < ThumbBox->Count(); ++index) {
        TThumbnail *thumbnail = ThumbBox->Thumbnail(index);
        records.push_back(thumbnail->GetThumbBitmap());
        if (thumbnail->Selected())
            selected.insert(thumbnail->GetThumbBitmap());
    }
    const CThumbSort sort(ShownFolder());
    sort.RelocateCustomSortFile();
    // An exception sets the result to -1, which lands in the warning branch.
    int result = CThumbSort::Sorted;
    try {
        result = sort.Sort(records);
    } catch (const Exception &) {
        result = -1;
    }
    // NamesOtherRecord is applied just like a plain successful sort.
    if (result == CThumbSort::Sorted || result == CThumbSort::NamesOtherRecord) {
        bool moved = false;
        ThumbBox->BeginUpdate();
        for (int index = 0; index < ThumbBox->Count(); ++index) {
            TThumbnail *thumbnail = ThumbBox->Thumbnail(index);
            CThumbBitmap *record = records[size_t(index)];
            // Only a slot whose record changed counts as moved, so a sort that keeps the order
            // does not mark the window modified.
            if (thumbnail->GetThumbBitmap() != record) {
                thumbnail->SetThumbBitmap(record);
                moved = true;
            }
            thumbnail->SetSelected(selected.count(record) > 0);
        }
        ThumbBox->EndUpdate();
        ThumbBox->Invalidate();
        if (moved)
            SetModified(true);
    } else if (result == CThumbSort::NoCustomOrder) {
        // When there is no custom order yet, the current box order is saved as that order and
        // nothing moves.
        sort.SaveCustomOrder(records);
    } else {
        ShowMessageBox("Error while loading custom sort-order", WarningBoxFlags);
    }
    SetStatus(CString());
}

void TBrowseForm1::SortOrderChanged()
{
    SetStatus(CString());
}

// ---- Search and Move To Top --------------------------------------------------

int TBrowseForm1::ApplySearch(CSearchContext &criterion)
{
    // The selection is cleared before matching, so with clearSelection only the matches end up
    // selected.
    if (criterion.clearSelection)
        ThumbBox->ChangeSelection(TThumbBox::SelectNone);
    const std::vector<TThumbnail *> matches =
        ThumbBox->FindMatching([&criterion](const TThumbnail &thumbnail) { return criterion.MatchesThumbnail(thumbnail); });
    // With no match the window state and view are left alone and 0 is returned.
    if (matches.empty())
        return 0;
    if (isMinimized())
        showNormal();
    // A search that selects nothing new (find similar's later passes, mostly)
    // leaves the selection and its status alone.
    const bool selectsMore = std::any_of(matches.begin(), matches.end(),
                                         [](const TThumbnail *thumbnail) { return !thumbnail->Selected(); });
    if (selectsMore) {
        ThumbBox->BeginUpdate();
        for (TThumbnail *thumbnail : matches)
            thumbnail->SetSelected(true);
        ThumbBox->EndUpdate();
    }
    if (criterion.moveToTop) {
        ThumbBox->MoveSelectedToFront();
        // After the selection moves to the front, the first thumbnail is scrolled into view.
        ThumbBox->ScrollThumbnailInView(ThumbBox->Thumbnail(0));
    } else {
        // Each match in turn, so that the last one found is the one in view.
        ThumbBox->ScrollThumbnailInView(matches.back());
    }
    // The count includes matches that were already selected.
    return int(matches.size());
}

std::vector<TThumbnail *> TBrowseForm1::Selection() const
{
    return ThumbBox->GetSelected();
}
void TBrowseForm1::MoveToTop1Click()
{
    // The box is reordered first, so the custom order saved below is the new one.
    ThumbBox->MoveSelectedToFront();
    // The sort property is switched to the custom order, so later sorting keeps the thumbnails as
    // moved.
    m_session.Options()->SetInt(TFolderOptions::SortProperty, CThumbSort::CustomOrder);
    m_session.Options()->Save();
    CThumbSort(ShownFolder()).SaveCustomOrder(BoxRecords(*ThumbBox));
    SetStatus(CString());
}
