/*
 * Exercises the recent-files list kept by TdsRecentFiles in three areas: how adding reorders and
 * caps it, how it saves to and loads from an INI section, and how it fills a menu. The fixture
 * gives each test a fresh list and a temporary folder. File writes a one-byte file there, so
 * loading treats that path as present. The INI tests save with one object and load into another,
 * so only what reached the file survives. The menu tests read captions back through Captions.
 */
#include "DesignerTestSupport.h"
#include "IniFile.h"
#include "dsRecentFiles.h"

#include <QAction>
#include <QMenu>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vornal {
namespace {

class RecentFilesTest : public ::testing::Test {
protected:
    // An existing file in the temporary folder.
    QString File(const QString& name)
    {
        // Writing one byte makes the path exist on disk, which is what loading checks before
        // keeping an entry.
        const QString path = dir.filePath(name);
        test::WriteBytes(path, "x");
        return path;
    }
    QStringList Captions(const QMenu& menu) const
    {
        QStringList captions;
        // Separators become "-" so an expected list can show where FillMenu put its divider.
        for (const QAction* action : menu.actions())
            captions.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        return captions;
    }

    // The folder and every file the tests write in it go away when the fixture is destroyed.
    QTemporaryDir dir;
    TdsRecentFiles recent;
};

TEST_F(RecentFilesTest, AddingPutsTheNameOnTopOnceAndKeepsTheNewestFour)
{
    // Five adds under the default limit push the first one, "a", out: the list holds the newest
    // four, newest first.
    for (const char* name : {"a", "b", "c", "d", "e"})
        recent.AddFile(name);
    EXPECT_EQ(recent.Files(), QStringList({"e", "d", "c", "b"}));

    // Re-adding a listed name moves it to the top instead of adding a second copy, so the count
    // stays four.
    recent.AddFile("c");
    EXPECT_EQ(recent.Files(), QStringList({"c", "e", "d", "b"}));

    // Names that differ by case are different files here.
    recent.AddFile("C");
    EXPECT_EQ(recent.Files(), QStringList({"C", "c", "e", "d"}));

    // Lowering the limit trims the oldest entries at once, without waiting for the next add.
    recent.SetMaxItems(2);
    EXPECT_EQ(recent.Files(), QStringList({"C", "c"}));
}

TEST_F(RecentFilesTest, IniRoundTripKeepsOrderAndDropsMissingFiles)
{
    const QString ini = dir.filePath("sub/VornalDashboard.ini");
    const QString a = File("a.vdash"), b = File("b.vdash"), c = File("c.vdash"), d = File("d.vdash");
    for (const QString& name : {a, b, c, d})
        recent.AddFile(name);
    // The "sub" folder does not exist yet, so saving has to create it before writing.
    ASSERT_TRUE(recent.SaveToIni(ini)); // creates the folder
    IniFile written(ini);
    // Keys are numbered in list order from File0, so File0 holds d, the file added last.
    EXPECT_EQ(written.keys("RecentFiles"), QStringList({"File0", "File1", "File2", "File3"}));
    EXPECT_EQ(written.readString("RecentFiles", "File0"), d);

    TdsRecentFiles loaded;
    loaded.LoadFromIni(ini);
    EXPECT_EQ(loaded.Files(), QStringList({d, c, b, a}));

    // Fewer entries rewrite the whole section; a file that went is dropped.
    QFile::remove(c);
    // Loading drops c because its file was removed, and keeps d, b and a in their saved order.
    TdsRecentFiles shorter;
    shorter.LoadFromIni(ini);
    EXPECT_EQ(shorter.Files(), QStringList({d, b, a}));
    shorter.SetMaxItems(1);
    // Saving one entry over a section of four must remove File1 to File3, or a later load would
    // bring them back.
    ASSERT_TRUE(shorter.SaveToIni(ini));
    EXPECT_EQ(IniFile(ini).keys("RecentFiles"), QStringList({"File0"}));
}

TEST_F(RecentFilesTest, LoadingSkipsAMissingFirstEntry)
{
    const QString ini = dir.filePath("recent.ini");
    const QString kept = File("kept.vdash");
    // A hand-written section whose first entry is missing checks that loading goes past it instead
    // of stopping.
    test::WriteBytes(ini, QStringLiteral("[RecentFiles]\r\nFile0=%1\r\nFile1=%2\r\n")
                              .arg(dir.filePath("gone.vdash"), kept)
                              .toUtf8());
    recent.LoadFromIni(ini);
    EXPECT_EQ(recent.Files(), QStringList({kept}));
}

TEST_F(RecentFilesTest, MenuEntriesAreNumberedEscapedAndReplacedOnRefill)
{
    QMenu menu;
    // The menu already has an entry, so FillMenu appends a separator and then the recent files
    // after it.
    menu.addAction("Exit");
    recent.AddFile("/data/R&D.vdash");
    recent.AddFile("/data/b.vdash");
    recent.FillMenu(&menu);
    // Captions are numbered newest first, and the "&" in the path is doubled so Qt shows it
    // instead of taking it as a mnemonic.
    EXPECT_EQ(Captions(menu), QStringList({"Exit", "-", "&1 /data/b.vdash", "&2 /data/R&&D.vdash"}));

    recent.AddFile("/data/R&D.vdash");
    // Refilling replaces the earlier recent entries rather than appending a second batch, so the
    // menu still has four actions.
    recent.FillMenu(&menu);
    EXPECT_EQ(Captions(menu), QStringList({"Exit", "-", "&1 /data/R&&D.vdash", "&2 /data/b.vdash"}));

    QString clicked;
    // The handler gets the clicked action, and FileOfMenuItem gives back the plain path, not the
    // numbered and escaped caption.
    recent.OnMenuClick = [&](QAction* item) { clicked = TdsRecentFiles::FileOfMenuItem(item); };
    // Index 2 is the first recent entry, after "Exit" and the separator.
    menu.actions().at(2)->trigger();
    EXPECT_EQ(clicked, "/data/R&D.vdash");
}

TEST_F(RecentFilesTest, HotKeysRunFromOneToNineThenFromJ)
{
    // The index is zero-based: 0 gives "&1", 8 gives "&9", and 9 and 10 continue with the letters
    // J and K.
    EXPECT_EQ(TdsRecentFiles::MenuCaption(0, "x"), "&1 x");
    EXPECT_EQ(TdsRecentFiles::MenuCaption(8, "x"), "&9 x");
    EXPECT_EQ(TdsRecentFiles::MenuCaption(9, "x"), "&J x");
    EXPECT_EQ(TdsRecentFiles::MenuCaption(10, "x"), "&K x");
}

TEST_F(RecentFilesTest, AnEmptyMenuGetsNoSeparator)
{
    QMenu menu;
    recent.AddFile("/data/a.vdash");
    recent.FillMenu(&menu);
    EXPECT_EQ(Captions(menu), QStringList({"&1 /data/a.vdash"}));
}

} // namespace
} // namespace vornal
