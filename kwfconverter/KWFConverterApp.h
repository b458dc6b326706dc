// KWFConverter, the batch converter of legacy .kwf files: the application object reads the command line and the
// settings, loads the language of slwboard's program folder, and runs the batch dialog; it ends when the dialog
// closes.
#pragma once

#include "board/services/MgrLanguage.h"
#include "kwfconverter/ConvToolUsage.h"
#include "kwfconverter/ConverterSettings.h"
#include "platform/window/AfxWinApp.h"
#include "platform/window/SingleInstance.h"

#include <filesystem>

class CKWFConverterApp : public CWinApp {
  public:
    CKWFConverterApp();
    ~CKWFConverterApp() override;

    // Always FALSE: the batch dialog runs inside, and the program ends with it.
    BOOL InitInstance() override;

    kwfconverter::CMgrCommandLineInfo m_commandLine;
    CMgrConverterSettingData m_settings;
    CMgrLanguage m_language;
    bool m_startedFromStartMenu = true;
    CConvToolUsage m_usage;
    CSingleInstance m_instance{"kwfconverter"};

    // The kwfconv beside this program (its own folder, the build tree's Tools folder or the installed one).
    static std::filesystem::path ConverterPath();
    // Loads languages/language<code>.ini of slwboard's program folder, else the built-in English texts.
    void LoadLanguage();
    // The privacy statement (true: accepted) or usage-survey question of the first start.
    bool AskConsent(HWND owner, bool privacyStatement);
};
