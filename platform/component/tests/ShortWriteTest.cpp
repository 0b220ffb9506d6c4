// A write cut short (a full disk; here a file size limit) must not replace
// the old file with the part that was written.
#include "ComponentErrors.h"
#include "FileText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace vornal;

namespace {

// Files of this process may grow to Bytes while it lives.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t Bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = Bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

TEST(ShortWrite, LeavesTheOldFileWholeAndRaises)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("Users.cfg"));
    WriteFileLines(name, {QStringLiteral("old")});
    const QStringList longer(40, QStringLiteral("a line of the new file"));
    {
        TFileSizeLimit limit(64);
        EXPECT_THROW(WriteFileLines(name, longer), EFCreateError);
    }
    EXPECT_EQ(ReadFileLines(name), QStringList{QStringLiteral("old")});
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Users.cfg")});
    WriteFileLines(name, longer);
    EXPECT_EQ(ReadFileLines(name), longer);
}

} // namespace
