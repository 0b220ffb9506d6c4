/*
 * Declares the Engine function; the header includes no other file.
 */
#pragma once
int Engine();
