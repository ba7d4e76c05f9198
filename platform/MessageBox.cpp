#include "MessageBox.h"

#include "ModalDialog.h"
#include "WindowThread.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

#include <mutex>
#include <vector>

static std::mutex s_responderLock;   // guards s_responder
static MessageBoxResponder s_responder;

void SetMessageBoxResponder(MessageBoxResponder responder)
{
    std::lock_guard lock(s_responderLock);
    s_responder = std::move(responder);
}

static MessageBoxResponder currentResponder()
{
    std::lock_guard lock(s_responderLock);
    return s_responder;
}

struct ButtonChoice
{
    QMessageBox::StandardButton button;
    int answer;
};

// The buttons of a box kind, left to right.
static std::vector<ButtonChoice> buttonsOf(UINT type)
{
    switch (type & 0xF) {
    case MB_OKCANCEL: return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case MB_RETRYCANCEL: return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    default: return {{QMessageBox::Ok, IDOK}};
    }
}

static size_t defaultIndexOf(UINT type, size_t buttonCount)
{
    const size_t index = (type & 0xF00) >> 8;
    return index < buttonCount ? index : 0;
}

int DefaultMessageBoxAnswer(UINT type)
{
    const std::vector<ButtonChoice> buttons = buttonsOf(type);
    return buttons[defaultIndexOf(type, buttons.size())].answer;
}

static QMessageBox::Icon iconOf(UINT type)
{
    switch (type & 0xF0) {
    case MB_ICONHAND: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONASTERISK: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

static bool hasCancel(const std::vector<ButtonChoice> &buttons)
{
    for (const ButtonChoice &choice : buttons) {
        if (choice.answer == IDCANCEL)
            return true;
    }
    return false;
}

namespace {

// As on Windows, a box of several buttons without Cancel (Yes/No,
// Abort/Retry/Ignore) needs a button: Escape and the close box do nothing.
// Qt would otherwise let Escape press No or Abort, or the default button.
class WindowsMessageBox : public QMessageBox
{
public:
    WindowsMessageBox(Icon icon, const QString &caption, const QString &text, QWidget *parent, bool closable)
        : QMessageBox(icon, caption, text, NoButton, parent), m_closable(closable)
    {
        // Without CustomizeWindowHint the window manager would add its own
        // close, minimise and maximise boxes.
        Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (closable)
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        setWindowFlags(flags);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (!m_closable && event->matches(QKeySequence::Cancel))
            return;
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent *event) override
    {
        if (!m_closable) {
            event->ignore();
            return;
        }
        QMessageBox::closeEvent(event);
    }

private:
    const bool m_closable;
};

} // namespace

// Escape and the close box answer Cancel where there is one, and OK in a box
// of OK alone; a box without either cannot be closed without a button.
static int showBox(QWidget *parent, const QString &text, const QString &caption, UINT type)
{
    const std::vector<ButtonChoice> buttons = buttonsOf(type);
    const bool closable = hasCancel(buttons) || buttons.size() == 1;
    WindowsMessageBox box(iconOf(type), caption, text, parent, closable);
    for (const ButtonChoice &choice : buttons)
        box.addButton(choice.button);
    box.setDefaultButton(buttons[defaultIndexOf(type, buttons.size())].button);
    if (closable)
        box.setEscapeButton(box.button(hasCancel(buttons) ? QMessageBox::Cancel : buttons.front().button));
    if (type & (MB_TOPMOST | MB_SETFOREGROUND))
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    ExecModal(box);
    const QAbstractButton *clicked = box.clickedButton();
    for (const ButtonChoice &choice : buttons) {
        if (clicked == box.button(choice.button))
            return choice.answer;
    }
    // Ended by the program, not by the user: no answer, as a failed box gives.
    return 0;
}

int MessageBoxA(void *window, const char *text, const char *caption, UINT type)
{
    const QString message = QString::fromUtf8(text ? text : "");
    const QString title = QString::fromUtf8(caption ? caption : "");
    int answer = IDCANCEL;
    CallOnWindowThread([&] {
        if (const MessageBoxResponder responder = currentResponder()) {
            answer = responder(message, title, type);
            return;
        }
        QWidget *parent = window ? static_cast<QWidget *>(window) : QApplication::activeWindow();
        answer = showBox(parent, message, title, type);
    });
    return answer;
}
