#pragma once
// File choosers behind an interface, so that tests answer them.
#include <QString>

class QWidget;

namespace vornal::desktop {

class IFileDialogs {
public:
    virtual ~IFileDialogs() = default;
    // An existing file; empty when cancelled. Filter as "Text (*.txt)";
    // Directory: where the chooser starts (empty: the current folder).
    virtual QString GetOpenFileName(QWidget* Parent, const QString& Filter, const QString& Directory = {}) = 0;
    // A file to write, with DefaultSuffix added to a name without one; asks
    // before overwriting; empty when cancelled.
    virtual QString GetSaveFileName(QWidget* Parent, const QString& Filter, const QString& DefaultSuffix,
                                    const QString& Directory = {}) = 0;
};

class TQtFileDialogs : public IFileDialogs {
public:
    QString GetOpenFileName(QWidget* Parent, const QString& Filter, const QString& Directory = {}) override;
    QString GetSaveFileName(QWidget* Parent, const QString& Filter, const QString& DefaultSuffix,
                            const QString& Directory = {}) override;
};

} // namespace vornal::desktop
