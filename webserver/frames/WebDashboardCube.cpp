#include "WebDashboardCube.h"

#include "CubeLoading.h"
#include "DashboardServerSettings.h"
#include "CubeTempFiles.h"
#include "DashboardCube.h"
#include "Exception.h"
#include "WebRenderContext.h"

#include <QFile>

namespace vornal::web {

void TIWCube::render(RenderContext& ctx) const
{
    ctx.html += QLatin1String("<div") + commonAttributes(QStringLiteral("vw-cube")) +
                u'>' + frame_.TableLines().join(u'\n') + QLatin1String("</div>");
}

TCubeFrame::TCubeFrame(IWebFramePanel& panel, QString name) : TWebDashboardFrame(panel, std::move(name))
{
    cube_ = add<TIWCube>(*this);
}

void TCubeFrame::ItemChanged(TDashboardItem* Item)
{
    TWebDashboardFrame::ItemChanged(Item);
    cube_->setName(name() + QStringLiteral("Cube"));
    // Wholly visible, so that the table's scroll bar shows when it is larger:
    // below its top gap and above the frame's last row, which the panel's
    // border covers.
    cube_->setBounds(0, 1, width(), height() - 2);
    auto* item = dynamic_cast<TDashboardCube*>(Item);
    if (!item)
        return;
    pageLines_.clear();
    tableLines_.clear();
    olap::LoadCube(olap_, {item->CubeFileName(), item->EtlFileName(), item->View()->ToStringList(), GetOlapToolSeconds()});
    // The snapshot is chosen, written, read and deleted as one step.
    const QMutexLocker lock(&olap::CubeSnapshotLock());
    const QString html = olap::CreateSnapshotFile(QStringLiteral("cube"), QStringLiteral("htm"));
    const olap::TempFileRemover remover(html);
    olap_.ExportHtml(html, 0, 0);
    QFile file(html);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("The file %1 cannot be opened.").arg(html));
    pageLines_ = QString::fromUtf8(file.readAll()).split(u'\n');
    tableLines_ = olap::TableLines(pageLines_);
}

} // namespace vornal::web
