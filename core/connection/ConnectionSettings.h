#pragma once
// Comparing the settings of two drivers of one class.
namespace vornal {

class TPersistent;

// True when every published value of a equals that of b (nested objects,
// collections and string lists included). Enciphered texts are compared by
// what they decipher to, since each enciphering of a text differs.
bool SameConnectionSettings(const TPersistent& a, const TPersistent& b);

} // namespace vornal
