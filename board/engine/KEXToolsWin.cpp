/*
 * Implements the Windows platform services: a local timestamp and rich-text conversion in both
 * directions. Each conversion builds a fresh rich-text engine and takes the default face,
 * character set, pitch and size from the font given at construction. The maker copies the
 * process-wide rich-text-without-control flag into each object it creates, so changing the flag
 * affects only clients made afterwards.
 */
#include "board/engine/KEXToolsWin.h"

#include <atomic>
#include <ctime>
#include <cwchar>

namespace {

// The text entry measures font sizes at the control's resolution, which is 96 pixels per inch here.
constexpr int kTextEntryDpi = 96;

std::atomic<bool> g_richTextWithoutControl{false};

} // namespace

CKEXToolsWin::CKEXToolsWin(CCustomRichEditCtrl* richEdit, const LOGFONTW* defaultFont, float defaultFontSize)
    : m_pRichEdit(richEdit), m_defaultFontSize(defaultFontSize)
{
    // With no font the stored font stays zeroed, which gives an empty face name and character set
    // 0.
    if (defaultFont != nullptr) {
        m_defaultFont = *defaultFont;
    }
}

std::wstring CKEXToolsWin::getTimeStamp() const
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // A failed conversion gives an empty timestamp, as does a string too long for the buffer, for
    // which wcsftime returns 0.
    if (localtime_r(&now, &local) == nullptr) {
        return {};
    }
    wchar_t buf[128];
    if (std::wcsftime(buf, 128, L"%Y/%m/%d %H:%M:%S", &local) == 0) {
        return {};
    }
    return buf;
}

KEXRichTextDefaults CKEXToolsWin::RichTextDefaults() const
{
    KEXRichTextDefaults d;
    // The face name is bounded by LF_FACESIZE, since the array need not end with a terminator.
    d.faceName.assign(m_defaultFont.lfFaceName, wcsnlen(m_defaultFont.lfFaceName, LF_FACESIZE));
    d.charSet = m_defaultFont.lfCharSet;
    d.pitchAndFamily = m_defaultFont.lfPitchAndFamily;
    d.fontSize = m_defaultFontSize;
    d.dpi = kTextEntryDpi;
    return d;
}

std::wstring CKEXToolsWin::createRichText(const KEXAttributeList& spans)
{
    // Without a control and without the flag, nothing is converted and the value is empty.
    if (m_pRichEdit == nullptr && !m_richTextWithoutControl) {
        return {};
    }
    try {
        richtext::CRichTextDoc engine;
        return KEXRichTextFromSpans(engine, spans, RichTextDefaults());
    } catch (const std::exception&) {
        return {};
    }
}

KEXAttributeList CKEXToolsWin::splitRichText(const std::wstring& text)
{
    if (m_pRichEdit == nullptr && !m_richTextWithoutControl) {
        return {};
    }
    try {
        richtext::CRichTextDoc engine;
        return KEXRichTextToSpans(engine, text);
    } catch (const std::exception&) {
        return {};
    }
}

CKEXTools* KEXMakeToolsWin(CCustomRichEditCtrl* richEdit, const LOGFONTW* defaultFont, float defaultFontSize)
{
    auto* tools = new CKEXToolsWin(richEdit, defaultFont, defaultFontSize);
    // The flag is read once, when the client is made.
    tools->m_richTextWithoutControl = g_richTextWithoutControl.load();
    return tools;
}

void KEXSetRichTextWithoutControl(bool enabled)
{
    g_richTextWithoutControl = enabled;
}
