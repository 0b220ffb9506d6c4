/*
 * Tests the web utilities: FindFiles, which searches folders by mask; ServerRelativePaths, which
 * shortens file paths in messages; Unscramble and UnscrambleChar, which undo the link-login
 * Scramble with an alphabet and a key; and ReadLinkLoginSettings, which reads those two from the
 * environment or an ini file. The file tests build real files and folders in temporary directories
 * and compare the lists FindFiles fills. The settings test points VORNAL_COMMON_APPDATA at a
 * temporary folder, so any ini file comes only from the test itself.
 */
#include "WebUtils.h"

#include "Exception.h"
#include "LinkLoginProducer.h"
#include "ScopedEnv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vornal;
using namespace vornal::web;
using vornal::web::test::Scramble;
using vornal::test::ScopedEnv;

namespace {

// Creates an empty file. A failed ASSERT here returns only from this helper, not from the calling
// test.
void touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

} // namespace

TEST(FindFiles, MatchesTheMaskIgnoringCaseSortedByNameAndListsOnlyFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    // notes.txt and delta.vdash.bak must not match *.vdash, so the mask has to cover the whole
    // name. folder.vdash is a directory, so it is never listed even though its name matches.
    for (const char* name : {"beta.vdash", "Alpha.VDASH", "gamma.Vdash", "notes.txt", "delta.vdash.bak", ".hidden.vdash"})
        touch(root + u'/' + QString::fromLatin1(name));
    ASSERT_TRUE(QDir(root).mkdir(QStringLiteral("folder.vdash")));
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("sub/deeper")));
    touch(root + QStringLiteral("/sub/Cee.vdash"));
    touch(root + QStringLiteral("/sub/deeper/aa.vdash"));
    touch(root + QStringLiteral("/folder.vdash/inside.vdash"));

    struct Case {
        const char* what;
        QString mask;
        bool recursive;
        bool fullPath;
        QStringList expected;
    };
    const QString r = root + u'/';
    // A recursive search lists a folder's own files first and then enters its subfolders in name
    // order. So folder.vdash/inside.vdash comes before sub/Cee.vdash, which comes before
    // sub/deeper/aa.vdash.
    const Case cases[] = {
        {"names only", QStringLiteral("*.vdash"), false, false,
         {".hidden.vdash", "Alpha.VDASH", "beta.vdash", "gamma.Vdash"}},
        {"full paths", QStringLiteral("*.VDASH"), false, true,
         {r + ".hidden.vdash", r + "Alpha.VDASH", r + "beta.vdash", r + "gamma.Vdash"}},
        {"single-character wildcard", QStringLiteral("?eta.*"), false, false, {"beta.vdash"}},
        {"no match", QStringLiteral("*.xyz"), false, false, {}},
        {"recursive, each folder sorted", QStringLiteral("*.vdash"), true, false,
         {".hidden.vdash", "Alpha.VDASH", "beta.vdash", "gamma.Vdash", "inside.vdash", "Cee.vdash", "aa.vdash"}},
    };
    for (const Case& c : cases) {
        // FindFiles appends to the list it is given and returns only the number of names it added.
        QStringList list{QStringLiteral("kept")};
        const int count = FindFiles(c.mask, root, c.recursive, c.fullPath, list);
        EXPECT_EQ(count, c.expected.size()) << c.what;
        EXPECT_EQ(list, QStringList{QStringLiteral("kept")} + c.expected) << c.what;
    }
}

TEST(FindFiles, TakesAFolderWithBackslashOrWithoutSeparatorAndAMissingFolderGivesNothing)
{
    QTemporaryDir dir;
    touch(dir.path() + QStringLiteral("/one.vdash"));
    QStringList plain, backslashed, missing;
    EXPECT_EQ(FindFiles(QStringLiteral("*.vdash"), dir.path(), false, true, plain), 1);
    EXPECT_EQ(plain, QStringList{dir.path() + QStringLiteral("/one.vdash")});
    // A trailing backslash gives the same paths as no separator at all.
    EXPECT_EQ(FindFiles(QStringLiteral("*.vdash"), dir.path() + u'\\', false, true, backslashed), 1);
    EXPECT_EQ(backslashed, plain);
    // A missing folder returns 0 and leaves the list empty, even with recursion on.
    EXPECT_EQ(FindFiles(QStringLiteral("*.vdash"), dir.path() + QStringLiteral("/nothere"), true, true, missing), 0);
    EXPECT_TRUE(missing.isEmpty());
}

TEST(FindFiles, RecursionDoesNotFollowLinksToFolders)
{
    QTemporaryDir dir;
    touch(dir.path() + QStringLiteral("/a.vdash"));
    // The link points at the folder itself, so following it would find a.vdash again, or never
    // end. A count of 1 shows it is not followed.
    ASSERT_TRUE(QFile::link(dir.path(), dir.path() + QStringLiteral("/loop")));
    QStringList list;
    EXPECT_EQ(FindFiles(QStringLiteral("*.vdash"), dir.path(), true, false, list), 1);
}

TEST(ServerRelativePaths, NamesFilesFromTheServerFolderAndOthersByNameAlone)
{
    // Paths under this folder become relative to it, and any other absolute path is cut to its
    // last part.
    const QString folder = QStringLiteral("/srv/dash/");
    const struct {
        const char* message;
        const char* shown;
    } cases[] = {
        {R"(Cannot open file "/srv/dash/light.vdash")", R"(Cannot open file "light.vdash")"},
        {R"(Cannot open file "/srv/dash/sub/../cubes/a.cube")", R"(Cannot open file "cubes/a.cube")"},
        {R"(Cannot read "/var/cubes/sales.cube" for "/srv/dash/x.vdash")", R"(Cannot read "sales.cube" for "x.vdash")"},
        {R"(Cannot open file "/srv/dashboards/b.vdash")", R"(Cannot open file "b.vdash")"},
        {R"(Wrong value "12" in "relative/x")", R"(Wrong value "12" in "relative/x")"},
        {"Cannot read /srv/dash/data/a.csv", "Cannot read data/a.csv"},
        {"The file /home/x/outside/missing.xlsx does not exist.", "The file missing.xlsx does not exist."},
        {"Database file /home/x/outside/nodir/x.db not found.", "Database file x.db not found."},
        {"/home/x/desk-bad/pdx866.db is an encrypted Paradox table", "pdx866.db is an encrypted Paradox table"},
        {"Cannot open (/home/x/My Files/a b.cube), try again", "Cannot open (a b.cube), try again"},
        {"Folder /home/x/data/ is empty; see /srv/dash/My Sub/c.txt", "Folder data/ is empty; see My Sub/c.txt"},
        {"path='/var/lib/x.db',", "path='x.db',"},
        // No path: a URL, a division, dates, a lone slash.
        {"See http://example.com/a/b or 10/2/2024 or a/b, x / y", "See http://example.com/a/b or 10/2/2024 or a/b, x / y"},
        {"Unclosed </b> in the text", "Unclosed </b> in the text"},
    };
    // Shows that ".." is resolved, that /srv/dashboards is not taken for /srv/dash, and that
    // quoted and parenthesised paths may hold spaces. A folder's trailing slash is kept, as in
    // "data/".
    for (const auto& c : cases)
        EXPECT_EQ(ServerRelativePaths(QString::fromUtf8(c.message), folder).toStdString(), c.shown) << c.message;
}

TEST(Unscramble, UndoesTheProducersScrambleWithTheDefaultPair)
{
    // Uses the default alphabet and key, whose contents the test does not depend on.
    const LinkLoginSettings pair{QString::fromLatin1(kDefaultLinkLoginAlphabet), QString::fromLatin1(kDefaultLinkLoginKey)};
    const QString& alphabet = pair.alphabet;
    const QString& key = pair.key;
    // The cases include a text longer than 12 characters, characters outside ASCII, and the empty
    // string.
    for (const QString& text : {QStringLiteral("2024:06:11:09:45"), QStringLiteral("S3cret~pass_word.with-more-than-12"),
                                QStringLiteral("ünïcode & spaces"), QString()}) {
        const QString scrambled = Scramble(text, pair);
        EXPECT_EQ(scrambled.size(), text.size());
        // Scrambling keeps the length, and Unscramble with the same key and alphabet gives the
        // text back.
        EXPECT_EQ(Unscramble(scrambled, key, alphabet), text);
    }
    EXPECT_NE(Scramble(QStringLiteral("password"), pair), QStringLiteral("password"));
}

TEST(Unscramble, MovesBackByTheKeyPositionWrappingAndKeepsOtherCharacters)
{
    const QString alphabet = QStringLiteral("abcdef");
    struct Case {
        char16_t c, key, expected;
    };
    const Case cases[] = {
        {u'd', u'b', u'b'}, // 4 - 2 = 2
        {u'a', u'a', u'f'}, // 1 - 1 = 0, wraps to 6
        {u'b', u'f', u'b'}, // 2 - 6 = -4, wraps to 2
        {u'f', u'a', u'e'}, // 6 - 1 = 5
        {u'z', u'c', u'z'}, // not in the alphabet
        {u'c', u'z', u'c'}, // key character not in the alphabet
    };
    // Positions in the alphabet count from 1, and a result of 0 or less wraps by adding the
    // alphabet's size.
    for (const Case& c : cases)
        EXPECT_EQ(UnscrambleChar(c.c, c.key, alphabet), QChar(c.expected)) << char(c.c) << char(c.key);

    // Characters outside the alphabet use up a key position.
    EXPECT_EQ(Unscramble(QStringLiteral("b-b"), QStringLiteral("ab"), alphabet), QStringLiteral("a-a"));
    // The 13th character is unscrambled with the key's first character.
    const QString key = QStringLiteral("abcdefabcdef");
    // Each 'f' is 6, so key letters a, b and c give 5, 4 and 3, which are "edc". The 12-letter key
    // then starts over.
    const QString out = Unscramble(QStringLiteral("fffffffffffffff"), key, alphabet);
    EXPECT_EQ(out.size(), 15);
    EXPECT_EQ(out.mid(12), out.left(3));
    EXPECT_EQ(out.left(3), QStringLiteral("edc"));
    EXPECT_EQ(Unscramble(QString(), key, alphabet), QString());
    // An empty key leaves the text as it is.
    EXPECT_EQ(Unscramble(QStringLiteral("abc"), QString(), alphabet), QStringLiteral("abc"));
}

TEST(LinkLoginSettings, DefaultsEnvironmentOverrideAndRefusedValues)
{
    QTemporaryDir appData;
    // The temporary folder holds no ini file yet, so the first read must fall back to the
    // defaults.
    ScopedEnv folder("VORNAL_COMMON_APPDATA", appData.path().toUtf8());
    {
        const LinkLoginSettings s = ReadLinkLoginSettings();
        EXPECT_EQ(s.alphabet, QString::fromLatin1(kDefaultLinkLoginAlphabet));
        EXPECT_EQ(s.key, QString::fromLatin1(kDefaultLinkLoginKey));
    }
    {
        // Environment variables replace both defaults when they are valid.
        ScopedEnv alphabet("VORNAL_LINK_LOGIN_ALPHABET", "zyxwvutsrqponmlkjihgfedcba0123");
        ScopedEnv key("VORNAL_LINK_LOGIN_KEY", "abcabcabcabc");
        const LinkLoginSettings s = ReadLinkLoginSettings();
        EXPECT_EQ(s.alphabet, QStringLiteral("zyxwvutsrqponmlkjihgfedcba0123"));
        EXPECT_EQ(s.key, QStringLiteral("abcabcabcabc"));
    }
    // Keys of 5 and 13 characters are refused, as is a 12-letter upper-case key. The accepted keys
    // all have 12 letters.
    for (const char* bad : {"short", "ABCDEFGHIJKL", "abcdefghijklm"}) {
        ScopedEnv key("VORNAL_LINK_LOGIN_KEY", bad);
        EXPECT_THROW(ReadLinkLoginSettings(), Exception) << bad;
    }
    {
        // The ini file is looked for under VornalDashboard/VornalDashboard.ini in the common
        // application data folder, in its [Settings] section.
        QFile ini(appData.path() + QStringLiteral("/VornalDashboard/VornalDashboard.ini"));
        ASSERT_TRUE(QDir(appData.path()).mkpath(QStringLiteral("VornalDashboard")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Settings]\r\nLinkLoginAlphabet=0123456789abcdefghijklmnopqrstuvwxyz\r\nLinkLoginKey=qwertyuiopas\r\n");
        ini.close();
        const LinkLoginSettings s = ReadLinkLoginSettings();
        EXPECT_EQ(s.alphabet, QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyz"));
        EXPECT_EQ(s.key, QStringLiteral("qwertyuiopas"));
        // The file is removed so that the later blocks read the defaults again and fail only for
        // their own alphabet.
        ini.remove();
    }
    {
        // An alphabet with a repeated letter is refused.
        ScopedEnv alphabet("VORNAL_LINK_LOGIN_ALPHABET", "abca");
        EXPECT_THROW(ReadLinkLoginSettings(), Exception);
    }
    {
        // The key's letters must be in the alphabet, else nothing is scrambled.
        ScopedEnv alphabet("VORNAL_LINK_LOGIN_ALPHABET", "0123456789");
        EXPECT_THROW(ReadLinkLoginSettings(), Exception);
    }
}
