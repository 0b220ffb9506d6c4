#pragma once
// The OLAP cube kind: a cube file, the ETL file the OLAP tool runs before it
// is shown, and the saved view.
#include "DashboardItem.h"

namespace vornal {

class TDashboardCube : public TDashboardItem {
    VORNAL_CLASS(TDashboardCube, TDashboardItem)

    explicit TDashboardCube(TComponent* owner = nullptr);

    // File names as stored; the frames pass them through the project's
    // ExpandMacros (CubeFileName, EtlFileName).
    const QString& Cube() const { return cube_; }
    void SetCube(const QString& v) { cube_ = v; }
    const QString& EtlFile() const { return etlFile_; }
    void SetEtlFile(const QString& v) { etlFile_ = v; }
    TStrings* View() const { return view_.get(); }
    void SetView(const TStrings* lines) { view_->Assign(lines); }

    QString CubeFileName() const;
    QString EtlFileName() const;

    static QString KindName() { return QStringLiteral("Cube"); }
    static QString KindDescription() { return QStringLiteral("View and handle OLAP cube."); }
    static int KindImageIndex() { return 6; }

    void Open() override {}
    void Close() override {}
    void AssignSettings(const TDashboardItem* Source) override;
    QString GetJSON() override { AbstractError(); }

private:
    QString Expand(const QString& fileName) const;

    QString cube_;
    QString etlFile_;
    std::unique_ptr<TStringList> view_;
};

} // namespace vornal
