/*
 * Sends every message box and folder dialog through one process-wide backend pointer. While none
 * is set, it falls back to a headless backend created on first use. The headless backend answers
 * from queued scripts under a mutex and records each call. The helper functions fix the caption,
 * button set and icon. Static initialisation also installs a data-set exception handler that shows
 * such errors as error boxes.
 */
#include "dsMsgBox.h"

#include "DataSet.h"
#include "Exception.h"

namespace vornal {

std::atomic<bool> EnableMessageBoxGlyphs{true};

namespace {

std::atomic<IMessageBoxes*> currentBackend{nullptr};

// Rows follow TMsgBoxButtons and columns btn1..btn4. Buttons fill from the right, and empty
// entries (mrNone) are hidden.
const TMsgBoxButton ButtonSets[5][4] = {
    {{}, {}, {}, {mrOk, SMsgBoxOK}},
    {{}, {}, {mrOk, SMsgBoxOK}, {mrCancel, SMsgBoxCancel}},
    {{}, {}, {mrYes, SMsgBoxYes}, {mrNo, SMsgBoxNo}},
    {{}, {mrYes, SMsgBoxYes}, {mrNo, SMsgBoxNo}, {mrCancel, SMsgBoxCancel}},
    {{mrYes, SMsgBoxYes}, {mrNo, SMsgBoxNo}, {mrCancel, SMsgBoxCancel}, {mrAll, SMsgBoxAll}},
};

} // namespace

const TMsgBoxButton* MessageBoxButtons(int ButtonSet)
{
    // A set outside 0..4 falls back to row 0, OK only.
    return ButtonSets[ButtonSet >= 0 && ButtonSet < 5 ? ButtonSet : 0];
}

int THeadlessMessageBoxes::showMessageBox(const QString& Message, const QString& Caption, int ButtonSet, int Icon)
{
    // logged_ is atomic, so it is read before taking the lock.
    if (logged_)
        qWarning("%s: %s", qUtf8Printable(Caption), qUtf8Printable(Message));
    QMutexLocker lock(&mutex_);
    int result = mrCancel;
    // OK-only boxes take no scripted answer, so queued answers line up with questions alone.
    if (ButtonSet == mbOK)
        result = mrOk;
    else if (!answers_.isEmpty())
        result = answers_.dequeue();
    calls_.append(Call{Message, Caption, ButtonSet, Icon, result});
    // Dropping the oldest entry after each append keeps the list at MaxRecorded entries or fewer.
    if (calls_.size() > MaxRecorded)
        calls_.removeFirst();
    return result;
}

bool THeadlessMessageBoxes::browseForFolder(const QString&, const QString&, QString& Folder, bool)
{
    QMutexLocker lock(&mutex_);
    // An empty queue means a cancelled dialog; Folder is then left unchanged.
    if (folders_.isEmpty())
        return false;
    Folder = folders_.dequeue();
    return true;
}

void THeadlessMessageBoxes::queueAnswer(int ModalResult)
{
    QMutexLocker lock(&mutex_);
    answers_.enqueue(ModalResult);
}

void THeadlessMessageBoxes::queueFolder(const QString& Folder)
{
    QMutexLocker lock(&mutex_);
    folders_.enqueue(Folder);
}

QList<THeadlessMessageBoxes::Call> THeadlessMessageBoxes::calls() const
{
    QMutexLocker lock(&mutex_);
    return calls_;
}

QStringList THeadlessMessageBoxes::messages() const
{
    QMutexLocker lock(&mutex_);
    QStringList texts;
    for (const Call& call : calls_)
        texts << call.message;
    return texts;
}

void THeadlessMessageBoxes::clear()
{
    QMutexLocker lock(&mutex_);
    answers_.clear();
    folders_.clear();
    calls_.clear();
}

THeadlessMessageBoxes& HeadlessMessageBoxes()
{
    // A function-local static is built on first use, and C++ makes that construction thread-safe.
    static THeadlessMessageBoxes backend;
    return backend;
}

IMessageBoxes& MessageBoxes()
{
    IMessageBoxes* backend = currentBackend.load();
    // The installed backend is not owned, so it must outlive its installation or be replaced with
    // nullptr first.
    return backend ? *backend : HeadlessMessageBoxes();
}

void SetMessageBoxes(IMessageBoxes* Backend)
{
    currentBackend.store(Backend);
}

int ShowMessageBox(const QString& Message, const QString& Caption, int ButtonSet, int Icon)
{
    return MessageBoxes().showMessageBox(Message, Caption, ButtonSet, Icon);
}

void ShowError(const QString& Message)
{
    ShowMessageBox(Message, QString::fromLatin1(SMsgBoxError), mbOK, miError);
}

void ShowErrorAndAbort(const QString& Message)
{
    ShowError(Message);
    throw EAbort();
}

void ShowInfo(const QString& Message)
{
    ShowMessageBox(Message, QString::fromLatin1(SMsgBoxInfo), mbOK, miInformation);
}

bool AskYesNo(const QString& Message)
{
    return ShowMessageBox(Message, QString::fromLatin1(SMsgBoxQuestion), mbYesNo, miQuestion) == mrYes;
}

int AskYesNoCancel(const QString& Message)
{
    return ShowMessageBox(Message, QString::fromLatin1(SMsgBoxQuestion), mbYesNoCancel, miQuestion);
}

// Errors a data set cannot raise where they happen show as error boxes.
namespace {
// The flag exists only so that this lambda runs during static initialisation of this file.
const bool dataSetErrorsShown = [] {
    SetDataSetExceptionHandler([](const Exception& error) { ShowError(error.message()); });
    return true;
}();
} // namespace

} // namespace vornal
