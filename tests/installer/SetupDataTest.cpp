/*
 * Checks that Setup and Deviva treat a data file or install log longer than MaxSetupFileBytes as a
 * file they cannot open, and accept one exactly at the limit. Each test pads real content to the
 * limit and to one byte past it, then answers the wizard through onWizard. m_windowShown tells
 * whether the dialog opened before the size check stopped the run.
 */
#include "InstallerFixture.h"

#include <installer/InstallForm.h>
#include <installer/SetupData.h>
#include <installer/UninstallForm.h>

#include <platform/Exception.h>

#include <QPushButton>

namespace {

// text followed by a line of padding that makes it exactly bytes long.
QByteArray paddedTo(const QByteArray &text, int64_t bytes)
{
    const QByteArray head = text + "Padding=";
    // The key "Padding=" and the closing "\r\n" count toward the length, so the run of x's is
    // bytes minus the head minus 2: a 100-byte head padded to 110 gets 8 x's.
    return head + QByteArray(qsizetype(bytes - head.size() - 2), 'x') + "\r\n";
}

// The message the program's exception box shows for what run raised;
// empty when it raised nothing.
QString raisedMessage(const std::function<void()> &run)
{
    // Only Exception is caught, so any other throw still fails the test.
    try {
        run();
    } catch (const Exception &error) {
        return error.Message();
    }
    return QString();
}

class SetupFiles : public InstallerFixture
{
protected:
    bool m_windowShown = false;
};

TEST_F(SetupFiles, DataFileOverTheLimitIsRefusedAsUnreadable)
{
    for (const int64_t bytes : {MaxSetupFileBytes, MaxSetupFileBytes + 1}) {
        SCOPED_TRACE(bytes);
        WriteHostFile(m_kit + "/Setup.dat", paddedTo(SetupData().toUtf8(), bytes));
        // The flag is reset on each pass so that the over-limit run cannot pass on the flag the
        // at-limit run set.
        m_windowShown = false;
        onWizard([this](QDialog &dialog) {
            m_windowShown = true;
            dialog.reject();
        });
        const QString message = raisedMessage([this] { RunSetup(kit()); });
        if (bytes <= MaxSetupFileBytes) {
            EXPECT_EQ(message, QString());
            EXPECT_TRUE(m_windowShown);
            continue;
        }
        EXPECT_EQ(message, QStringLiteral("Cannot open file %1\\Setup.dat").arg(kit()));
        EXPECT_FALSE(m_windowShown);
    }
}

TEST_F(SetupFiles, LogOverTheLimitIsRefusedAsUnreadable)
{
    onWizard([](QDialog &dialog) {
        for (int page = 0; page < 4; ++page)
            static_cast<TInstallForm1 &>(dialog).NextButton->click();
    });
    RunSetup(kit());
    const QByteArray log = ReadHostFile(m_dest + "/Install.log");
    ASSERT_TRUE(log.startsWith("Installation log for"));
    for (const int64_t bytes : {MaxSetupFileBytes, MaxSetupFileBytes + 1}) {
        SCOPED_TRACE(bytes);
        WriteHostFile(m_dest + "/Install.log", paddedTo(log, bytes));
        m_windowShown = false;
        onWizard([this](QDialog &dialog) {
            m_windowShown = true;
            // Answering No lets the at-limit run leave the installation in place for the
            // over-limit pass and for the final check.
            static_cast<TUninstallForm1 &>(dialog).NoButton->click();
        });
        const QString message = raisedMessage([this] { RunDeviva(destPath("deviva")); });
        if (bytes <= MaxSetupFileBytes) {
            EXPECT_EQ(message, QString());
            EXPECT_TRUE(m_windowShown);
            continue;
        }
        EXPECT_EQ(message, QStringLiteral("Cannot open file %1").arg(destPath("Install.log")));
        EXPECT_FALSE(m_windowShown);
    }
    EXPECT_TRUE(HostFileExists(m_dest + "/Zilo")) << "nothing was removed";
}

} // namespace
