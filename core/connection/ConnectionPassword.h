#pragma once
// The saved password of a connection driver and its two published properties.
//
// In memory a driver keeps the plain password. The project file holds
// "Password" only while "SavePassword" is True, enciphered with EncryptString;
// reading deciphers it. A stored text that cannot be deciphered leaves the
// password empty and raises, so a lenient reader passes over it and a strict
// one fails.
#include "ClassDescription.h"
#include "dsSimpleEncode.h"

#include <QString>

namespace vornal {

struct TSavedPassword {
    QString Plain;
    bool Save = false;

    QString Stored() const { return EncryptString(Plain); }
    void SetStored(const QString& stored)
    {
        Plain.clear();
        Plain = DecryptString(stored);
    }
};

// Declares "Password" then "SavePassword" of a driver whose TSavedPassword is
// the data member `member`. With enciphered false the password is stored as it
// is (a driver whose engine keeps it in plain text).
template <class T>
void PublishPassword(TPropertyBuilder<T>& p, TSavedPassword T::*member, bool enciphered = true)
{
    p.String(
         "Password",
         [member, enciphered](const T& o) { return enciphered ? (o.*member).Stored() : (o.*member).Plain; },
         [member, enciphered](T& o, const QString& v) {
             if (enciphered)
                 (o.*member).SetStored(v);
             else
                 (o.*member).Plain = v;
         })
        .Stored([member](const T& o) { return (o.*member).Save; });
    p.Boolean(
        "SavePassword", [member](const T& o) { return (o.*member).Save; },
        [member](T& o, bool v) { (o.*member).Save = v; });
}

} // namespace vornal
