// The export dialog offscreen: the delimiter field follows "Delimited", the
// save dialog's filters, a cancelled save and a failed write keep the dialog
// open, and a finished export closes it and opens the file when asked.
#include "DBGridEh.h"
#include "ExportFixture.h"
#include "FExport.h"
#include "ScriptedDesktop.h"
#include "dsMsgBox.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace vornal {
namespace {

using namespace exporttest;

// File choosers that also keep what the dialog asked with.
class TRecordingFileDialogs : public test::TScriptedFileDialogs {
public:
    // Each save request's filter and suffix are kept before the scripted answer is returned, so a
    // test can check what each format asked for.
    QString GetSaveFileName(QWidget* Parent, const QString& Filter, const QString& DefaultSuffix,
                            const QString& Directory = {}) override
    {
        Filters << Filter;
        Suffixes << DefaultSuffix;
        return TScriptedFileDialogs::GetSaveFileName(Parent, Filter, DefaultSuffix, Directory);
    }
    QStringList Filters;
    QStringList Suffixes;
};

// Members build in declaration order, so the data set and the file chooser exist before the grid
// and the form use them; the form is shown so that visibility checks mean something.
struct ExportDialog {
    Fixture fixture;
    TDBGridEh grid;
    TRecordingFileDialogs dialogs;
    TExportForm form{nullptr, &dialogs};
    QTemporaryDir dir;

    ExportDialog()
    {
        grid.SetDataSet(fixture.data.get());
        form.Grid = &grid;
        form.show();
    }
    QString readFile(const QString& name)
    {
        QFile file(dir.filePath(name));
        // Latin-1 keeps one character per byte, so the three byte-order-mark bytes compare as
        // three characters.
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QStringLiteral("<missing>");
    }
};

TEST(ExportForm, DelimiterFieldFollowsDelimited)
{
    ExportDialog d;
    EXPECT_EQ(d.form.windowTitle(), "Export");
    EXPECT_EQ(d.form.size(), QSize(275, 263));
    EXPECT_TRUE(d.form.rbCSV->isChecked());
    EXPECT_EQ(d.form.eDelimiter->text(), ";");
    EXPECT_EQ(d.form.eDelimiter->maxLength(), 1);
    EXPECT_TRUE(d.form.eDelimiter->isEnabled());
    // Every other format disables the delimiter field, and clicking CSV again enables it before
    // the next case.
    for (QRadioButton* other : {d.form.rbTEXT, d.form.rbXLS, d.form.rbRTF, d.form.rbHTML, d.form.rbXML}) {
        other->click();
        EXPECT_FALSE(d.form.eDelimiter->isEnabled()) << other->text().toStdString();
        d.form.rbCSV->click();
        EXPECT_TRUE(d.form.eDelimiter->isEnabled());
    }
}

TEST(ExportForm, CancelledSaveKeepsTheDialogAndEachFormatAsksWithItsFilter)
{
    ExportDialog d;
    struct Case {
        QRadioButton* button;
        const char* filter;
        const char* suffix;
    };
    const Case cases[] = {
        {d.form.rbCSV, "CSV files (*.csv)", "csv"},   {d.form.rbTEXT, "TXT files (*.txt)", "txt"},
        {d.form.rbXLS, "XLS files (*.xls)", "xls"},     {d.form.rbRTF, "RTF files (*.rtf)", "rtf"},
        {d.form.rbHTML, "HTML files (*.htm)", "htm"},   {d.form.rbXML, "XML files (*.xml)", "xml"},
    };
    for (const Case& c : cases) {
        c.button->click();
        d.form.btnOk->click(); // the save dialog is cancelled
        EXPECT_TRUE(d.form.isVisible());
        EXPECT_EQ(d.form.result(), QDialog::Rejected);
        // last() checks only the request made by this case's own click.
        EXPECT_EQ(d.dialogs.Filters.last(), c.filter);
        EXPECT_EQ(d.dialogs.Suffixes.last(), c.suffix);
    }
    EXPECT_TRUE(d.dir.isValid());
    // After six cancelled saves, no file was written to the temporary folder.
    EXPECT_TRUE(QDir(d.dir.path()).entryList(QDir::Files).isEmpty());
}

TEST(ExportForm, ExportClosesTheDialogWithTheChosenSeparatorAndOpensTheFile)
{
    struct Case {
        const char* delimiter;
        bool open;
        const char* firstLine;
    };
    // The title is quoted because it holds the separator and quotes, each quote doubled; an empty
    // delimiter still gives ";" between fields.
    for (const Case c : {Case{"|", true, "\"Note; \"\"the\"\" <b>title</b>\"|Amount|Count|Day|Memo"},
                         Case{"", false, "\"Note; \"\"the\"\" <b>title</b>\";Amount;Count;Day;Memo"}}) {
        ExportDialog d;
        test::TRecordingOpener opener;
        const QString path = d.dir.filePath(QStringLiteral("out.csv"));
        // The queued path answers the save dialog, so the export goes ahead.
        d.dialogs.SaveAnswers.enqueue(path);
        d.form.eDelimiter->setText(QString::fromLatin1(c.delimiter));
        d.form.cbOpen->setChecked(c.open);
        d.form.btnOk->click();
        EXPECT_EQ(d.form.result(), QDialog::Accepted);
        EXPECT_FALSE(d.form.isVisible());
        // UTF-8 after its byte order mark.
        const QString text = d.readFile(QStringLiteral("out.csv"));
        EXPECT_TRUE(text.startsWith(QLatin1String("\xEF\xBB\xBF")));
        // mid(3) skips the byte order mark; the text up to the first CRLF is the title line.
        EXPECT_EQ(text.mid(3).section(QStringLiteral("\r\n"), 0, 0), c.firstLine);
        // The file is opened only when the open box is checked.
        EXPECT_EQ(opener.Opened, c.open ? QList<QUrl>{QUrl::fromLocalFile(path)} : QList<QUrl>{});
    }
}

// Makes a folder unwritable, for root too; false when this system cannot.
bool makeReadOnly(const QString& folder, bool readOnly)
{
    // Without root, a folder with read and execute but no write permission refuses new files; root
    // ignores those bits, so it uses chattr's immutable flag, and a failing chattr returns false
    // so the test skips.
    if (geteuid() != 0)
        return QFile::setPermissions(folder, readOnly ? QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                                      : QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                            QFileDevice::ExeOwner);
    return QProcess::execute(QStringLiteral("chattr"), {readOnly ? QStringLiteral("+i") : QStringLiteral("-i"), folder}) == 0;
}

TEST(ExportForm, ReadOnlyTargetShowsTheErrorAndKeepsTheOldFile)
{
    ExportDialog d;
    const QString folder = d.dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/old.csv");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old content");
    }
    if (!makeReadOnly(folder, true))
        GTEST_SKIP() << "this system cannot make a folder read-only";
    // The destructor makes the folder writable again even when an assertion ends the test early,
    // so the temporary folder can be removed.
    struct Unlock {
        QString folder;
        ~Unlock() { makeReadOnly(folder, false); }
    } unlock{folder};

    // Clearing the recorded message boxes lets the count below see only this click.
    HeadlessMessageBoxes().clear();
    d.dialogs.SaveAnswers.enqueue(path);
    d.form.btnOk->click();
    EXPECT_TRUE(d.form.isVisible());
    EXPECT_EQ(d.form.result(), QDialog::Rejected);
    const auto calls = HeadlessMessageBoxes().calls();
    ASSERT_EQ(calls.size(), 1);
    // startsWith lets the message carry more text after the path.
    EXPECT_TRUE(calls[0].message.startsWith(QStringLiteral("Cannot write file \"%1\".").arg(path)))
        << calls[0].message.toStdString();
    // The failed write leaves the old file's content as it was.
    EXPECT_EQ(d.readFile(QStringLiteral("locked/old.csv")), "old content");
}

} // namespace
} // namespace vornal
