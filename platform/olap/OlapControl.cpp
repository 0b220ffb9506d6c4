/*
 * Holds what the control shows: the current cube, the layout fitted to it, a saved view waiting
 * for a cube file, the format settings and a cached pivot result. A CubeSource wraps either a
 * loaded cube or a saved view. Binding a cube source shows it at once; binding a view only stores
 * it until SetCubeFile reads a cube and fits the view's layout to it. Every change passes through
 * Changed, which drops the cached result and calls OnChange, and Result recomputes lazily on its
 * next call.
 */
#include "OlapControl.h"

#include "CubeFile.h"
#include "CubeHtml.h"
#include "CubeTempFiles.h"
#include "Exception.h"
#include "SaveFile.h"

#include <QFile>

namespace vornal::olap {

namespace {

QStringList readTextLines(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("The file %1 cannot be opened.").arg(fileName));
    // The text is read as UTF-8 and split on "\n", and a trailing "\r" is stripped, so
    // "a\r\nb\r\n" gives ["a", "b"]; the empty piece after the final newline is dropped.
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (QString& line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void writeTextLines(const QString& fileName, const QStringList& lines)
{
    // Joined with "\n" plus a final newline, which is exactly what readTextLines strips again.
    if (!SaveFileBytes(fileName, (lines.join(u'\n') + u'\n').toUtf8()))
        throw Exception(QStringLiteral("The file %1 cannot be written.").arg(fileName));
}

} // namespace

CubeSource::CubeSource(std::shared_ptr<const OlapCube> cube) : cube_(std::move(cube)) {}

CubeSource::CubeSource(SavedView view) : view_(std::move(view)) {}

QStringList CubeSource::FirstList() const
{
    // Always a single name: a cube source gives its cube's name, and a view source gives the cube
    // the view was saved for.
    return {cube_ ? cube_->name : view_->cube};
}

QStringList CubeSource::SecondList(const QString& first) const
{
    // Any other name gives an empty list; a view source answers with the measures listed in its
    // view.
    if (first != FirstList().constFirst())
        return {};
    return cube_ ? cube_->measureNames() : view_->layout.measures;
}

OlapControl::OlapControl() : format_(FormatSettings::defaults()) {}

OlapControl::~OlapControl() = default;

void OlapControl::SetActive(bool active)
{
    active_ = active;
    Changed();
}

void OlapControl::Close()
{
    cube_.reset();
    pendingView_.reset();
    layout_ = {};
    Changed();
}

std::shared_ptr<CubeSource> OlapControl::OpenCubeFile(const QString& fileName, int)
{
    return std::make_shared<CubeSource>(std::make_shared<const OlapCube>(ReadCubeFile(fileName)));
}

std::shared_ptr<CubeSource> OlapControl::LoadView(const QString& fileName)
{
    return std::make_shared<CubeSource>(ReadViewLines(readTextLines(fileName)));
}

void OlapControl::Bind(const std::shared_ptr<CubeSource>& source, const QString&, const QString& second)
{
    if (!source)
        return;
    if (source->view()) {
        // With a view source the shown cube and layout stay as they are until SetCubeFile.
        pendingView_ = source->view();
    } else {
        const OlapCube& cube = *source->cube();
        PivotLayout layout;
        layout.rows = cube.defaultLayout.rows;
        layout.columns = cube.defaultLayout.columns;
        // An empty second selects all default measures; otherwise only that measure, which
        // FitLayout drops when unknown, falling back to the cube's first measure.
        layout.measures = second.isEmpty() ? cube.defaultLayout.measures : QStringList{second};
        layout_ = FitLayout(layout, cube);
        cube_ = source->cube();
        // Clearing the pending view makes a later SetCubeFile use the cube's default layout.
        pendingView_.reset();
    }
    Changed();
}

void OlapControl::SetCubeFile(const QString& fileName)
{
    // The file is read before any member changes, so a throw here leaves the control's state
    // untouched.
    auto cube = std::make_shared<const OlapCube>(ReadCubeFile(fileName));
    if (pendingView_) {
        // pendingView_ is not cleared, so a second SetCubeFile applies the same view again.
        layout_ = FitLayout(pendingView_->layout, *cube);
    } else {
        PivotLayout layout;
        layout.rows = cube->defaultLayout.rows;
        layout.columns = cube->defaultLayout.columns;
        layout.measures = cube->defaultLayout.measures;
        layout_ = FitLayout(layout, *cube);
    }
    cube_ = std::move(cube);
    Changed();
}

QStringList OlapControl::SaveViewLines() const
{
    // Without a cube, the saved view carries an empty cube name.
    return WriteViewLines({cube_ ? cube_->name : QString(), layout_});
}

void OlapControl::SaveView(const QString& fileName) const
{
    writeTextLines(fileName, SaveViewLines());
}

QStringList OlapControl::SaveViewThroughTempFile() const
{
    const QString fileName = CreateCubeTempFile(QStringLiteral("cub"));
    // The remover exists before the write, so the file is removed even when SaveView or the
    // read-back throws.
    const TempFileRemover remover(fileName);
    SaveView(fileName);
    return readTextLines(fileName);
}

QStringList OlapControl::HtmlPage() const
{
    // Result throws when no cube is open, so no page is produced then.
    return PivotHtmlPage(cube_ ? cube_->name : QString(), Result(), format_);
}

void OlapControl::ExportHtml(const QString& fileName, int, int) const
{
    writeTextLines(fileName, HtmlPage());
}

void OlapControl::SetLayout(const PivotLayout& layout)
{
    // Without a cube the call is ignored and no change is reported.
    if (!cube_)
        return;
    layout_ = FitLayout(layout, *cube_);
    Changed();
}

const PivotResult& OlapControl::Result() const
{
    if (!cube_)
        throw Exception(QStringLiteral("No cube is open."));
    // The cache is mutable and cleared by Changed, so the pivot is computed at most once per
    // change.
    if (!result_)
        result_ = ComputePivot(*cube_, layout_);
    return *result_;
}

void OlapControl::Changed()
{
    result_.reset();
    if (OnChange)
        OnChange();
}

} // namespace vornal::olap
