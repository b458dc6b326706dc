// The main dialog's input manager: raw input (WM_INPUT) and touch input (WM_TOUCH) read into one neutral record,
// the raw-input device list, and the USB tree for the pen-unit check.
#pragma once

#include <vector>

#include "platform/input/RawInput.h"
#include "platform/window/AfxWnd.h"

// One contact of a message: position, logical maxima, absolute flag and event flags (1 tip down, 2 tip up,
// 4 barrel down, 8 barrel up, 0 move).
struct CMouseData {
    int id = 0;
    int x = 0;
    int y = 0;
    int maxX = 0;
    int maxY = 0;
    int absolute = 0;
    int flags = 0;
};
// The stored contact state of one contact; `flags` holds the state (1 tip down, 4 barrel down).
typedef CMouseData CRawInputTipInfo;

class CDeviceInputData {
public:
    HANDLE device = nullptr;
    int type = -1;
    CString name;
    CString path;
    int reportId = -1;
    int contacts = 0;
    std::vector<CMouseData> points;
};

class CRawInputData {
public:
    HANDLE device = nullptr;
    int reportId = -1;
    CString name;
    int type = 0;
    USHORT usagePage = 0;
    USHORT usage = 0;
    int contactCount = 0;
    std::vector<CRawInputTipInfo> entries;
};

struct CWmTouchTipInfo {
    int slot = 0;
    int x = 0;
    int y = 0;
    int flags = 0;
};

struct CWmTouchPoints {
    int maxContacts = 6;
    std::vector<CWmTouchTipInfo> points;
};

class CEnumDeviceData {
public:
    CString hardwareId;
    CString classGuid;
    CString description;
    CString pdoName;
    std::vector<CEnumDeviceData> children;
};

class CRawInput {
public:
    CRawInput();
    virtual ~CRawInput();

    // Registers mouse (flag 1), digitizer (2), pen (4) and touch screen (8) for the window.
    void Register(HWND window, int flags);
    // A heap copy of the message's RAWINPUT (free with delete[]), or null.
    BYTE* GetRawInput(HRAWINPUT input);
    BOOL GetDeviceName(HANDLE device, CString& name);
    // The device's HID usage page and usage; FALSE when it is no HID device or unknown.
    BOOL GetDeviceUsage(HANDLE device, USHORT* page, USHORT* usage);
    // Points of one HID report turned into events with the device's stored contact state.
    BOOL ParseHidReport(HANDLE device, CRawInputData& data, const BYTE* report, ULONG length,
                        std::vector<CMouseData>& points);
    BOOL ReadReportId(HANDLE device, int* reportId);
    void RefreshHidList();
    void FreeContactSlots();

    platform::input::InputFunctions m_fn;
    int m_bAvailable = 0;
    std::vector<CRawInputData> m_known;
    int m_slots[6] = {-1, -1, -1, -1, -1, -1};
};

class CWmTouch {
public:
    virtual ~CWmTouch() = default;
    static BOOL IsAvailable();
    // Looks the three touch functions up; available only when all are there.
    void Bind();
    BOOL RegisterWindow(HWND window);
    BOOL GetTouchSource(HTOUCHINPUT input, UINT count, HANDLE* source);
    BOOL GetTouchPoints(HTOUCHINPUT input, UINT count, CWmTouchPoints& out);
    void FreeContactSlots();

    decltype(&::RegisterTouchWindow) m_pfnRegister = nullptr;
    decltype(&::GetTouchInputInfo) m_pfnGetInfo = nullptr;
    decltype(&::CloseTouchInputHandle) m_pfnClose = nullptr;
    int m_bAvailable = 0;
    int m_slots[6] = {-1, -1, -1, -1, -1, -1};
};

class CSetupAPI {
public:
    virtual ~CSetupAPI() = default;
    // 0, or 255 without a list, 254 when the USB devices cannot be listed.
    int EnumerateDevices(const CString& filter, std::vector<CEnumDeviceData>* out);
};

class CMgrDeviceInput {
public:
    virtual ~CMgrDeviceInput() = default;

    BOOL GetDeviceList(std::vector<CDeviceInputData>& out);
    BOOL ReadRawInput(HRAWINPUT input, CDeviceInputData& out);
    BOOL ReadTouchInput(UINT count, HTOUCHINPUT input, CDeviceInputData& out);
    void CloseTouchInput(HTOUCHINPUT input);
    // Bit 1: a 5A21 unit whose HID interfaces have a keyboard; bit 2: one without.
    int CheckPenUnitInterfaces();

    CRawInput m_rawInput;
    CWmTouch m_wmTouch;
    CSetupAPI m_setupApi;
};
