// A write cut short (a full disk; here a file size limit) must not replace
// the old file with the part that was written.
#include "ComponentErrors.h"
#include "FileSizeLimit.h"
#include "FileText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vornal;

namespace {

TEST(ShortWrite, LeavesTheOldFileWholeAndRaises)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("Users.cfg"));
    WriteFileLines(name, {QStringLiteral("old")});
    const QStringList longer(40, QStringLiteral("a line of the new file"));
    {
        const test::TFileSizeLimit limit(64);
        EXPECT_THROW(WriteFileLines(name, longer), EFCreateError);
    }
    EXPECT_EQ(ReadFileLines(name), QStringList{QStringLiteral("old")});
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Users.cfg")});
    WriteFileLines(name, longer);
    EXPECT_EQ(ReadFileLines(name), longer);
}

} // namespace
