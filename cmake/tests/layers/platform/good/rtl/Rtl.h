/*
 * Declares Rtl, which Sql.cpp and Web.cpp both include and call.
 */
#pragma once
int Rtl();
