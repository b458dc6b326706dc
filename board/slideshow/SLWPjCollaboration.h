// The projector link: finds a projector of the maker attached as a HID interface and tells it every 2000 ms that
// slwboard runs. One thread of its own; nothing reaches the user.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "platform/hid/DeviceNotify.h"
#include "platform/hid/Hid.h"

#ifndef STILL_ACTIVE
#define STILL_ACTIVE 259
#endif

class CSLWPjCollaboration {
public:
    // The HID interface being examined, or the one found.
    struct DeviceRecord {
        std::wstring path;
        int vendorId = 0;
        int productId = 0;
        int reportId = 0;
        HIDD_ATTRIBUTES attributes{};
        HIDP_CAPS caps{};
        HANDLE device = INVALID_HANDLE_VALUE;
        void Reset();
    };

    CSLWPjCollaboration();
    ~CSLWPjCollaboration();
    CSLWPjCollaboration(const CSLWPjCollaboration&) = delete;
    CSLWPjCollaboration& operator=(const CSLWPjCollaboration&) = delete;

    HWND m_notifyWindow = nullptr;
    HDEVNOTIFY m_notifyHandle = nullptr;

    BOOL Start();
    BOOL Stop();
    LRESULT OnDeviceChange(WPARAM event, LPARAM data);
    static int PjAccessProcess(CSLWPjCollaboration* link);
    BOOL FindDevice();
    BOOL CheckDevice();
    static int SendCommand(DeviceRecord& record);
    // Reads the hexadecimal id that follows `key` up to `terminator` in the path; `id` is left alone when either
    // is missing.
    static void ReadIdFromPath(const std::wstring& path, const wchar_t* key, const wchar_t* terminator, int& id);

    // The exit code of the last link thread; STILL_ACTIVE while one runs or before the first.
    int LastExitCode() const { return m_exitCode.load(); }
    // How many 2000 ms waits the thread has begun, for tests that move the clock only once the thread waits.
    int WaitsBegun() const { return m_waitsBegun.load(); }
    bool IsStopping() const { return m_stop.load(); }

private:
    // The wake event: set by the removal of the projector, waited for between reports.
    class WakeEvent {
    public:
        void Set();
        void Reset();
        // True when set before `ms` passed on the layer's clock.
        bool WaitFor(uint64_t ms, std::atomic<int>& waitsBegun);

    private:
        std::atomic<bool> m_set{false};
    };

    bool Matches() const;
    void SetPath(const std::wstring& path);

    std::thread m_thread;
    DeviceRecord m_device;
    mutable std::mutex m_pathMx;  // the path is written by the link thread and read on a removal
    std::atomic<int> m_done{0};
    std::atomic<bool> m_finished{false};
    WakeEvent m_wake;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_exitCode{STILL_ACTIVE};
    std::atomic<int> m_waitsBegun{0};
};
