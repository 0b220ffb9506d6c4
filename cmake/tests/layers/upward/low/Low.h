/*
 * Declares the Low function; the header includes no other file.
 */
#pragma once
int Low();
