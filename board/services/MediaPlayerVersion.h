// The major version of the installed media player; the program records video only above version 9.
#pragma once

#include "platform/base/WinTypes.h"

// TRUE and the major version when the player could be asked; FALSE with `major` untouched otherwise (always on
// this system, which has no such player: callers take their fallback).
BOOL GetMediaPlayerVersion(int& major);

// The decimal value of the digits at the start of a version text such as "12.0.19041.1"; 0 when the text has no
// "." or no digits before it.
int MediaPlayerMajorVersion(const wchar_t* versionText);
