#pragma once
// The settings frame of a driver over a folder of described files: the
// folder (typed or chosen with "..."), the list of tables, Add (a file of
// the folder described through the driver's import wizard) and Delete. The
// frame edits the tables of the driver it was made for directly; the folder
// is read back with the other settings.
#include "ConnectionFrame.h"

#include <QWidget>

#include <functional>

class QFileInfo;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace vornal {

class TFolderConnection;

class TFolderTablesFrame : public QWidget, public IConnectionFrame {
public:
    // heading and databaseCaption label the frame; filter is the open
    // dialog's ("XML files (*.xml)").
    TFolderTablesFrame(TFolderConnection& driver, const QString& heading, const QString& databaseCaption,
                       const QString& filter, QWidget* parent = nullptr);

    void ReadSettings(TConnection& connection) const override;
    void ShowSettings(const TConnection& connection) override;

    // "...": the folder dialog, starting at the typed folder.
    void btnDatabaseNameClick();
    // A file of the folder, described with the wizard, becomes a table; with
    // no folder typed the chooser starts where it likes and the file's folder
    // becomes the database's.
    void btnAddClick();
    // The selected table, after asking.
    void btnDeleteClick();
    void RefreshTableList();

    // The file chooser (tests put their own here): the chosen file's full
    // name, empty when cancelled.
    std::function<QString(QWidget* parent, const QString& startFolder)> ChooseFile;

    QLineEdit* eDatabase;
    QPushButton* btnDatabaseName;
    QListWidget* eTables;
    QPushButton* btnAdd;
    QPushButton* btnDelete;

protected:
    // Runs the import wizard on file, under the hourglass, and appends the
    // table it describes on OK.
    virtual void AddTable(const QFileInfo& file) = 0;
    virtual void DeleteTable(int index) = 0;

private:
    QStringList TableNames() const;

    TFolderConnection& driver_;
};

} // namespace vornal
