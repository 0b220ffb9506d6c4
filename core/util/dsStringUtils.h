#pragma once
// Text helpers: tokens, comma-separated fields, case corrections, counting
// up, multi-pattern replace. Positions count from 1.
#include "FormatSettings.h"

#include <QString>
#include <QStringList>

namespace vornal {

int LastPos(const QString& SubStr, const QString& S, int From = 0);
int GetTokenCount(const QString& S, QChar Sep);
QString GetToken(const QString& S, QChar Sep, int N);
QChar CharAt(const QString& S, int Index);
QString RemoveAmpersands(const QString& S);
QString RemoveThousandSeparators(const QString& S, const FormatSettings& fs = FormatSettings::defaults());
// The text rule only: the caller knows the keyboard state and switches Caps
// Lock off when this returns true.
bool CorrectCapsLock(QString& S, bool CapsLockOn);
bool CapitalizeFirst(QString& S);
bool FixTwoInitialCaps(QString& S);
QString ReplaceRange(const QString& S, const QString& New, int Start, int Count);
bool IsSentenceStart(const QString& S, int Pos);
QString GetWordBefore(const QString& S, int& Pos);
// Reads the field at Pos and moves Pos past its separator; false when
// nothing is left at Pos.
bool GetCsvToken(const QString& S, QChar Sep, int& Pos, QString& Token, bool Quoted);
QString IncString(const QString& S, const QString& Default);
QString MultiReplace(const QString& S, const QStringList& Old, const QStringList& New, bool IgnoreCase);

} // namespace vornal
