/*
 * Declares Low, which Low.cpp defines by calling High.
 */
#pragma once
int Low();
