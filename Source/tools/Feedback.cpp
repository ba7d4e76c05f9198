/*
 * Sends the author plain feedback or a bug report by email. SendFeedback first checks that a mail
 * program exists. askAndMail then asks which kind to send: plain feedback is mailed with no
 * attachment. A bug report writes a dump of the SettingsRoot registry settings into the data
 * folder, offers it for review, and attaches it only if the user agrees. When anything fails, the
 * support address is shown so the user can write by hand; a cancel shows nothing more.
 */
#include "Feedback.h"

#include "RegExport.h"

#include <Source/engine/EngineGlobals.h>
#include <lib/ProductInfo.h>
#include <lib/WaitCursor.h>
#include <platform/Exception.h>
#include <platform/Files.h>
#include <platform/Mail.h>
#include <platform/StringList.h>

#include <optional>
#include <string>

namespace {

constexpr UINT AskBoxFlags = MB_ICONQUESTION | MB_YESNOCANCEL;
constexpr UINT InformationBoxFlags = MB_ICONINFORMATION | MB_OK;

enum class Outcome { Sent, Failed, Cancelled };

// Why no mail could be handed to a mail program, and what the user can do.
CString mailFailureText(int status)
{
    // Maps a SendMail status to a message. Any unlisted status falls to the default, which shows
    // its number.
    switch (status) {
    case MailNoProgram:
        return "No mail program could be started: this computer has no way of handing an email to one.\n\n"
               "Install a mail program and make it your desktop's default for email.";
    case MailNoClient:
        return "No mail program could be started: no mail program is set up to write emails.\n\n"
               "Install a mail program or choose one as your desktop's default for email.";
    case MailAttachmentMissing:
        return "The email could not be written: the file to attach to it is missing.";
    default:
        CString text;
        text.Format("Your mail program could not be started (error %d).\n\n"
                    "Check that it works, or choose another as your desktop's default for email.",
                    status);
        return text;
    }
}

void showManualMailAddress()
{
    CString text;
    text.Format("You may still be able to send an email message manually.\n\n"
                "The address to send the email to is %s",
                SupportAddress);
    ShowMessageBox(text, InformationBoxFlags);
}

// Deletes the dump when it is there, so that it neither goes with a mail nor
// stays behind.
void removeDump(const CPath &dump)
{
    // Returns quietly when the file is absent or deleted; only a failed delete warns.
    if (!dump.GetFileExists() || DeleteFileA(dump))
        return;
    CString text;
    text.Format("Unable to delete %s", dump.c_str());
    ShowMessageBox(text, WarningBoxFlags);
}

bool writeDump(const CPath &dump)
{
    // An export error is shown and false is returned, so askAndMail reports Failed and the address
    // is shown.
    try {
        WriteFeedbackRegistryDump(dump);
        return true;
    } catch (const Exception &error) {
        ShowMessageBox(CString(error.Message()), ErrorBoxFlags);
        return false;
    }
}

// Opens the dump for the user to read before it is sent.
void showDump(const CPath &dump)
{
    // The shell's open returns once the viewer has started, so the next
    // question comes up beside it.
    const int result = OpenDocument(dump, "");
    // These two results end quietly. Any other result gives a warning with the path, so the user
    // can open the file by hand.
    if (result == -1 || result == OpenDocumentReported)
        return;
    CString text;
    text.Format("The registry information could not be shown: no program for reading text files could be "
                "started.\n\nYou can open the file yourself with any text editor:\n%s",
                dump.c_str());
    ShowMessageBox(text, WarningBoxFlags);
}

// Whether the user lets the dump go with the mail, after reviewing it if the
// user wants to; nothing when the user cancelled.
std::optional<bool> askToAttach(const CPath &dump)
{
    switch (ShowMessageBox("Certain relevant information from your system registry will be attached to the "
                           "email.\n\nWould you like to review this information now?",
                           AskBoxFlags)) {
    // No at the first question means attach without reviewing. Yes leads to the review and a
    // second question. Cancel, or closing the box, gives nothing.
    case IDNO: return true;
    case IDYES: break;
    default: return std::nullopt;
    }
    showDump(dump);
    switch (ShowMessageBox("The registry information will help the author to solve the problem more quickly.\n\n"
                           "Is it OK to attach the registry information to the email?",
                           AskBoxFlags)) {
    case IDYES: return true;
    case IDNO: return false;
    default: return std::nullopt;
    }
}

Outcome askAndMail()
{
    const CPath dump = DataFolder().AppendFileName(FeedbackFileName);
    // A dump left from an earlier run is cleared before any question is asked.
    removeDump(dump);
    switch (ShowMessageBox("You can use this function to send the author feedback, ask questions, or report a "
                           "bug via email.\n\nWould you like to report a bug? (Choosing No will send plain "
                           "feedback)",
                           AskBoxFlags)) {
    case IDNO: return MailFeedback("Feedback", CPath()) ? Outcome::Sent : Outcome::Failed;
    case IDYES: break;
    default: return Outcome::Cancelled;
    }
    if (!writeDump(dump))
        return Outcome::Failed;
    const std::optional<bool> attach = askToAttach(dump);
    // attach != true covers both a refusal and a cancel, so the dump is deleted in both cases.
    // When attach is true, it is kept for the mail and not removed afterwards.
    if (attach != true)
        removeDump(dump);
    if (!attach)
        return Outcome::Cancelled;
    // When the user refused, the empty path makes MailFeedback send the report with no attachment.
    return MailFeedback("Bug Report", *attach ? dump : CPath()) ? Outcome::Sent : Outcome::Failed;
}

} // namespace

void WriteFeedbackRegistryDump(const CPath &path)
{
    CWaitCursor wait;
    TStringList lines;
    CRegExportForBugReport dump(&lines);
    // The export and save may throw; the exception is left to the caller, as writeDump catches
    // Exception.
    dump.Export(SettingsRoot);
    lines.SaveToFile(path.ToAnsiString(), TLinkPolicy::FollowLinks);
}

bool MailFeedback(const char *kind, const CPath &attachment)
{
    CString subject;
    // For example, "Bug Report for ZILO " followed by ProductVersion.
    subject.Format("%s for ZILO %s", kind, ProductVersion);
    MailMessage message{subject.c_str(), SupportAddress, {}};
    // A path that is empty, or whose file is missing, sends the mail without an attachment rather
    // than failing.
    if (!attachment.IsEmpty() && attachment.GetFileExists())
        message.attachment = attachment.c_str();
    std::string manualAttachment;
    // Any nonzero status counts as failure and is explained through mailFailureText.
    if (const int status = SendMail(message, &manualAttachment); status != 0) {
        ShowMessageBox(mailFailureText(status), ErrorBoxFlags);
        return false;
    }
    // When SendMail fills manualAttachment, the mail went out, but the user is asked to attach
    // that file by hand.
    if (!manualAttachment.empty()) {
        CString text;
        text.Format("Your mail program may not attach files by itself. If the email has no attachment, please "
                    "attach this file to it:\n\n%s",
                    manualAttachment.c_str());
        ShowMessageBox(text, InformationBoxFlags);
    }
    return true;
}

void SendFeedback()
{
    // With no mail program, nothing is asked: the error and the address are shown straight away.
    if (!MailProgramAvailable()) {
        ShowMessageBox(mailFailureText(MailNoProgram), ErrorBoxFlags);
        showManualMailAddress();
        return;
    }
    // Only Failed shows the address. Sent and Cancelled end here without a further message.
    if (askAndMail() == Outcome::Failed)
        showManualMailAddress();
}
