/*
 * Exercises the credits window and the tiled panel it uses. Each form test shows a TContactForm1,
 * selects entries through RadioButtonClick, label clicks or button clicks, and compares the edits,
 * photos, notice label and copy buttons with the static Parties table entry for that tag. The
 * browser test swaps in a FakeDesktop and a message-box responder that records every box, and
 * clears the responder before the recording vector goes out of scope. The panel test paints a
 * TTexturedPanel inside a plain window and samples the grabbed pixels.
 */
#include "../FakeDesktop.h"
#include "../TestSupport.h"

#include <launcher/ContactForm.h>
#include <launcher/TexturedPanel.h>
#include <platform/MessageBox.h>
#include <platform/SystemMetrics.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Picking entry 4 before hiding shows that the choice does not survive a hide: the next show
// checks button 0 again and refills both edits from Parties[0], while the title and the 373 x 395
// size are as checked here.
TEST(ContactForm, EveryShowingStartsAtTheAuthor)
{
    TContactForm1 form;
    form.show();
    EXPECT_TRUE(form.RadioButtons[0]->isChecked());
    form.RadioButtonClick(4);
    EXPECT_TRUE(form.RadioButtons[4]->isChecked());
    EXPECT_EQ(form.Edit2->text(), QStringLiteral("https://libjpeg-turbo.org"));
    form.hide();
    form.show();
    EXPECT_TRUE(form.RadioButtons[0]->isChecked());
    EXPECT_FALSE(form.RadioButtons[4]->isChecked());
    EXPECT_EQ(form.Edit1->text(), QString::fromUtf8(TContactForm1::Parties[0].mail));
    EXPECT_EQ(form.Edit2->text(), QString::fromUtf8(TContactForm1::Parties[0].web));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Credits and Contact Information"));
    EXPECT_EQ(form.size(), QSize(373, 395));
}

TEST(ContactForm, EachEntryShowsItsAddressesPhotoAndNotice)
{
    TContactForm1 form;
    form.show();
    for (int tag = 0; tag < 6; ++tag) {
        SCOPED_TRACE(tag);
        // Clicking the label selects the entry as its button does.
        QTest::mouseClick(form.EntryLabels[tag], Qt::LeftButton);
        EXPECT_TRUE(form.RadioButtons[tag]->isChecked());
        const TContactForm1::Party &party = TContactForm1::Parties[tag];
        EXPECT_EQ(form.Edit1->text(), QString::fromUtf8(party.mail));
        EXPECT_EQ(form.Edit2->text(), QString::fromUtf8(party.web));
        // Only tags 0 to 2 have a photo: the panel shows for them, and of the three Images just
        // the one whose index equals the tag is visible, so tags 3 to 5 show none.
        EXPECT_EQ(form.ImagePanel->isVisible(), tag <= 2);
        for (int photo = 0; photo < 3; ++photo)
            EXPECT_EQ(form.Images[photo]->isVisible(), photo == tag);
        // Tag 0 keeps Label1 in the system button-text colour without filling its background;
        // every other tag fills it white and writes in red.
        EXPECT_EQ(form.Label1->autoFillBackground(), tag != 0);
        const QPalette colours = form.Label1->palette();
        EXPECT_EQ(colours.color(QPalette::WindowText), tag == 0 ? SysColour(COLOR_BTNTEXT) : QColor(Qt::red));
        if (tag != 0) {
            EXPECT_EQ(colours.color(QPalette::Window), QColor(Qt::white));
        }
    }
    // The component entries name real projects, with no invented mail.
    for (int tag = 3; tag < 6; ++tag)
        EXPECT_STREQ(TContactForm1::Parties[tag].mail, "");
}

// BrowserAddress adds index.htm only after a trailing slash; a bare host or an address naming a
// page comes back as given.
TEST(ContactForm, AnAddressEndingInASlashGetsTheIndexPage)
{
    EXPECT_EQ(BrowserAddress(QStringLiteral("http://www.vantrel.example/")),
              QStringLiteral("http://www.vantrel.example/index.htm"));
    EXPECT_EQ(BrowserAddress(QStringLiteral("https://www.qt.io")), QStringLiteral("https://www.qt.io"));
    EXPECT_EQ(BrowserAddress(QStringLiteral("http://a.example/page.htm")), QStringLiteral("http://a.example/page.htm"));
}

TEST(ContactForm, TheBrowserOpensTheAddressOrTheUserIsTold)
{
    FakeDesktop desktop;
    std::vector<QString> boxes;
    // Every box is recorded as caption|text|type and answered IDOK, so no dialog waits for input.
    SetMessageBoxResponder([&](const QString &text, const QString &caption, UINT type) {
        boxes.push_back(caption + '|' + text + '|' + QString::number(type));
        return IDOK;
    });
    TContactForm1 form;
    form.show();
    // No application handles http yet, so the click reports one error box with MB_ICONERROR |
    // MB_OK and opens nothing.
    form.BrowserButtonClick();
    EXPECT_EQ(boxes, (std::vector<QString>{QStringLiteral("Error|There is no application associated with URLs|%1")
                                               .arg(MB_ICONERROR | MB_OK)}));
    // Once a handler for http and https exists, the click shows no box and the opener log receives
    // the address with index.htm appended to its trailing slash, as BrowserAddress makes it.
    desktop.addApplication("browser", "x-scheme-handler/http;x-scheme-handler/https;");
    boxes.clear();
    form.BrowserButtonClick();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(FakeDesktop::waitForFile(desktop.openerLogPath()), QByteArray("http://www.vantrel.example/index.htm\n"));
    // The responder captures the local vector by reference, so it is cleared before that vector is
    // destroyed.
    SetMessageBoxResponder({});
}

TEST(ContactForm, CopyButtonsPutTheWholeFieldOnTheClipboard)
{
    TContactForm1 form;
    form.show();
    // Entry 1 is used; SpeedButton1 copies Edit1's whole text and leaves all of it selected, and
    // SpeedButton2 copies Edit2.
    form.RadioButtonClick(1);
    form.SpeedButton1->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8(TContactForm1::Parties[1].mail));
    EXPECT_EQ(form.Edit1->selectedText(), form.Edit1->text());
    form.SpeedButton2->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8(TContactForm1::Parties[1].web));
    EXPECT_EQ(form.SpeedButton1->toolTip(), QStringLiteral("Copy"));
}

// A field with nothing in it offers no Copy, and a click there leaves the
// clipboard as it was.
TEST(ContactForm, CopyIsOffWhileItsFieldIsEmpty)
{
    TContactForm1 form;
    form.show();
    // For each tag a copy button is enabled only when its Parties field is non-empty. Seeding the
    // clipboard with kept first shows that a click on a disabled button copies nothing; for
    // entries 3 to 5, whose mail is empty, SpeedButton1 is the disabled one.
    for (int tag = 0; tag < 6; ++tag) {
        SCOPED_TRACE(tag);
        form.RadioButtonClick(tag);
        const TContactForm1::Party &party = TContactForm1::Parties[tag];
        const struct
        {
            QToolButton *button;
            const char *field;
        } copies[] = {{form.SpeedButton1, party.mail}, {form.SpeedButton2, party.web}};
        for (const auto &copy : copies) {
            EXPECT_EQ(copy.button->isEnabled(), *copy.field != '\0');
            QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
            QTest::mouseClick(copy.button, Qt::LeftButton);
            EXPECT_EQ(QGuiApplication::clipboard()->text(),
                      *copy.field ? QString::fromUtf8(copy.field) : QStringLiteral("kept"));
        }
    }
}

TEST(TexturedPanel, TilesItsBitmapFromTheTopLeftAndOtherwisePaintsNothing)
{
    QWidget window;
    // The window fills itself with (1, 2, 3), so any pixel the panel leaves unpainted shows that
    // colour.
    window.setAutoFillBackground(true);
    QPalette colours = window.palette();
    colours.setColor(QPalette::Window, QColor(1, 2, 3));
    window.setPalette(colours);
    TTexturedPanel panel(&window);
    panel.setGeometry(0, 0, 100, 50);
    window.resize(100, 50);
    EXPECT_EQ(window.grab().toImage().pixel(50, 25), qRgb(1, 2, 3));   // no bitmap: nothing painted

    // A 30 x 20 red tile with a 5 x 5 green square in its top-left corner marks each tile origin.
    QPixmap tile(30, 20);
    tile.fill(QColor(200, 0, 0));
    {
        QPainter canvas(&tile);
        canvas.fillRect(0, 0, 5, 5, QColor(0, 200, 0));
    }
    panel.SetBitmap(tile);
    const QImage shown = window.grab().toImage();
    // Tiles start at the panel's top-left, so origins fall on multiples of 30 across and 20 down:
    // (0,0), (30,0), (60,20) and (90,40) each show green two pixels in, while (40,10) is inside a
    // tile but outside its square.
    for (const QPoint corner : {QPoint(0, 0), QPoint(30, 0), QPoint(90, 40), QPoint(60, 20)})
        EXPECT_EQ(shown.pixel(corner + QPoint(2, 2)), qRgb(0, 200, 0)) << corner.x() << ',' << corner.y();
    EXPECT_EQ(shown.pixel(40, 10), qRgb(200, 0, 0));
    // (99,49) lies 9 pixels into the tile at (90,40), which the 100 x 50 panel cuts to 10 x 10.
    EXPECT_EQ(shown.pixel(99, 49), qRgb(200, 0, 0));   // the last part tile is filled too
}

} // namespace
