/*
 * Declares Form; Program.h includes it, and Form.cpp includes both.
 */
#pragma once
int Form();
