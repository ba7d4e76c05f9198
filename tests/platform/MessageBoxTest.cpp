/*
 * Tests how work and message boxes reach the window thread, and how MessageBoxA's Windows-style
 * flags become Qt boxes and answers. Workers run through std::async while the test thread, which
 * is the window thread, pumps events until they finish, so the calls they hand over can run.
 * Responders set with SetMessageBoxResponder or SetModalResponder act for the user, and each test
 * sets its responder back to empty.
 */
#include <platform/MessageBox.h>
#include <platform/ModalDialog.h>
#include <platform/WindowThread.h>

#include <platform/Exception.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <future>
#include <string>
#include <thread>

TEST(CallOnWindowThread, RunsDirectlyOnTheWindowThread)
{
    // The test runner's thread is the window thread, so the call runs at once and ran is set
    // before it returns.
    ASSERT_TRUE(IsWindowThread());
    bool ran = false;
    CallOnWindowThread([&ran] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(CallOnWindowThread, AWorkerWaitsForTheWindowThreadAndGetsItsException)
{
    std::thread::id ranOn;
    // The first call records which thread ran it. The second shows that an Exception thrown on the
    // window thread comes back in the worker.
    auto worker = std::async(std::launch::async, [&ranOn] {
        EXPECT_FALSE(IsWindowThread());
        CallOnWindowThread([&ranOn] { ranOn = std::this_thread::get_id(); });
        try {
            CallOnWindowThread([] { throw Exception("Write failed"); });
        } catch (const Exception &error) {
            return error.Message();
        }
        return QString();
    });
    // A plain get would block the window thread that has to run the worker's calls. Polling every
    // millisecond and processing events lets those calls through.
    while (worker.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
        QCoreApplication::processEvents();
    EXPECT_EQ(worker.get(), "Write failed");
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(MessageBoxA, DefaultAnswerFollowsTheDefaultButton)
{
    // MB_DEFBUTTON2 and MB_DEFBUTTON3 choose the second or third button. A box without that button
    // falls back to its first button's answer.
    const struct { UINT type; int answer; } cases[] = {
        {MB_OK, IDOK},
        {MB_YESNO, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_OKCANCEL | MB_DEFBUTTON3, IDOK},   // no third button
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2 | MB_ICONSTOP, IDRETRY},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(DefaultMessageBoxAnswer(c.type), c.answer);
    }
}

TEST(MessageBoxA, AResponderAnswersOnTheWindowThreadForAWorker)
{
    std::vector<QString> asked;
    // Answers IDNO to any type with an MB_YESNO bit and IDOK otherwise. The responder is checked
    // to run on the window thread, whether the worker or this thread called MessageBoxA.
    SetMessageBoxResponder([&asked](const QString &text, const QString &caption, UINT type) {
        EXPECT_TRUE(IsWindowThread());
        asked.push_back(caption + ": " + text);
        return type & MB_YESNO ? IDNO : IDOK;
    });
    auto worker = std::async(std::launch::async, [] {
        return MessageBoxA(nullptr, "Delete it?", "Zilo", MB_YESNO | MB_ICONQUESTION);
    });
    while (worker.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
        QCoreApplication::processEvents();
    EXPECT_EQ(worker.get(), IDNO);
    EXPECT_EQ(MessageBoxA(nullptr, "Done", "Zilo", MB_OK), IDOK);
    // Cleared before the check, so the responder cannot answer later tests.
    SetMessageBoxResponder({});
    EXPECT_EQ(asked, (std::vector<QString>{"Zilo: Delete it?", "Zilo: Done"}));
}

TEST(MessageBoxA, ShowsTheButtonsAndAnswersTheOnePressed)
{
    // Press "No" on the real box once it is up.
    QTimer::singleShot(0, [] {
        // The zero-delay timer fires inside MessageBoxA's modal loop, so the active modal widget
        // is by then the box.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), "Save changes?");
        EXPECT_EQ(box->windowTitle(), "Zilo");
        EXPECT_EQ(box->buttons().size(), 3);
        // MB_DEFBUTTON2 of Yes/No/Cancel makes No the default.
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(MessageBoxA(nullptr, "Save changes?", "Zilo", MB_YESNOCANCEL | MB_DEFBUTTON2), IDNO);
}

// Escape or the close box, pressed on the real box. Where nothing may close
// the box, the test then presses the button the user would have wanted, which
// is never the default one, so that a box closed by Escape gives itself away.
TEST(MessageBoxA, EscapeAndTheCloseBoxAnswerCancelOrOkAndDoNothingWithoutThem)
{
    // For boxes that Escape may close, pressed is NoButton and nothing is clicked afterwards. For
    // the others, the click supplies the answer.
    const struct
    {
        const char *name;
        UINT type;
        bool closable;
        int answer;   // to Escape or the close box; else to the button pressed afterwards
        QMessageBox::StandardButton pressed;
    } cases[] = {
        {"Yes/No, Yes the default", MB_YESNO | MB_ICONQUESTION, false, IDNO, QMessageBox::No},
        {"Yes/No, No the default", MB_YESNO | MB_DEFBUTTON2, false, IDYES, QMessageBox::Yes},
        {"Abort/Retry/Ignore", MB_ABORTRETRYIGNORE | MB_ICONSTOP, false, IDIGNORE, QMessageBox::Ignore},
        {"Yes/No/Cancel", MB_YESNOCANCEL | MB_ICONQUESTION, true, IDCANCEL, QMessageBox::NoButton},
        {"OK/Cancel", MB_OKCANCEL, true, IDCANCEL, QMessageBox::NoButton},
        {"Retry/Cancel", MB_RETRYCANCEL | MB_ICONWARNING, true, IDCANCEL, QMessageBox::NoButton},
        {"OK", MB_OK | MB_ICONERROR, true, IDOK, QMessageBox::NoButton},
    };
    for (const auto &c : cases) {
        for (const bool byCloseBox : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (byCloseBox ? ", close box" : ", Escape"));
            bool closeBoxShown = false;
            bool stayedOpen = false;
            // Runs with the shown dialog. It tries Escape or close and records whether the dialog
            // stayed visible. On a box still open, it clicks the chosen button so the modal loop
            // can end.
            SetModalResponder([&](QDialog &dialog) {
                // Without CustomizeWindowHint the window manager decides, and shows one.
                const Qt::WindowFlags flags = dialog.windowFlags();
                closeBoxShown = !flags.testFlag(Qt::CustomizeWindowHint) || flags.testFlag(Qt::WindowCloseButtonHint);
                if (byCloseBox)
                    dialog.close();
                else
                    QTest::keyClick(dialog.focusWidget() ? dialog.focusWidget() : &dialog, Qt::Key_Escape);
                stayedOpen = dialog.isVisible();
                if (auto *box = qobject_cast<QMessageBox *>(&dialog); box && stayedOpen && c.pressed)
                    box->button(c.pressed)->click();
            });
            const int answer = MessageBoxA(nullptr, "Delete all memos?", "Zilo", c.type);
            SetModalResponder({});
            // Only boxes with a Cancel button, or OK alone, may be closed, and only they show a
            // close box.
            EXPECT_EQ(stayedOpen, !c.closable);
            EXPECT_EQ(closeBoxShown, c.closable);
            EXPECT_EQ(answer, c.answer);
        }
    }
}
