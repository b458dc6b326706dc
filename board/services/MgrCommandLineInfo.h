// slwboard's command line: a document to open and two switches for diagnosing the user interface.
#pragma once

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"
#include "platform/cmdline/CommandLineInfo.h"

class CMgrCommandLineInfo : public CCommandLineInfo {
  public:
    // After the standard handling: the switch "DEBUGMSG:<n>" (any letter case) sets DebugMessageId to n, the
    // switch "DEBUGUI" sets it to -1. A later argument overrides an earlier one.
    void ParseParam(const wchar_t* param, BOOL flag, BOOL last) override;

    // The file argument in its long form. File names here have no short forms, so the long form of the
    // argument is the argument itself.
    CString GetLongFileName() const;

    // Above 0: the text to show instead of starting; -1: user-interface diagnosis; 0: neither.
    int DebugMessageId = 0;
};
