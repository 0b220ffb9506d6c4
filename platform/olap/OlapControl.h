#pragma once
// The OLAP control without a window: it opens cube files and saved views,
// binds one of them, keeps the pivot's layout, and saves, exports and
// computes the current view. The desktop's pivot widget shows one; the web
// frame keeps one hidden.
#include "CubeViewText.h"
#include "FormatSettings.h"

#include <functional>
#include <memory>

namespace vornal::olap {

// What opening a cube file or loading a saved view answers: the first list
// names the cubes (a file holds one), the second the measures of a cube.
class CubeSource {
public:
    explicit CubeSource(std::shared_ptr<const OlapCube> cube);
    explicit CubeSource(SavedView view);

    QStringList FirstList() const;
    QStringList SecondList(const QString& first) const;

    const std::shared_ptr<const OlapCube>& cube() const { return cube_; }
    const std::optional<SavedView>& view() const { return view_; }

private:
    std::shared_ptr<const OlapCube> cube_;
    std::optional<SavedView> view_;
};

class OlapControl {
public:
    OlapControl();
    virtual ~OlapControl();

    bool Active() const { return active_; }
    virtual void SetActive(bool active);
    // The current cube and pending view are dropped.
    virtual void Close();
    // Reads a whole cube file; throws when it is missing or damaged.
    virtual std::shared_ptr<CubeSource> OpenCubeFile(const QString& fileName, int options);
    // Reads a saved view's lines from a file; throws when it cannot be read.
    virtual std::shared_ptr<CubeSource> LoadView(const QString& fileName);
    // A cube source shows its cube in the default layout with the measure
    // `second`; a view source keeps its view until SetCubeFile.
    virtual void Bind(const std::shared_ptr<CubeSource>& source, const QString& first, const QString& second);
    // Opens the cube file and applies the bound view to it (entries naming
    // what the cube no longer has are dropped). On failure the control keeps
    // what it showed.
    virtual void SetCubeFile(const QString& fileName);

    // The view as saved-view lines, and written to a file.
    QStringList SaveViewLines() const;
    void SaveView(const QString& fileName) const;
    // The view saved to a new temporary "cub" file of the private folder and
    // read back; the file is deleted in every case.
    QStringList SaveViewThroughTempFile() const;
    // The current view as an HTML page (lines), and written to a file.
    QStringList HtmlPage() const;
    void ExportHtml(const QString& fileName, int, int) const;

    const OlapCube* Cube() const { return cube_.get(); }
    const PivotLayout& Layout() const { return layout_; }
    // A changed layout, fitted to the cube.
    void SetLayout(const PivotLayout& layout);
    // The current view computed; throws when no cube is shown.
    const PivotResult& Result() const;

    const FormatSettings& Format() const { return format_; }
    void SetFormat(const FormatSettings& format) { format_ = format; }

    // Called after every change of what the control shows.
    std::function<void()> OnChange;

private:
    void Changed();

    bool active_ = false;
    std::shared_ptr<const OlapCube> cube_;
    std::optional<SavedView> pendingView_;
    PivotLayout layout_;
    FormatSettings format_;
    mutable std::optional<PivotResult> result_;
};

} // namespace vornal::olap
