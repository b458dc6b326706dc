// slwboard's usage-statistics collector: what one run did (machine, time per operating mode, tools, colours,
// backgrounds, settings in force), handed to the sender as events. Start-up facts are queued at Start, file types
// and page counts when they happen, every counter once at ReportOnExit. Everything runs on the user-interface
// thread; the main dialog, its commands and the camera window update the public counters directly.
#pragma once

#include "board/options/GAHttpCommunicateControl.h"
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"
#include "platform/registry/Registry.h"

class CMgrSettingData;

class CGAUsageSituation : public CGAHttpCommunicateControl {
  public:
    // `settings` is the program's settings object: its ReserachUsageSituation is the user's consent, read at every
    // AddEvent, and its options are reported at exit. Without it nothing is queued.
    explicit CGAUsageSituation(CMgrSettingData* settings);
    ~CGAUsageSituation();

    // Once, when the main dialog has settled its start mode: the size of its screen area in pixels and whether it
    // starts in whiteboard mode. Queues the start records.
    void Start(int width, int height, bool startsInWhiteboard);
    // Once, first thing when the main dialog is destroyed: closes the running mode time and queues the counters.
    void ReportOnExit();

    // The mode timer: the running interval goes to the current mode's total, then the named mode runs.
    void BeginWhiteboardTime();
    void BeginMouseTime();
    void BeginAnnotationTime();
    // The callers' entry rule: an entry counts when the mode was another one; then the timer switches.
    void EnterWhiteboardMode();
    void EnterMouseMode();
    void EnterAnnotationMode();

    // Queues "Func_WBPageNum" with the number of whiteboard pages.
    void ReportPageCount(int pageCount);
    // Queues the event while the user allows the usage survey; otherwise drops it (and whatever is still queued).
    void AddEvent(std::wstring name, std::wstring value);
    // The options sheet and the consent dialog call this after changing ReserachUsageSituation, so a withdrawn
    // consent empties the queue at once.
    void ConsentChanged();

    // Counts a background choice applied to the current page: `kind` 0 to 18, `color` the colour of kind 0.
    void CountBackground(int kind, DWORD color);
    // The counter of a background choice, -1 for none (kind 0 in another colour, an unknown kind).
    static int BackgroundCounterIndex(int kind, DWORD color);

    CString GetAgentIdentifier();
    std::string CreateAgentIdentifier(HKEY key);
    CString GetBrandModel();

    // Event names, in this order.
    enum EventName {
        kDevInfoOS,
        kDevInfoBrandModel,
        kDevInfoAppVersion,
        kUsageStatus,
        kActualDeviceUsage,
        kUsageChange,
        kConDevUsbKex,
        kConDevCamera,
        kOperateModeNum,
        kOperateModeTime,
        kFuncImportFileExt,
        kFuncExportFileExt,
        kFuncWBPageNum,
        kFuncWBResolution,
        kFuncNumPrints,
        kFuncFullScrnCapture,
        kFuncPartialCapture,
        kFuncAreaExpand,
        kFuncShade,
        kFuncSpotLight,
        kFuncKeyBoard,
        kFuncPaste,
        kFuncQuickTool,
        kFuncPenTool,
        kFuncHLighterTool,
        kFuncShapeTool,
        kFuncEraser,
        kFuncText,
        kFuncPenColor,
        kFuncHLighterColor,
        kFuncShapeColor,
        kFuncEnvSetting,
        kFuncEnvSetting2,
        kFuncCamera,
        kBGType,
        kEventNameCount
    };
    CString m_strEventName[kEventNameCount];

    CString m_strOSInfo;
    CString m_strBrandModel;
    CString m_strAppInfo;
    BYTE m_byAnnotationModified = 0;
    BYTE m_byWhiteboardModified = 0;
    CString m_strCameraAspect;
    int m_nLaunchModeChangeToWhiteboard = 0;
    int m_nLaunchModeChangeToAnnotation = 0;
    // Input classes 1, 2, 3 and 0 of the device identification, in that order.
    int m_nInputClass1 = 0;
    int m_nInputClass2 = 0;
    int m_nInputClass3 = 0;
    int m_nInputClass0 = 0;
    CString m_strPenUnitName;
    CString m_strCameraName;
    UINT m_nWhiteboardCount = 0;
    UINT m_nAnnotationCount = 0;
    UINT m_nMouseCount = 0;
    CString m_strResolution;
    UINT m_nPrints = 0;
    UINT m_nFullScreenCaptures = 0;
    UINT m_nPartialCaptures = 0;
    UINT m_nAreaExpand = 0;
    UINT m_nShade = 0;
    UINT m_nSpotLight = 0;
    UINT m_nKeyBoard = 0;
    UINT m_nPaste = 0;
    UINT m_nQuickTool = 0;
    UINT m_nPenTool = 1; // the program starts with the pen
    UINT m_nHighlighterTool = 0;
    UINT m_nShapeTool = 0;
    UINT m_nEraser = 0;
    UINT m_nText = 0;
    UINT m_nPenColor[6] = {1, 0, 0, 0, 0, 0}; // in colour 0
    UINT m_nHighlighterColor[6] = {};
    UINT m_nShapeColor[6] = {};
    CString m_strToolBarSize;
    CString m_strToolBarOrientation;
    CString m_strSpotlightShape;
    CString m_strSlideshowTool;
    CString m_strRightClickBehavior;
    CString m_strAutoClearScreen;
    CString m_strLaunchMode;
    UINT m_nCameraRecord = 0;
    UINT m_nCameraTimeLapse = 0;
    UINT m_nCameraUseImage = 0;
    UINT m_nCameraOpen = 0;
    UINT m_nBackground[21] = {1}; // on the first background
    UINT m_nWhiteboardTime = 0;
    UINT m_nAnnotationTime = 0;
    UINT m_nMouseTime = 0;
    DWORD m_dwStartTick = 0;
    int m_nUsageMode = 0; // 0 whiteboard, 1 mouse, 2 annotation
    HKEY m_hAgentRoot = HKEY_CURRENT_USER;
    CString m_strAgentKey;
    CString m_strAgentValue;

  private:
    void SwitchMode(int mode);
    void CloseInterval();
    void FillSettingsTexts();
    void BuildExitRecords();

    CMgrSettingData* m_pSettings;
};
