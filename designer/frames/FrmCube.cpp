#include "FrmCube.h"

#include "CubeLoading.h"
#include "DashboardServerSettings.h"
#include "CubeTempFiles.h"
#include "DashboardCube.h"
#include "Exception.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTableWidget>
#include <QTextDocument>

#include <cmath>

namespace vornal::desktop {

namespace {

// The exported page drawn as a picture at its natural width.
QImage cubePagePicture(const QString& html)
{
    QTextDocument document;
    document.setDocumentMargin(0);
    document.setHtml(html);
    document.setTextWidth(document.idealWidth());
    const QSize size(std::max(1, int(std::ceil(document.idealWidth()))), std::max(1, int(std::ceil(document.size().height()))));
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    document.drawContents(&painter);
    return picture;
}

} // namespace

TCubeFrame::TCubeFrame(QWidget* parent) : TDashboardFrame(parent)
{
    Cube1 = new TOlapPivot(this);
    Cube1->setObjectName(QStringLiteral("Cube1"));
    Cube1->setContentsMargins(0, 0, 0, 0);
    Cube1->Grid()->setFrameShape(QFrame::NoFrame);
    SetView(Cube1);
}

void TCubeFrame::ItemChanged(TDashboardItem* Item)
{
    if (auto* item = dynamic_cast<TDashboardCube*>(Item))
        olap::LoadCube(Cube1->Control(), {item->CubeFileName(), item->EtlFileName(), item->View()->ToStringList(), GetOlapToolSeconds()});
}

void TCubeFrame::Print()
{
    Cube1->Print(4);
}

void TCubeFrame::PrintTo(QPainter& Canvas, const QRect& Rect)
{
    if (!Cube1->Control().Cube() || Rect.width() <= 0 || Rect.height() <= 0)
        return;
    QString html;
    {
        QMutexLocker lock(&olap::CubeSnapshotLock());
        html = olap::CreateSnapshotFile(QStringLiteral("cube"), QStringLiteral("htm"));
    }
    const olap::TempFileRemover remover(html);
    Cube1->Control().ExportHtml(html, 0, 0);
    QFile file(html);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("The file %1 cannot be opened.").arg(html));
    const QImage picture = cubePagePicture(QString::fromUtf8(file.readAll()));

    const double scale = double(Rect.width()) / picture.width();
    QImage page(picture.width(), std::max(1, int(std::lround(Rect.height() / scale))), picture.format());
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        painter.drawImage(0, 0, picture);
    }
    Canvas.drawImage(Rect, page);
}

} // namespace vornal::desktop
