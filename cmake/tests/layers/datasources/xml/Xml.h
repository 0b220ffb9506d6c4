/*
 * Declares Xml, a function whose header includes nothing else.
 */
#pragma once
int Xml();
