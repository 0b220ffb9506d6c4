// Loading a cube: the OLAP tool first, then the saved view through a
// temporary file or the cube file itself, in the fixed order of calls; the
// tool's failures as messages.
#include "CubeFile.h"
#include "CubeLoading.h"
#include "CubeTempFiles.h"
#include "Exception.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vornal::olap {
namespace {

// Sets an environment variable for one scope.
class ScopedTool {
public:
    // qgetenv gives a null array when the variable is unset, so the destructor can tell unset from
    // empty and restore whichever it was.
    explicit ScopedTool(const QString& program) : old_(qgetenv("VORNAL_OLAP_TOOL"))
    {
        qputenv("VORNAL_OLAP_TOOL", program.toUtf8());
    }
    ~ScopedTool()
    {
        if (old_.isNull())
            qunsetenv("VORNAL_OLAP_TOOL");
        else
            qputenv("VORNAL_OLAP_TOOL", old_);
    }

private:
    QByteArray old_;
};

void appendLine(const QString& fileName, const QString& line)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write((line + '\n').toUtf8());
}

QStringList readLines(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // SkipEmptyParts drops the empty part after the final newline, and a missing file gives an
    // empty list.
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

// A control that writes every call into a log file (which the stand-in tool
// writes into too) and then does it.
class RecordingControl : public OlapControl {
public:
    explicit RecordingControl(QString log) : log_(std::move(log)) {}

    void SetActive(bool active) override
    {
        appendLine(log_, active ? "Active := True" : "Active := False");
        OlapControl::SetActive(active);
    }
    void Close() override
    {
        appendLine(log_, "close");
        OlapControl::Close();
    }
    std::shared_ptr<CubeSource> OpenCubeFile(const QString& fileName, int options) override
    {
        appendLine(log_, QString("open cube file %1, %2").arg(fileName).arg(options));
        return OlapControl::OpenCubeFile(fileName, options);
    }
    std::shared_ptr<CubeSource> LoadView(const QString& fileName) override
    {
        // The view file's name and its lines are captured before the base call, so the test can
        // compare the content and later check that the file was removed.
        viewFile = fileName;
        viewLines = readLines(fileName);
        appendLine(log_, "load view");
        return OlapControl::LoadView(fileName);
    }
    void Bind(const std::shared_ptr<CubeSource>& source, const QString& first, const QString& second) override
    {
        appendLine(log_, QString("bind %1, %2").arg(first, second));
        OlapControl::Bind(source, first, second);
    }
    void SetCubeFile(const QString& fileName) override
    {
        appendLine(log_, "set cube file " + fileName);
        OlapControl::SetCubeFile(fileName);
    }

    QString viewFile;
    QStringList viewLines;

private:
    QString log_;
};

class CubeLoading : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        OlapCube cube;
        cube.name = "Sales";
        cube.factCount = 2;
        cube.dimensions.push_back({"Region", {"North", "South"}, {0, 1}});
        cube.dimensions.push_back({"Year", {"2023", "2024"}, {1, 1}});
        cube.measures.push_back({"Amount", Aggregation::Sum, {5, 7}, {0, 0}});
        cube.measures.push_back({"Orders", Aggregation::Count, {1, 1}, {0, 0}});
        cube.defaultLayout = {{"Region"}, {"Year"}, {"Amount", "Orders"}};
        request.cubeFile = path("sales.cube");
        request.toolSeconds = 60;
        // Each test starts with this two-fact cube already on disk at the request's cube file.
        WriteCubeFile(cube, request.cubeFile);
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    QString log() const { return path("calls.log"); }
    // A shell script of that name as the OLAP tool.
    QString standIn(const QString& name, const QString& body)
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(("#!/bin/sh\n" + body + "\n").toUtf8());
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return file.fileName();
    }
    // Returns an empty string when loading succeeds and the exception's message when it fails.
    QString loadError(OlapControl& control)
    {
        try {
            LoadCube(control, request);
        } catch (const Exception& e) {
            return e.message();
        }
        return {};
    }

    QTemporaryDir dir;
    CubeLoadRequest request;
};

TEST_F(CubeLoading, WithEtlFileAndViewTheToolRebuildsThenTheViewIsAppliedInOrder)
{
    // The tool logs how many arguments it got and the first one. The log path is single-quoted for
    // the shell.
    const ScopedTool tool(standIn("logging-tool", "echo \"tool $# $1\" >> '" + log() + "'"));
    request.etlFile = path("my sales.volap");
    SavedView view{"Sales", {}};
    view.layout.rows = {"Year"};
    view.layout.columns = {"Region"};
    view.layout.measures = {"Orders"};
    request.view = WriteViewLines(view);

    RecordingControl control(log());
    LoadCube(control, request);
    // "tool 1" shows the ETL path with its space arrives as one argument. The rest is the required
    // order: deactivate, close, load the view, bind the cube name to the view's first measure, set
    // the cube file, activate.
    EXPECT_EQ(readLines(log()), QStringList({"tool 1 " + request.etlFile, "Active := False", "close", "load view",
                                             "bind Sales, Orders", "set cube file " + request.cubeFile,
                                             "Active := True"}));
    EXPECT_EQ(control.viewLines, request.view);
    // The view lines went through a temporary file in the cube temp folder whose name starts with
    // "cub".
    EXPECT_TRUE(control.viewFile.startsWith(CubeTempFolder() + "cub")) << control.viewFile.toStdString();
    EXPECT_FALSE(QFileInfo::exists(control.viewFile)) << "the view's file is gone";
    EXPECT_TRUE(control.Active());
    EXPECT_EQ(control.Layout().rows, QStringList{"Year"});
    EXPECT_EQ(control.Layout().measures, QStringList{"Orders"});
}

TEST_F(CubeLoading, WithoutViewTheCubeOpensWithItsFirstMeasure)
{
    RecordingControl control(log());
    LoadCube(control, request);
    // Without an ETL file the tool never runs, and without a view the cube file opens with options
    // 0 and binds its first measure.
    EXPECT_EQ(readLines(log()), QStringList({"close", "open cube file " + request.cubeFile + ", 0",
                                             "bind Sales, Amount", "Active := True"}));
    EXPECT_EQ(control.Layout().measures, QStringList{"Amount"});
}

TEST_F(CubeLoading, ToolFailuresAreReportedAndNothingIsOpened)
{
    // One second is enough to time out the tool that sleeps for thirty.
    request.toolSeconds = 1;
    request.etlFile = "/data/sales.volap";
    const QString missing = path("nowhere/VornalOlapCmd");
    const std::vector<std::pair<QString, QString>> cases{
        {standIn("failing-tool", "echo '/data/sales.volap: [Source] SQL is missing.' >&2; echo second line >&2; exit 3"),
         "OLAP tool failed (exit 3): /data/sales.volap: [Source] SQL is missing."},
        {standIn("sleeping-tool", "exec sleep 30"), "OLAP tool did not finish within 1 seconds."},
        {missing, "OLAP tool " + missing + " not found."},
    };
    for (const auto& [program, message] : cases) {
        SCOPED_TRACE(message.toStdString());
        const ScopedTool tool(program);
        QFile::remove(log());
        RecordingControl control(log());
        EXPECT_EQ(loadError(control), message);
        // An empty log shows the control got no call at all once the rebuild failed.
        EXPECT_TRUE(readLines(log()).isEmpty()) << "no call after the failed rebuild";
        EXPECT_EQ(control.Cube(), nullptr);
    }
}

TEST_F(CubeLoading, DamagedCubesAndViewsGiveTheirMessages)
{
    OlapControl control;
    // "Colour" is not a view key, so these lines are refused before the cube file is read.
    request.view = {"CubeView=1", "Rows=Region", "Colour=red"};
    EXPECT_EQ(loadError(control), "The saved view of the cube cannot be read.");
    request.view.clear();
    QFile cube(request.cubeFile);
    // Cutting 3 bytes off the cube file gives the damaged-file message with that file's path.
    ASSERT_TRUE(cube.resize(cube.size() - 3));
    EXPECT_EQ(loadError(control), "Cube file " + request.cubeFile + " is damaged.");
}

} // namespace
} // namespace vornal::olap
