#pragma once
// Collects what the process writes to its log (qWarning and the like) while
// it lives; the lines start empty.
#include <QStringList>
#include <QtGlobal>

namespace vornal::test {

class CapturedLog {
public:
    CapturedLog()
    {
        Lines().clear();
        previous_ = qInstallMessageHandler(&CapturedLog::Handle);
    }
    ~CapturedLog() { qInstallMessageHandler(previous_); }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;
    static QStringList& Lines()
    {
        static QStringList lines;
        return lines;
    }

private:
    static void Handle(QtMsgType, const QMessageLogContext&, const QString& message) { Lines() << message; }
    QtMessageHandler previous_;
};

} // namespace vornal::test
