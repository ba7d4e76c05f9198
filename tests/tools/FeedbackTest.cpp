/*
 * Tests SendFeedback: the questions it asks in message boxes, the settings dump it writes to the
 * data folder, and the command line it hands to the desktop's mail helper. FakeMailer records that
 * command line, can be removed or given an exit status, and holds a fake desktop with registered
 * applications and an opener whose calls are logged. MessageBoxScript answers the boxes in order
 * and records each one, so tests check both the answers consumed and the texts shown. GlobalsScope
 * is made first in each case so the settings and folders start afresh.
 */
#include "../FakeMailer.h"
#include "../Source/GlobTestSupport.h"
#include "../TestSupport.h"

#include <Source/engine/EngineGlobals.h>
#include <Source/tools/Feedback.h>
#include <Source/tools/RegExport.h>
#include <lib/SafeRegIniFile.h>
#include <platform/HostPath.h>
#include <platform/StringList.h>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>
#include <QString>

#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string hostDump()
{
    // The host path of the dump file, used both to lay down an old dump and to check whether one
    // remains or was attached.
    return HostPathFromWindows(DataFolder().AppendFileName(FeedbackFileName).c_str());
}

QByteArray subjectOf(const FakeMailer &mailer)
{
    const QList<QByteArray> arguments = mailer.arguments();
    const qsizetype at = arguments.indexOf("--subject");
    // The subject is the argument right after "--subject"; an empty array when the flag is missing
    // or comes last.
    return at >= 0 && at + 1 < arguments.size() ? arguments[at + 1] : QByteArray();
}

bool attachedDump(const FakeMailer &mailer)
{
    const QList<QByteArray> arguments = mailer.arguments();
    const qsizetype at = arguments.indexOf("--attach");
    // Attached only when "--attach" is followed by exactly the dump's host path.
    return at >= 0 && at + 1 < arguments.size() && arguments[at + 1] == QByteArray::fromStdString(hostDump());
}

// The last box shown after any failure to start the mail.
const QString ManualMail = QStringLiteral("You may still be able to send an email message manually.\n\n"
                                          "The address to send the email to is support@vantrel.example");

} // namespace

// Each way through the questions, with a dump of an earlier run lying in the
// data folder: the mail goes as the user chose, and the dump stays only when
// it went with the mail.
TEST(Feedback, MailsAsTheUserAnswers)
{
    const struct
    {
        const char *name;
        // A cancel at any question ends the run with no mail; No to the bug report question sends
        // plain feedback without a dump.
        std::vector<int> answers;   // to the bug report, review and attach questions
        const char *subject;        // nullptr when no mail goes
        bool attached;
        bool reviewed;
    } cases[] = {
        {"plain feedback", {IDNO}, "Feedback for ZILO 2.0", false, false},
        {"cancelled at once", {IDCANCEL}, nullptr, false, false},
        {"a bug report, not reviewed", {IDYES, IDNO}, "Bug Report for ZILO 2.0", true, false},
        {"cancelled before the review", {IDYES, IDCANCEL}, nullptr, false, false},
        {"reviewed and attached", {IDYES, IDYES, IDYES}, "Bug Report for ZILO 2.0", true, true},
        {"reviewed and refused", {IDYES, IDYES, IDNO}, "Bug Report for ZILO 2.0", false, true},
        {"reviewed and cancelled", {IDYES, IDYES, IDCANCEL}, nullptr, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        GlobalsScope globals;
        FakeMailer mailer;
        // A mailto handler lets the mail helper find a client, and a text/plain application lets
        // the opener show the dump for review.
        mailer.desktop().addApplication("thunderbird", "x-scheme-handler/mailto;");
        mailer.desktop().addApplication("viewer", "text/plain;");
        // A dump from an earlier run lies there first, so each case shows whether the run deletes
        // it or writes it anew to attach.
        WriteHostFile(hostDump(), "a dump of an earlier run\r\n");
        MessageBoxScript boxes(c.answers);

        SendFeedback();

        // Exactly as many boxes as scripted answers, so no question is asked twice or left
        // unanswered.
        EXPECT_EQ(boxes.boxes().size(), c.answers.size()) << "one box for each question and nothing more";
        EXPECT_EQ(mailer.wasCalled(), c.subject != nullptr);
        if (c.subject) {
            EXPECT_EQ(subjectOf(mailer), c.subject);
            // The recipient address is always the last argument.
            EXPECT_EQ(mailer.arguments().last(), SupportAddress);
        }
        EXPECT_EQ(attachedDump(mailer), c.attached);
        // The dump is left on disk exactly when it was attached.
        EXPECT_EQ(HostFileExists(hostDump()), c.attached);
        // The opener log holds the dump's host path and a newline only when the user chose to
        // review it.
        EXPECT_EQ(mailer.desktop().openerLog(), c.reviewed ? QByteArray::fromStdString(hostDump() + "\n") : "")
            << "the dump is opened for review";
    }
}

TEST(Feedback, TheDumpHoldsTheWholeSettingsKey)
{
    GlobalsScope globals;
    FakeMailer mailer;
    mailer.desktop().addApplication("thunderbird", "x-scheme-handler/mailto;");
    // Two keys under different sections, to show how sections and nested keys are laid out in the
    // dump.
    SettingsStore->WriteString(QStringLiteral("Program"), QStringLiteral("Start Folder"), QStringLiteral("C:\\Pics"));
    SettingsStore->WriteInteger(QStringLiteral("Folders\\1234ABCD"), QStringLiteral("AutoSave"), 1);
    // Yes to the bug report and No to the review, so the dump is attached without being opened.
    MessageBoxScript boxes({IDYES, IDNO});

    SendFeedback();

    ASSERT_TRUE(attachedDump(mailer));
    // Sections come in sorted order, Folders before Program; each level is indented by one more
    // space, values are quoted, and every group ends with a blank CRLF line.
    EXPECT_EQ(ReadHostFile(hostDump()), QByteArray("\r\n"
                                                   " Folders\r\n"
                                                   "  Folders\\1234ABCD\r\n"
                                                   "   AutoSave = \"1\"\r\n"
                                                   "\r\n"
                                                   " Program\r\n"
                                                   "  Start Folder = \"C:\\Pics\"\r\n"
                                                   "\r\n"));
}

// A client that cannot take the attachment from the desktop's mail helper
// leaves the user to attach it: the user is told where the dump is.
TEST(Feedback, NamesTheDumpWhenTheMailClientCannotAttachIt)
{
    GlobalsScope globals;
    FakeMailer mailer;
    // No mailto application is registered here, so after the two answers a third box tells the
    // user where the dump is.
    MessageBoxScript boxes({IDYES, IDNO});

    SendFeedback();

    ASSERT_TRUE(attachedDump(mailer));
    const std::vector<MessageBoxScript::Box> shown = boxes.boxes();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_TRUE(shown[2].text.endsWith(QString::fromStdString("\n\n" + hostDump()))) << shown[2].text.toStdString();
    EXPECT_EQ(shown[2].type, UINT(MB_ICONINFORMATION | MB_OK));
}

// Every way the mail can fail: the user is told what failed and what to do,
// in words of the user's desktop, then gets the address to write to.
TEST(Feedback, AMailThatCannotBeStartedIsExplainedAndGivesTheAddress)
{
    const QString NoHelper = QStringLiteral("No mail program could be started: this computer has no way of handing "
                                            "an email to one.\n\nInstall a mail program and make it your desktop's "
                                            "default for email.");
    const QString NoClient = QStringLiteral("No mail program could be started: no mail program is set up to write "
                                            "emails.\n\nInstall a mail program or choose one as your desktop's "
                                            "default for email.");
    const struct
    {
        const char *name;
        int status;   // of the mail helper; -1 when there is none
        std::vector<int> answers;
        QString failure;
    } cases[] = {
        {"no mail helper", -1, {}, NoHelper},
        {"no mail client", 3, {IDNO}, NoClient},
        {"a client that fails", 4, {IDNO},
         QStringLiteral("Your mail program could not be started (error 4).\n\nCheck that it works, or choose another "
                        "as your desktop's default for email.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        GlobalsScope globals;
        FakeMailer mailer;
        // A status below zero removes the mail helper altogether; otherwise the helper exits with
        // that status, 3 meaning no client and any other failure reported with its number.
        if (c.status < 0)
            mailer.remove();
        else
            mailer.setStatus(c.status);
        MessageBoxScript boxes(c.answers);

        SendFeedback();

        EXPECT_EQ(mailer.wasCalled(), c.status >= 0);
        const std::vector<MessageBoxScript::Box> shown = boxes.boxes();
        // The scripted answers, then one error box naming the failure, then the manual-mail box;
        // with no helper the failure comes before any question.
        ASSERT_EQ(shown.size(), c.answers.size() + 2);
        EXPECT_EQ(shown[c.answers.size()].text, c.failure);
        EXPECT_EQ(shown[c.answers.size()].type, UINT(ErrorBoxFlags));
        EXPECT_EQ(shown.back().text, ManualMail);
        // No dump is left behind when the mail could not be started.
        EXPECT_FALSE(HostFileExists(hostDump()));
    }
}

// A dump that no program can show for review: the user is told so and where
// the file is, and the questions go on.
TEST(Feedback, ADumpThatCannotBeShownIsExplainedAndTheMailGoesOn)
{
    const struct
    {
        const char *name;
        bool viewer;       // an application for text files
        int openerStatus;  // of the desktop's opener
    } cases[] = {
        {"no program for text files", false, 0},
        {"a program that fails", true, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        GlobalsScope globals;
        FakeMailer mailer;
        mailer.desktop().addApplication("thunderbird", "x-scheme-handler/mailto;");
        if (c.viewer)
            mailer.desktop().addApplication("viewer", "text/plain;");
        // The opener exits with this status; 0 in the first case, where there is no text
        // application to open the dump.
        mailer.desktop().setOpenerStatus(c.openerStatus);
        // Yes to the bug report, Yes to the review, OK to the warning and Yes to attaching, so the
        // mail still goes with the dump.
        MessageBoxScript boxes({IDYES, IDYES, IDOK, IDYES});

        SendFeedback();

        const std::vector<MessageBoxScript::Box> shown = boxes.boxes();
        ASSERT_EQ(shown.size(), 4u);
        // The warning ends with the dump's Windows path, so the user can open it by hand.
        EXPECT_EQ(shown[2].text, QStringLiteral("The registry information could not be shown: no program for "
                                                "reading text files could be started.\n\nYou can open the file "
                                                "yourself with any text editor:\n")
                                     + DataFolder().AppendFileName(FeedbackFileName).ToAnsiString());
        EXPECT_EQ(shown[2].type, UINT(WarningBoxFlags));
        EXPECT_TRUE(shown[3].text.startsWith("The registry information will help")) << shown[3].text.toStdString();
        EXPECT_TRUE(attachedDump(mailer));
    }
}

TEST(Feedback, ADumpThatCannotBeWrittenIsReportedAndNothingIsMailed)
{
    GlobalsScope globals;
    FakeMailer mailer;
    // A file where the data folder should be: nothing can be made inside it.
    const std::string dataFolder = HostPathFromWindows(CPath::ExeFolder().AppendFileName("Data").c_str());
    // A plain file put where the data folder belongs, so the dump cannot be created in it.
    std::filesystem::remove_all(dataFolder);
    WriteHostFile(dataFolder, "not a folder");
    // Only the bug report question is answered; the dump fails before the review question would
    // come.
    MessageBoxScript boxes({IDYES});

    SendFeedback();

    EXPECT_FALSE(mailer.wasCalled());
    const std::vector<MessageBoxScript::Box> shown = boxes.boxes();
    ASSERT_EQ(shown.size(), 3u);
    // The error box names the dump file, and then the manual-mail box follows.
    EXPECT_TRUE(shown[1].text.contains(QStringLiteral("Feedback.txt"))) << shown[1].text.toStdString();
    EXPECT_EQ(shown[1].type, UINT(ErrorBoxFlags));
    EXPECT_EQ(shown[2].text, ManualMail);
}
