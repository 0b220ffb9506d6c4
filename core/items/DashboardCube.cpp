/*
 * Publishes the cube item's two file names and its saved view. It resolves the stored names
 * through the project's ExpandMacros and copies all three in AssignSettings.
 */
#include "DashboardCube.h"

#include "DashboardProject.h"

namespace vornal {

const TClassInfo& TDashboardCube::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TDashboardCube>([](TPropertyBuilder<TDashboardCube>& p) {
        p.String("Cube", &TDashboardCube::Cube, &TDashboardCube::SetCube);
        p.String("EtlFile", &TDashboardCube::EtlFile, &TDashboardCube::SetEtlFile);
        p.Object("View", &TDashboardCube::View);
    });
    return info;
}

// view_ is created here, so View never returns null and the published View object always has a
// target.
TDashboardCube::TDashboardCube(TComponent* owner) : TDashboardItem(owner), view_(std::make_unique<TStringList>()) {}

QString TDashboardCube::Expand(const QString& fileName) const
{
    // Without a project, the name is returned exactly as stored.
    return Project() ? Project()->ExpandMacros(fileName) : fileName;
}

QString TDashboardCube::CubeFileName() const
{
    return Expand(cube_);
}

QString TDashboardCube::EtlFileName() const
{
    return Expand(etlFile_);
}

void TDashboardCube::AssignSettings(const TDashboardItem* Source)
{
    // Unlike the data set kinds, there is no base call here, so a source that is not a cube
    // changes nothing.
    auto* source = dynamic_cast<const TDashboardCube*>(Source);
    if (!source)
        return;
    cube_ = source->cube_;
    etlFile_ = source->etlFile_;
    // The lines are copied into this item's own list rather than shared with the source.
    view_->Assign(source->view_.get());
}

} // namespace vornal
