/*
 * Moves file drags between this program and other programs. SetDraggedFiles fills outgoing drag
 * data, while TDropFile hooks a target widget with an event filter and raises its acceptDrops
 * while drops are enabled. On a drop it maps local file URLs to Windows paths, raises the window
 * and emits OnDropFile for each file. The widget's own acceptDrops is saved as a dynamic property
 * when hooked and put back when unhooked, so InitControl and DestroyControl must run in pairs.
 */
#include "DropFile.h"

#include <platform/FileUrl.h>

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

void SetDraggedFiles(QMimeData &data, const QStringList &paths)
{
    QList<QUrl> urls;
    for (const QString &path : paths) {
        // A path FileUrlFromWindows cannot map gives an empty string and gets no URL, but it still
        // appears in the joined list below.
        const std::string url = FileUrlFromWindows(path.toStdString());
        if (!url.empty())
            urls << QUrl::fromEncoded(QByteArray::fromStdString(url), QUrl::StrictMode);
    }
    // For example "C:\a.txt" and "D:\b" become the UTF-8 bytes of "C:\a.txt\r\nD:\b".
    data.setData(ZiloFilesMimeType, paths.join(QStringLiteral("\r\n")).toUtf8());
    data.setUrls(urls);
}

// Keeps the widget's own wish to take drops (a window may take the program's
// own drags itself) apart from ours.
static const char *const OwnAcceptDropsProperty = "ziloOwnAcceptDrops";

TDropFile::TDropFile(QWidget *owner)
    : QObject(owner)
{
    InitControl();
    SetEnableDrop(m_enableDrop);
}

TDropFile::~TDropFile()
{
    DestroyControl();
}

void TDropFile::InitControl()
{
    // With no target named, the owner is used; if the parent is not a widget the cast gives null
    // and nothing is hooked.
    if (!m_dropTarget)
        m_dropTarget = qobject_cast<QWidget *>(parent());
    m_hooked = m_dropTarget;
    if (!m_hooked)
        return;
    // Saved before SetEnableDrop changes acceptDrops, so DestroyControl can restore it.
    m_hooked->setProperty(OwnAcceptDropsProperty, m_hooked->acceptDrops());
    m_hooked->installEventFilter(this);
}

void TDropFile::DestroyControl()
{
    if (!m_hooked)
        return;
    m_hooked->removeEventFilter(this);
    m_hooked->setAcceptDrops(m_hooked->property(OwnAcceptDropsProperty).toBool());
    m_hooked->setProperty(OwnAcceptDropsProperty, QVariant());
    m_hooked = nullptr;
}

void TDropFile::SetEnableDrop(bool value)
{
    m_enableDrop = value;
    if (m_hooked)
        m_hooked->setAcceptDrops(value || m_hooked->property(OwnAcceptDropsProperty).toBool());
}

void TDropFile::SetDropTarget(QWidget *target)
{
    // The old target is unhooked first so its acceptDrops is restored before the new one's is
    // recorded.
    DestroyControl();
    m_dropTarget = target;
    InitControl();
    SetEnableDrop(m_enableDrop);
}

QStringList TDropFile::DroppedFiles(const QMimeData *data)
{
    // Returning empty for the program's own drag makes the filter pass it on to the widget.
    if (!data || data->hasFormat(ZiloFilesMimeType))
        return {};
    QStringList files;
    for (const QUrl &url : data->urls()) {
        const std::string windowsPath = WindowsPathFromFileUrl(url);
        if (!windowsPath.empty())
            files << QString::fromStdString(windowsPath);
    }
    return files;
}

QString TDropFile::FileNameOf(const QString &fileWithPath)
{
    const qsizetype slash = fileWithPath.lastIndexOf(u'\\');
    // "C:\dir\a.txt" gives "a.txt"; a bare "a.txt" with no backslash gives an empty name.
    return slash < 0 ? QString() : fileWithPath.mid(slash + 1);
}

QString TDropFile::ExtensionOf(const QString &fileName)
{
    const qsizetype point = fileName.lastIndexOf(u'.');
    // "a.tar.gz" gives "gz".
    return point < 0 ? QString() : fileName.mid(point + 1);
}

void TDropFile::DropFiles(const QStringList &files)
{
    QWidget *window = m_hooked->window();
    window->raise();
    window->activateWindow();
    for (const QString &file : files) {
        const QString name = FileNameOf(file);
        emit OnDropFile(this, file, name, ExtensionOf(name));
    }
}

bool TDropFile::eventFilter(QObject *watched, QEvent *event)
{
    // Events of other objects, and every event while drops are disabled, go to the base filter
    // untouched.
    if (watched != m_hooked || !m_enableDrop)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
        // Decided once a drag: the files are mapped again only when they drop.
        m_dragTaken = !DroppedFiles(static_cast<QDropEvent *>(event)->mimeData()).isEmpty();
        [[fallthrough]];
    case QEvent::DragMove:
        if (!m_dragTaken)
            break;
        // Accepting both enter and move and returning true keeps the widget from seeing a shell
        // drag.
        static_cast<QDropEvent *>(event)->acceptProposedAction();
        return true;
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QStringList files = DroppedFiles(drop->mimeData());
        // Nothing mappable: the drop falls through to the widget.
        if (files.isEmpty())
            break;
        drop->acceptProposedAction();
        DropFiles(files);
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
