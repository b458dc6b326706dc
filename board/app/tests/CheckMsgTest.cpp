// The check-message dialog: suppression by the stored value, the answers and what they store, the button
// layouts of the six kinds, its placement, and the modeless display-change notice.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "board/app/DlgDrawingCheckMsg.h"
#include "board/app/tests/AppWindowsFixture.h"
#include "platform/window/CommCtrl.h"
#include "platform/window/MenuBar.h"

using namespace slwtest;
namespace wt = platform::window::testing;

namespace {

// A dialog that gives its scripted answer as soon as it is up, and counts its showings.
class CScriptedCheckMsg : public CDlgDrawingCheckMsg {
public:
    // The base initialisation runs first because the script below touches m_chkDontShow and reads
    // m_bSuppressed, and both must already be settled. A suppressed dialog gets no scripted
    // answer, since it ends by itself with result 0 and never shows.
    BOOL OnInitDialog() override
    {
        const BOOL result = CDlgDrawingCheckMsg::OnInitDialog();
        if (!m_bSuppressed && m_answer)
            m_answer(*this);
        return result;
    }
    // Only show calls are counted and hides are ignored, so m_shows is the number of times the
    // dialog appeared. The tests compare it with 0 (suppressed) or 1 (asked once).
    void OnShowWindow(BOOL show, UINT status) override
    {
        m_shows += show ? 1 : 0;
        CDlgDrawingCheckMsg::OnShowWindow(show, status);
    }
    // The answer for this run, set by Run; an empty function leaves the dialog waiting with no
    // input.
    std::function<void(CScriptedCheckMsg&)> m_answer;
    int m_shows = 0;
};

// EscThenNo queues Escape before No, so a dialog that ignores Escape still ends on the No that
// follows and returns IDNO. Close sends the system close command rather than pressing a button.
enum class Answer { Ok, No, Esc, EscThenNo, Close };

// The check box is set directly before anything is posted, so whatever the answer stores reflects
// it. The messages are posted rather than sent, so the modal loop handles them after OnInitDialog
// has returned.
std::function<void(CScriptedCheckMsg&)> Script(bool check, Answer answer)
{
    return [check, answer](CScriptedCheckMsg& dialog) {
        if (check)
            dialog.m_chkDontShow.SetCheck(BST_CHECKED);
        switch (answer) {
        case Answer::Ok: dialog.PostMessage(WM_COMMAND, IDOK); break;
        case Answer::No: dialog.PostMessage(WM_COMMAND, CDlgDrawingCheckMsg::kNoButtonId); break;
        case Answer::Esc: dialog.PostMessage(WM_KEYDOWN, VK_ESCAPE); break;
        case Answer::EscThenNo:
            dialog.PostMessage(WM_KEYDOWN, VK_ESCAPE);
            dialog.PostMessage(WM_COMMAND, CDlgDrawingCheckMsg::kNoButtonId);
            break;
        case Answer::Close: dialog.PostMessage(WM_SYSCOMMAND, SC_CLOSE); break;
        }
    };
}

class CheckMsgTest : public AppWindowsTest {
protected:
    // Each call builds a fresh dialog with a fixed message and runs it modally. The showing count
    // is copied out before the dialog goes out of scope, and shows may be null when the caller
    // does not need it.
    INT_PTR Run(int kind, std::function<void(CScriptedCheckMsg&)> answer, int* shows = nullptr)
    {
        CScriptedCheckMsg dialog;
        dialog.m_nKind = kind;
        dialog.m_strMessage = L"The recording was saved.";
        dialog.m_answer = std::move(answer);
        const INT_PTR result = dialog.DoModal();
        if (shows)
            *shows = dialog.m_shows;
        return result;
    }
    // Both corners of the control's screen rectangle are converted into the dialog's client
    // coordinates, so layout checks can compare them with GetClientRect.
    static RECT ClientRectOf(CWnd& dialog, CWnd& control)
    {
        RECT r{};
        control.GetWindowRect(&r);
        dialog.ScreenToClient(&r);
        return r;
    }
};

TEST_F(CheckMsgTest, StoredValueOneEndsTheDialogUnseenWithZero)
{
    // Kinds 0 to 5 and the unlisted kind 9 each get their own value name. A stored 1 must end
    // DoModal with 0 and no showing for every one of them.
    for (int kind : {0, 1, 2, 3, 4, 5, 9}) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        Put(CDlgDrawingCheckMsg::RegistryValueName(kind), 1);
        int shows = -1;
        EXPECT_EQ(Run(kind, Script(false, Answer::Ok), &shows), 0);
        EXPECT_EQ(shows, 0);
    }
    // Checks the name that kind 9 maps to, because the loop below writes that name directly.
    EXPECT_STREQ(CDlgDrawingCheckMsg::RegistryValueName(9), L"ShowScreenClearOffMessage");
    // Any other value, or none, shows the question.
    for (std::optional<int> stored : {std::optional<int>(0), std::optional<int>(2), std::optional<int>()}) {
        // The config tree is removed on each pass so that neither the earlier loop nor the
        // previous pass leaves a value behind. Stored values 0 and 2, and no value at all, must
        // each show the question once and give IDYES on Ok.
        SCOPED_TRACE(stored ? std::to_string(*stored) : "absent");
        RemoveTreeNoFollow(m_dir / "config");
        if (stored)
            Put(L"ShowScreenClearOffMessage", *stored);
        int shows = 0;
        EXPECT_EQ(Run(CDlgDrawingCheckMsg::kScreenClear, Script(false, Answer::Ok), &shows), IDYES);
        EXPECT_EQ(shows, 1);
    }
}

TEST_F(CheckMsgTest, AnswersGiveTheirResultsAndStoreTheBoxOnlyForOkYesAndEsc)
{
    struct Case {
        const char* name;
        int kind;
        bool check;
        Answer answer;
        INT_PTR result;
        std::optional<int> stored;
    };
    // Yes and OK store the box as 1 when checked and 0 when not. No and Close never write a value,
    // and Close returns IDNO in every kind from 0 to 5. Escape in kinds 4 and 5 acts like OK,
    // returning IDOK and storing the box; in kind 1 it is ignored, so the No queued after it
    // decides the result.
    const Case cases[] = {
        {"Yes with the box", 1, true, Answer::Ok, IDYES, 1},
        {"Yes without the box", 2, false, Answer::Ok, IDYES, 0},
        {"No never stores", 1, true, Answer::No, IDNO, std::nullopt},
        {"Esc is ignored in a question", 1, true, Answer::EscThenNo, IDNO, std::nullopt},
        {"OK in the multi-user notice", 0, false, Answer::Ok, IDOK, 0},
        {"OK after recording", 3, true, Answer::Ok, IDOK, 1},
        {"Esc in kind 4 stores the box", 4, true, Answer::Esc, IDOK, 1},
        {"Esc in kind 5 stores the box", 5, false, Answer::Esc, IDOK, 0},
        {"an unknown kind asks like kind 1", 9, true, Answer::Ok, IDYES, 1},
        {"close in kind 0", 0, true, Answer::Close, IDNO, std::nullopt},
        {"close in kind 1", 1, true, Answer::Close, IDNO, std::nullopt},
        {"close in kind 2", 2, true, Answer::Close, IDNO, std::nullopt},
        {"close in kind 3", 3, true, Answer::Close, IDNO, std::nullopt},
        {"close in kind 4", 4, true, Answer::Close, IDNO, std::nullopt},
        {"close in kind 5", 5, true, Answer::Close, IDNO, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With the tree removed, Get returns nullopt unless this very run wrote the value.
        RemoveTreeNoFollow(m_dir / "config");
        EXPECT_EQ(Run(c.kind, Script(c.check, c.answer)), c.result);
        EXPECT_EQ(Get(CDlgDrawingCheckMsg::RegistryValueName(c.kind)), c.stored);
    }
    // Stored by Esc, the next kind-4 notice does not appear.
    RemoveTreeNoFollow(m_dir / "config");
    // Escape with the box checked stores 1 for kind 4. The next kind-4 run therefore returns 0
    // without showing, just as a stored 1 does in the first test.
    EXPECT_EQ(Run(4, Script(true, Answer::Esc)), IDOK);
    int shows = -1;
    EXPECT_EQ(Run(4, Script(false, Answer::Ok), &shows), 0);
    EXPECT_EQ(shows, 0);
}

TEST_F(CheckMsgTest, KindsLayOutTheirButtonsTextsAndIcons)
{
    // The dialogs are modeless and kept alive in this vector, so all six are still on screen when
    // the picture is composed.
    std::vector<std::unique_ptr<CDlgDrawingCheckMsg>> dialogs;
    // The screen rectangle spans two displays side by side, so the six placements below may spread
    // past the first display.
    main_->m_rcScreen = RECT{0, 0, 2 * kDisplayWidth, kDisplayHeight};
    for (int kind = 0; kind <= 5; ++kind) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        auto dialog = std::make_unique<CDlgDrawingCheckMsg>();
        dialog->m_nKind = kind;
        dialog->m_strMessage = L"The recording was saved in the Videos folder.";
        ASSERT_TRUE(dialog->Create(nullptr));
        ASSERT_TRUE(dialog->ShowNotice());
        RECT window{};
        dialog->GetWindowRect(&window);
        const int width = window.right - window.left, height = window.bottom - window.top;
        // Three to a row over both displays, for the picture.
        dialog->SetWindowPos(nullptr, 20 + (kind % 3) * (width + 20), 20 + (kind / 3) * (height + 20), 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

        RECT client{};
        dialog->GetClientRect(&client);
        const RECT ok = ClientRectOf(*dialog, dialog->m_btnOK);
        const RECT no = ClientRectOf(*dialog, dialog->m_btnNo);
        const int bw = ok.right - ok.left;
        // Only kinds 1 and 2 ask Yes or No; every other kind shows a single centred OK.
        const bool question = kind == 1 || kind == 2;
        CString okText, noText, checkText, caption, message;
        dialog->m_btnOK.GetWindowText(okText);
        dialog->m_btnNo.GetWindowText(noText);
        dialog->m_chkDontShow.GetWindowText(checkText);
        dialog->GetWindowText(caption);
        dialog->GetDlgItemText(CDlgDrawingCheckMsg::kMessageId, message);
        EXPECT_EQ(caption.Str(), L"Slatewise");
        EXPECT_EQ(checkText.Str(), L"In the future, do not show me this dialog box");
        EXPECT_FALSE(dialog->m_btnCancel.IsWindowVisible());
        EXPECT_EQ(dialog->m_chkDontShow.GetCheck(), BST_UNCHECKED);
        // The system menu's Close is greyed exactly for the two question kinds.
        const bool closeGreyed =
            (::GetMenuState(::GetSystemMenu(dialog->m_hWnd, FALSE), SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED) != 0;
        EXPECT_EQ(closeGreyed, question);
        if (question) {
            // Yes ends 30 px left of the client centre and No starts 30 px right of it. For
            // example, with a client width of 400 and a button width of 80, Yes is at 200 - 80 -
            // 30 = 90 and No at 230.
            EXPECT_EQ(ok.left, client.right / 2 - bw - 30);
            EXPECT_EQ(no.left, client.right / 2 + 30);
            EXPECT_EQ(no.top, ok.top);
            EXPECT_EQ(no.right - no.left, bw);
            EXPECT_TRUE(dialog->m_btnNo.IsWindowVisible());
            EXPECT_EQ(okText.Str(), L"Yes");
            EXPECT_EQ(noText.Str(), L"No");
            EXPECT_EQ(message.Str(), L"Do you want to clear the screen?");
        } else {
            // A single OK is centred: with a client width of 400 and a button width of 80, it sits
            // at (400 - 80) / 2 = 160.
            EXPECT_EQ(ok.left, (client.right - bw) / 2);
            EXPECT_FALSE(dialog->m_btnNo.IsWindowVisible());
            EXPECT_EQ(okText.Str(), L"OK");
        }
        // Kind 3 shows m_strMessage exactly as given.
        if (kind == 3) {
            EXPECT_EQ(message.Str(), L"The recording was saved in the Videos folder.");
        }
        if (kind == 5) {
            // Kind 5's text has a CRLF break right after "changed.".
            EXPECT_NE(message.Str().find(L"changed.\r\nWhen using"), std::wstring::npos);
        }
        dialogs.push_back(std::move(dialog));
    }
    // Messages are pumped so every dialog has painted before the screen is composed and saved.
    Pump();
    platform::screen::Compose();
    EXPECT_TRUE(platform::screen::WritePng(std::filesystem::path(SLW_TEST_OUTPUT_DIR) / "check-messages.png"));
    // Each dialog shows its icon at (20, 15) of its client area: something other than the dialog face there.
    for (auto& dialog : dialogs) {
        // The sampled point is (20, 15) plus 16 px in each direction. Only the RGB part of the
        // pixel is compared with the face colour, because the top byte is masked off.
        POINT icon{36, 31};
        dialog->ClientToScreen(&icon);
        EXPECT_NE(platform::screen::GetPixel(icon.x, icon.y) & 0xFFFFFF, 0xF0F0F0u) << dialog->m_nKind;
    }
}

TEST_F(CheckMsgTest, PlacedAtTheGivenPositionInsideTheScreenOrCentred)
{
    struct Case {
        const char* name;
        int kind;
        std::optional<CDlgDrawingCheckMsg::Position> position;
        // Expected top-left; -1 for the right or bottom edge of the area, -2 for centred.
        int x, y;
    };
    // (1000, 740) is pulled back so the dialog ends at the display's right and bottom edges, and
    // (-300, -40) is clamped to (0, 0). Kind 1 without a position, kind 0, and kind 2 even with a
    // position are all centred.
    const Case cases[] = {
        {"kind 1 at its position", 1, CDlgDrawingCheckMsg::Position{100, 120}, 100, 120},
        {"kind 1 near the bottom-right corner", 1, CDlgDrawingCheckMsg::Position{1000, 740}, -1, -1},
        {"kind 1 above and left of the area", 1, CDlgDrawingCheckMsg::Position{-300, -40}, 0, 0},
        {"kind 1 without a position is centred", 1, std::nullopt, -2, -2},
        {"kind 0 is centred", 0, std::nullopt, -2, -2},
        {"kind 2 ignores a position", 2, CDlgDrawingCheckMsg::Position{100, 120}, -2, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDlgDrawingCheckMsg dialog;
        dialog.m_nKind = c.kind;
        // The position is a local that outlives Create, because m_pPosition only points at it. It
        // is assigned only when the case has a position.
        CDlgDrawingCheckMsg::Position position = c.position.value_or(CDlgDrawingCheckMsg::Position{0, 0});
        if (c.position)
            dialog.m_pPosition = &position;
        ASSERT_TRUE(dialog.Create(nullptr));
        RECT r{};
        dialog.GetWindowRect(&r);
        const int width = r.right - r.left, height = r.bottom - r.top;
        // As an example, on a 1024-wide display with a 300-wide dialog, -2 gives (1024 - 300) / 2
        // = 362 and -1 gives 724.
        const int x = c.x == -1 ? kDisplayWidth - width : c.x == -2 ? (kDisplayWidth - width) / 2 : c.x;
        const int y = c.y == -1 ? kDisplayHeight - height : c.y == -2 ? (kDisplayHeight - height) / 2 : c.y;
        EXPECT_EQ(r.left, x);
        EXPECT_EQ(r.top, y);
    }
}

TEST_F(CheckMsgTest, ModelessNoticeStaysHiddenWhileItsValueIsOne)
{
    // The value is written before Create, so the notice is suppressed from the start.
    Put(L"MultiDisplayChangeMessage", 1);
    CDlgDrawingCheckMsg notice;
    notice.m_nKind = CDlgDrawingCheckMsg::kDisplayChanged;
    ASSERT_TRUE(notice.Create(nullptr));
    EXPECT_TRUE(notice.m_bSuppressed);
    EXPECT_FALSE(notice.ShowNotice());
    EXPECT_FALSE(notice.IsWindowVisible());
    // Shown the way the main dialog shows it, it hides again.
    notice.ShowWindow(SW_SHOW);
    Pump();
    EXPECT_FALSE(notice.IsWindowVisible());

    // The same window now shows, so ShowNotice reads the stored value afresh on each call rather
    // than relying on what it saw at Create.
    Put(L"MultiDisplayChangeMessage", 0);
    EXPECT_TRUE(notice.ShowNotice());
    EXPECT_TRUE(notice.IsWindowVisible());
    CString message;
    notice.GetDlgItemText(CDlgDrawingCheckMsg::kMessageId, message);
    EXPECT_NE(message.Str().find(L"display environment has been changed."), std::wstring::npos);

    // The box checked and OK pressed: the kept window hides and stays hidden at the next display change.
    notice.m_chkDontShow.SetCheck(BST_CHECKED);
    // The command is sent rather than posted, so it is fully handled before the checks. OK hides
    // the window without destroying it and stores 1 from the checked box.
    notice.SendMessage(WM_COMMAND, IDOK);
    EXPECT_FALSE(notice.IsWindowVisible());
    EXPECT_EQ(Get(L"MultiDisplayChangeMessage"), 1);
    EXPECT_FALSE(notice.ShowNotice());
    EXPECT_FALSE(notice.IsWindowVisible());
}

}  // namespace
