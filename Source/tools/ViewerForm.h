#pragma once

#include <lib/Path.h>
#include <platform/Types.h>

#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class CBitmap;
class CMessageWindow;
class QLabel;
class QMenu;
class QStatusBar;
class QTimer;
class TDropFile;
class TMediaWindow;
class TNewScrollBox;
class TViewerOptions;
struct TStillLoad;

// The viewers' one settings set; null while no viewer window exists.
TViewerOptions *ViewerOptions();

// The internal viewer: one window per opened file, showing a still image at
// its own size in a scrolling area, with effects that change only the window's
// copy until it is saved. Made hidden, shown at its first timer tick; frees
// itself when closed. Window thread; a still picture's pixels are decoded by
// a worker, the window laid out from the file's header meanwhile.
class TViewerForm1 : public QWidget
{
    Q_OBJECT

public:
    explicit TViewerForm1(const CPath &path);
    ~TViewerForm1() override;

    // Shows path in this window: its caption, its picture or "Picture could
    // not be loaded". Also Reopen, drops and files dropped from the shell.
    // A picture still being decoded for the file shown before is dropped.
    void OpenViewerFile(const CPath &path);

    const CPath &Path() const { return m_path; }
    // Null while no picture is shown, also while it is being decoded.
    const CBitmap *Bitmap() const { return m_bitmap.get(); }
    // Whether the shown file's pixels are still being decoded.
    bool Loading() const { return m_load != nullptr; }

    // The pop-up menu's commands.
    void FlipHorizontally1Click();
    void FlipVertically1Click();
    void Negative1Click();
    void Monochrome1Click();
    void Rotate901Click();
    void PresetAngle1Click();
    void Blur1Click();
    void Sharpen1Click();
    void BrightnessUp1Click();
    void BrightnessDown1Click();
    void ContrastUp1Click();
    void ContrastDown1Click();
    void Reopen1Click();
    void Save1Click();
    void SaveAs1Click();
    void SetAsWallpaper1Click();
    void Settings1Click();

    // Saves the shown picture to path in the format its extension selects,
    // asking first when a file is there. Answers whether it was written.
    bool SaveToPath(const CPath &path);

    // The name Save As writes when the user chose chosen under the filter
    // entry filterIndex: the entry's extension is appended unless the name
    // has it already, in any case.
    static CPath SaveAsPath(const CPath &chosen, int filterIndex);

    QStatusBar *StatusBar;
    QLabel *StatusPanel0;
    QLabel *StatusPanel1;
    TNewScrollBox *ScrollBox;
    QWidget *PaintBox;   // the picture, in the scroll area
    QMenu *PopupMenu1;
    QTimer *Timer1;
    // Only while a movie plays.
    QPointer<TMediaWindow> MediaWindow;
    TDropFile *DropFile1;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void Timer1Timer();
    // Reads the file's header here and starts the worker that decodes it.
    void loadStillPicture();
    // m_load's worker has finished: its picture, or the failure's text, is shown.
    void stillPictureDecoded();
    // Any decode still running is no longer wanted.
    void dropStillLoad();
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // The size the window shows: the bitmap's, the header's while the pixels
    // are decoded, empty when nothing could be loaded.
    QSize pictureSize() const;
    // The window's client area takes the media window's size, the movie
    // scaled down to fit the screen.
    void fitMediaWindow();
    // Fits the window to the picture and the screen, then centres it.
    void layOut();
    // The window manager's frame around the client area; none before it is shown.
    QMargins frameMargins() const;
    // The largest client area whose window fits the screen's work area.
    QRect clientRoom() const;
    // Gives the client area the size client, which fits clientRoom; on an
    // axis where wanted does not fit, the window moves to the work area's edge.
    void placeClient(const QSize &wanted, const QSize &client);
    // Centres the picture in the visible area, less the scroll positions.
    void placePaintBox();
    void updateScrollPages();
    // Runs effect on the bitmap under a wait cursor and repaints; resizes
    // redoes the layout.
    void applyEffect(const std::function<void(CBitmap &)> &effect, bool resizes = false);
    void brightnessContrast(double brightness, double contrast);
    void addCommand(const char *caption, const QKeySequence &key, void (TViewerForm1::*handler)());
    // The pop-up menu's commands and their keys; off while a movie shows,
    // which only the media window's own controls act on.
    void enableCommands(bool enabled);

    CPath m_path;
    uint32_t m_bits = 0;
    QMargins m_fittedFrame;   // the window manager's frame at the last fit
    std::unique_ptr<CBitmap> m_bitmap;
    std::unique_ptr<CMessageWindow> m_window;   // where the decoding worker posts
    std::shared_ptr<TStillLoad> m_load;          // the decode under way, shared with its worker
    QSize m_headerSize;                          // of m_load's picture, from its header
};
