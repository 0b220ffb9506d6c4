/*
 * Declares Edit; both Edit.cpp and Printer.h include this header.
 */
#pragma once
int Edit();
