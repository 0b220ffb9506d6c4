#pragma once
// Routines of the web servers only: the project file search of the server
// folder and the link-login unscrambler.
#include <QString>
#include <QStringList>

namespace vornal::web {

// Adds the files of Folder whose names match Mask (wildcards * and ?, case
// ignored) to List: Folder + name when FullPath, else the name. Folders never
// count. Each folder's files come sorted by name, case ignored. Recursive
// searches the sub-folders the same way, without following links to folders.
// Answers the number of files added. "\" in Folder is taken as "/".
int FindFiles(const QString& Mask, const QString& Folder, bool Recursive, bool FullPath, QStringList& List);

// The message with every absolute path named for a visitor: relative to
// Folder when inside it, else by its name alone. Double-quoted paths are
// taken whole; unquoted ones run to the next space, or on over spaces into
// words that hold a "/".
QString ServerRelativePaths(const QString& Message, const QString& Folder);

// The alphabet of the link-login scrambler and the key the server uses;
// whether a start address may log in at all.
struct LinkLoginSettings {
    QString alphabet;
    QString key;
    bool enabled = true;
};

inline constexpr const char* kDefaultLinkLoginAlphabet =
    "qKGDe92jkLgcrXEVNCyisOPFQB65I7.nz8JUpaum4YlfZ10wAdhM_~Sobv-3WTxtHR";
inline constexpr const char* kDefaultLinkLoginKey = "vnwokzbdstfv";

// Environment VORNAL_LINK_LOGIN_ALPHABET / VORNAL_LINK_LOGIN_KEY, else the keys
// "LinkLoginAlphabet" / "LinkLoginKey" of section "Settings" of the shared
// settings file, else the defaults above; "LinkLogin" (default 1) 0 turns
// link login off. Raises vornal::Exception for an
// alphabet with repeated characters or fewer than two, or a key that is not
// 12 lowercase letters of the alphabet.
LinkLoginSettings ReadLinkLoginSettings();

// One character moved back in Alphabet by the position (from 1) of KeyChar,
// wrapping around; unchanged when C is not in Alphabet.
QChar UnscrambleChar(QChar C, QChar KeyChar, const QString& Alphabet);
// Every character unscrambled with the key's characters in turn (cyclically;
// characters outside the alphabet use up a key position too). An empty key
// leaves the text as it is.
QString Unscramble(const QString& Text, const QString& Key, const QString& Alphabet);

} // namespace vornal::web
