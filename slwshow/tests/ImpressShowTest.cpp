// slwshow against a real LibreOffice Impress on a private X server: the version, the show's commands read back
// through UNO, and an office that is gone or hung.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/window/tests/XServer.h"
#include "slwshow/SlideShowExports.h"
#include "slwshow/testing/ImpressSession.h"

// LibreOffice's bridge library keeps a small per-connection record to the end of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libbinaryurplo.so\n"; }

namespace {

using slwshow::testing::ImpressSession;
using Clock = std::chrono::steady_clock;

// One office for the whole program: starting LibreOffice is slow.
class ImpressShow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (ImpressSession::OfficeProgram().empty())
            return;
        server_ = new slwtest::XServer;
        folder_ = new std::string(std::filesystem::temp_directory_path() /
                                  ("slwshow-impress-" + std::to_string(getpid())));
        const std::string pipe = "slwshow-test-" + std::to_string(getpid());
        setenv("SLWSHOW_OFFICE_PIPE", pipe.c_str(), 1);
        office_ = new ImpressSession(server_->Display(), pipe, *folder_);
        started_ = office_->Start() && office_->CreatePresentation(3);
    }
    static void TearDownTestSuite()
    {
        delete office_;
        office_ = nullptr;
        delete server_;
        server_ = nullptr;
        if (folder_) {
            std::error_code ec;
            std::filesystem::remove_all(*folder_, ec);
            delete folder_;
            folder_ = nullptr;
        }
        unsetenv("SLWSHOW_OFFICE_PIPE");
    }
    void SetUp() override
    {
        if (ImpressSession::OfficeProgram().empty())
            GTEST_SKIP() << "LibreOffice is not installed (scripts/install-deps.sh installs libreoffice-impress)";
        ASSERT_TRUE(started_) << office_->Error();
    }

    static inline slwtest::XServer* server_ = nullptr;
    static inline std::string* folder_ = nullptr;
    static inline ImpressSession* office_ = nullptr;
    static inline bool started_ = false;
};

template <class F>
bool Eventually(F&& f, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    const auto end = Clock::now() + limit;
    while (!f()) {
        if (Clock::now() >= end)
            return false;
        usleep(50000);
    }
    return true;
}

TEST_F(ImpressShow, CommandsDriveTheRunningShowAndFailWithoutOne)
{
    EXPECT_EQ(GetOfficeVersionCore(), 7) << "the installed LibreOffice is 7.x";
    EXPECT_EQ(SlideShowControlCore(1, 0, 0), 0) << "no show runs yet";

    ASSERT_TRUE(office_->StartShow()) << office_->Error();
    EXPECT_EQ(office_->CurrentSlide(), 0);
    // LibreOffice drops a step that arrives while it is still starting a slide (on a loaded machine even after
    // the slide is on the screen), and for that moment may name no show controller (the command then gives 0),
    // as it drops a click then; a person clicks again, and so does this test. Every step must arrive at its slide.
    auto step = [](int command, int slide) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            SlideShowControlCore(command, 0, 0);
            if (Eventually([&] { return office_->SettledOn(slide); }, std::chrono::seconds(5)))
                return true;
            if (office_->CurrentSlide() != slide - (command == 1 ? 1 : -1))
                return false;  // it moved elsewhere: a fault, not a dropped step
        }
        return false;
    };
    EXPECT_TRUE(step(1, 1)) << office_->CurrentSlide();
    EXPECT_TRUE(step(1, 2)) << office_->CurrentSlide();
    EXPECT_TRUE(step(2, 1)) << office_->CurrentSlide();

    // Pointer, ink and colour reach the controller; unknown commands and pointer types are refused.
    EXPECT_EQ(SlideShowControlCore(3, 2, 0), 1);
    EXPECT_EQ(SlideShowControlCore(5, 2, 0x0000FF), 1);
    EXPECT_EQ(SlideShowControlCore(4, 0, 0), 1);
    EXPECT_EQ(SlideShowControlCore(3, 1, 0), 1);
    EXPECT_EQ(SlideShowControlCore(3, 6, 0), 0);
    EXPECT_EQ(SlideShowControlCore(7, 0, 0), 0);

    EXPECT_EQ(SlideShowControlCore(6, 0, 0), 1);
    EXPECT_TRUE(Eventually([] { return !office_->IsShowRunning(); }));
    EXPECT_EQ(SlideShowControlCore(1, 0, 0), 0);
    EXPECT_EQ(GetOfficeVersionCore(), 7) << "the office still runs without a show";
}

// Declared after the command test: gtest runs a suite's cases in order, and this one ends the office.
TEST_F(ImpressShow, AHungOrEndedOfficeIsNoPresentationProgramWithinTheTimeLimit)
{
    ASSERT_GT(office_->Pid(), 0);
    ASSERT_TRUE(office_->IsShowRunning() || office_->StartShow()) << office_->Error();

    kill(office_->Pid(), SIGSTOP);
    auto begin = Clock::now();
    EXPECT_EQ(GetOfficeVersionCore(), 0);
    EXPECT_EQ(SlideShowControlCore(1, 0, 0), 0);
    EXPECT_LT(Clock::now() - begin, std::chrono::seconds(8)) << "each call is bounded";
    kill(office_->Pid(), SIGCONT);
    // The late call finishes once the office answers again; then calls reach it again.
    EXPECT_TRUE(Eventually([] { return GetOfficeVersionCore() == 7; }));

    office_->Kill();
    begin = Clock::now();
    EXPECT_EQ(GetOfficeVersionCore(), 0);
    EXPECT_EQ(SlideShowControlCore(1, 0, 0), 0);
    EXPECT_LT(Clock::now() - begin, std::chrono::seconds(2));
}

}  // namespace
