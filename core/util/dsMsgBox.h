#pragma once
// Message boxes. Every error, information and question box goes through the
// current backend: the designer installs a window backend, the web servers
// and tests use the headless one, which never blocks.
#include <QList>
#include <QMutex>
#include <QQueue>
#include <QString>
#include <QStringList>

#include <atomic>

namespace vornal {

enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7, mrAll = 12 };

// Button sets of TdsMessageBox (btn1..btn4, an absent button is hidden):
//   0: -, -, -, OK (also the Cancel button)
//   1: -, -, OK, Cancel
//   2: -, -, Yes, No
//   3: -, Yes, No, Cancel
//   4: Yes, No, Cancel, All
enum TMsgBoxButtons : int { mbOK = 0, mbOKCancel = 1, mbYesNo = 2, mbYesNoCancel = 3, mbYesNoCancelAll = 4 };
enum TMsgBoxIcon : int { miQuestion = 0, miWarning = 1, miError = 2, miInformation = 3 };

inline constexpr const char* SMsgBoxOK = "&OK";
inline constexpr const char* SMsgBoxCancel = "&Cancel";
inline constexpr const char* SMsgBoxYes = "&Yes";
inline constexpr const char* SMsgBoxNo = "&No";
inline constexpr const char* SMsgBoxAll = "&All";
inline constexpr const char* SMsgBoxHelp = "&Help";
inline constexpr const char* SMsgBoxError = "Error";
inline constexpr const char* SMsgBoxInfo = "Info";
inline constexpr const char* SMsgBoxQuestion = "Question";

struct TMsgBoxButton {
    TModalResult result = mrNone; // mrNone: the button is hidden
    const char* caption = nullptr;
};

// The four buttons btn1..btn4 of a button set; an unknown set shows OK only.
const TMsgBoxButton* MessageBoxButtons(int ButtonSet);

// Buttons show their standard pictures; the desktop switches them off at start.
extern std::atomic<bool> EnableMessageBoxGlyphs;

class IMessageBoxes {
public:
    virtual ~IMessageBoxes() = default;
    // Shows a box and returns the modal result of the button pressed;
    // closing the box without a button gives mrCancel.
    virtual int showMessageBox(const QString& Message, const QString& Caption, int ButtonSet, int Icon) = 0;
    // The folder dialog (file-system folders only); true and Folder set on OK.
    virtual bool browseForFolder(const QString& Title, const QString& Root, QString& Folder, bool StatusText) = 0;
};

// Records every call, answers questions from a script and never blocks.
// A box of set 0 (OK only) is answered mrOk without taking a scripted answer;
// any other box takes the next scripted answer, or mrCancel (closed) when the
// script is empty. Keeps the latest MaxRecorded calls. Thread-safe.
class THeadlessMessageBoxes : public IMessageBoxes {
public:
    struct Call {
        QString message;
        QString caption;
        int buttonSet = 0;
        int icon = 0;
        int result = mrNone;
    };
    static constexpr qsizetype MaxRecorded = 1000;

    int showMessageBox(const QString& Message, const QString& Caption, int ButtonSet, int Icon) override;
    bool browseForFolder(const QString& Title, const QString& Root, QString& Folder, bool StatusText) override;

    // The web servers' log: every box is also written to standard error
    // (through qWarning) as "Caption: Message".
    void setLogged(bool Logged) { logged_ = Logged; }
    bool logged() const { return logged_; }

    void queueAnswer(int ModalResult);
    // The next folder dialog returns this folder; without one it is cancelled.
    void queueFolder(const QString& Folder);
    QList<Call> calls() const;
    // The messages of those calls, oldest first.
    QStringList messages() const;
    void clear();

private:
    mutable QMutex mutex_;
    QQueue<int> answers_;
    QQueue<QString> folders_;
    QList<Call> calls_;
    std::atomic<bool> logged_{false};
};

// The current backend; a process-wide headless one until another is set.
IMessageBoxes& MessageBoxes();
// Installs a backend (not owned); nullptr goes back to the headless default.
void SetMessageBoxes(IMessageBoxes* Backend);
// The process-wide headless backend.
THeadlessMessageBoxes& HeadlessMessageBoxes();

int ShowMessageBox(const QString& Message, const QString& Caption, int ButtonSet, int Icon);
void ShowError(const QString& Message);
// ShowError, then vornal::EAbort, which ends the current action silently.
[[noreturn]] void ShowErrorAndAbort(const QString& Message);
void ShowInfo(const QString& Message);
bool AskYesNo(const QString& Message);        // true only for Yes
int AskYesNoCancel(const QString& Message);   // mrYes, mrNo or mrCancel

} // namespace vornal
