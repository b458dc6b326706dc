// Shared set-up of the slide-show tests: the panel fixture with a settings store of the test's own, a scripted
// slwshow, slwlang and keyboard, and show windows of a fake presentation program.
#pragma once

#include <chrono>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "board/panels/tests/PanelFixture.h"
#include "platform/system/tests/TempFolder.h"
#include "board/services/MgrSettingData.h"
#include "board/slideshow/DlgSlideShow.h"
#include "board/slideshow/SlideShowSeams.h"

namespace slwtest {

struct ControlCall {
    int command;
    int pointerType;
    COLORREF color;
};

// slwshow as a running presentation program answers it; a gate can hold a command until the test lets it go.
class FakeLibrary : public ISlideShowLibrary {
public:
    std::atomic<int> version{16};
    int GetOfficeVersionCore() override
    {
        ++versionAsked;
        return version;
    }
    int SlideShowControlCore(int command, int pointerType, COLORREF color) override
    {
        std::unique_lock<std::mutex> lock(mx);
        calls.push_back({command, pointerType, color});
        cv.notify_all();
        cv.wait(lock, [&] { return !held; });
        return 1;
    }
    // Until the worker thread has made `count` calls (it runs in real time, not on the test's clock); false when
    // it has not after a long while.
    bool WaitForCalls(size_t count)
    {
        std::unique_lock<std::mutex> lock(mx);
        return cv.wait_for(lock, std::chrono::seconds(30), [&] { return calls.size() >= count; });
    }
    std::vector<ControlCall> Calls()
    {
        std::lock_guard<std::mutex> lock(mx);
        return calls;
    }
    void Hold()
    {
        std::lock_guard<std::mutex> lock(mx);
        held = true;
    }
    void Release()
    {
        {
            std::lock_guard<std::mutex> lock(mx);
            held = false;
        }
        cv.notify_all();
    }
    std::atomic<int> versionAsked{0};

private:
    std::mutex mx;
    std::condition_variable cv;
    bool held = false;
    std::vector<ControlCall> calls;
};

class FakeLang : public ISlwLang {
public:
    void Ordinal1() override { Add("1"); }
    void Ordinal2() override { Add("2"); }
    void Ordinal4(int v) override { Add("4 " + std::to_string(v)); }
    std::vector<std::string> Log()
    {
        std::lock_guard<std::mutex> lock(mx);
        return log;
    }

private:
    void Add(const std::string& s)
    {
        std::lock_guard<std::mutex> lock(mx);
        log.push_back(s);
    }
    std::mutex mx;
    std::vector<std::string> log;
};

struct KeyRecord {
    WORD vk;
    DWORD flags;
    uint64_t timeMs;
    bool operator==(const KeyRecord&) const = default;
};

class FakeKeys : public IKeyboardInput {
public:
    UINT SendKey(WORD vk, WORD, DWORD flags) override
    {
        keys.push_back({vk, flags, platform::clock::NowMs()});
        return 1;
    }
    std::vector<KeyRecord> keys;
};

class SlideShowTest : public PanelTest {
protected:
    void SetUp() override
    {
        ::setenv("SLW_REGISTRY_DIR", (folder_.Path() / "config").c_str(), 1);
        PanelTest::SetUp();
        settings_ = std::make_unique<CMgrSettingData>();
        main_->m_pSettings = settings_.get();
        SetSlideShowLibrary(&library_);
        SetSlwLang(&lang_);
        SetKeyboardInput(&keys_);
    }
    void TearDown() override
    {
        library_.Release();  // a worker held by a failed test must not keep the bar from closing
        bar_.reset();
        if (show_)
            DestroyWindow(show_);
        SetSlideShowLibrary(nullptr);
        SetSlwLang(nullptr);
        SetKeyboardInput(nullptr);
        PanelTest::TearDown();
        settings_.reset();
    }

    // The presentation program's show window, with its slide pane where asked.
    HWND OpenShowWindow(RECT rect, bool pane)
    {
        show_ = platform::window::testing::CreateForeignWindow(L"screenClass", L"Slide Show", rect);
        if (pane) {
            WNDCLASSW wc{};
            wc.lpfnWndProc = DefWindowProcW;
            wc.lpszClassName = L"paneClassDC";
            RegisterClassW(&wc);
            CreateWindowExW(0, L"paneClassDC", L"", WS_CHILD | WS_VISIBLE, 10, 10, rect.right - rect.left - 20,
                            rect.bottom - rect.top - 20, show_, nullptr, nullptr, nullptr);
        }
        return show_;
    }
    CDlgSlideShow& MakeBar()
    {
        bar_ = std::make_unique<CDlgSlideShow>();
        EXPECT_TRUE(bar_->Create(IDD_LAYERED_PANEL, nullptr));
        main_->InstallIn(*bar_);
        platform::window::testing::PumpMessages();
        return *bar_;
    }
    // Pumps until the bar's worker has finished its command (it waits for this thread to take its window changes).
    void FinishWorker()
    {
        while (bar_->m_control.IsBusy())
            platform::window::testing::PumpMessages();
    }
    int StoredDword(const wchar_t* name)
    {
        int v = -1;
        return settings_->Registry && settings_->Registry->ReadDWord(name, v) ? v : -1;
    }

    TempFolder folder_;
    std::unique_ptr<CMgrSettingData> settings_;
    FakeLibrary library_;
    FakeLang lang_;
    FakeKeys keys_;
    std::unique_ptr<CDlgSlideShow> bar_;
    HWND show_ = nullptr;
};

}  // namespace slwtest
