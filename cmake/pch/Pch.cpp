// The precompiled headers' own compilation unit (see cmake/Vornal.cmake).
