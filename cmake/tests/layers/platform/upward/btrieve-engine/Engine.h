/*
 * Declares the Engine function; the header has no includes of its own.
 */
#pragma once
int Engine();
