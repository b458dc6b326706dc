// The rich-text engine: formatted text with a selection, edited the way the rich edit control is edited
// (replace the selection, read and set the selection's or the default character format) and streamed in and
// out as RTF.
//
// Paragraph marks are kept as CR, as the control keeps them: CR LF and LF given to SetText or ReplaceSel become
// one CR, GetText and GetSelText give CR back, and GetTextLength counts each mark twice (as CR LF), like the
// control's text length, so the last positions below that length may select nothing.
//
// Confined to one thread: an object is used only on the thread that created it (checked in debug builds). Two
// threads that both need rich text each make their own; the engine keeps no global state.
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/richtext/RichCharFormat.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace richtext {

class CRichTextDoc {
  public:
    CRichTextDoc();
    CRichTextDoc(const CRichTextDoc&) = delete;
    CRichTextDoc& operator=(const CRichTextDoc&) = delete;

    // Whole content. SetText gives the new text the default format and puts the caret at 0.
    void SetText(std::wstring_view text);
    std::wstring GetText() const;
    LONG GetTextLength() const; // paragraph marks counted as two
    LONG GetCharCount() const;  // characters, paragraph marks counted once

    // Selection in character positions. (0, -1) selects all; a start of -1 puts the caret at the end; positions
    // past the end are taken as the end; a reversed range is put in order.
    void SetSel(LONG start, LONG end);
    void GetSel(LONG& start, LONG& end) const;
    std::wstring GetSelText() const;
    // Replaces the selection; the new text takes the format of the first replaced character, or at a caret the
    // insertion format. The caret ends behind the new text. Text stops at an embedded NUL, as the control's does.
    void ReplaceSel(std::wstring_view text);

    // Character formats. The selection's format is that of its first character, and the returned mask names
    // the attributes that every selected character shares; an empty selection reports the insertion format, whole.
    RichCharFormat GetDefaultCharFormat() const { return m_default; }
    void SetDefaultCharFormat(const RichCharFormat& format, DWORD mask);
    DWORD GetSelectionCharFormat(RichCharFormat& format) const;
    // On an empty selection this sets the format that the next insertion at the caret takes.
    void SetSelectionCharFormat(const RichCharFormat& format, DWORD mask);

    // The content as runs of equally formatted text, in order; no runs for an empty text.
    std::vector<RichTextRun> GetRuns() const;

    // RTF of the whole content, as the control streams it out.
    std::string GetRtf() const;
    // Replaces the whole content by the RTF; false, with the content unchanged, when the bytes are not RTF.
    bool SetRtf(std::string_view rtf);

    bool IsOwnerThread() const { return std::this_thread::get_id() == m_owner; }

  private:
    uint32_t FormatIndex(const RichCharFormat& format);
    RichCharFormat InsertionFormat() const;
    void Replace(LONG start, LONG end, std::wstring_view text, const RichCharFormat& format);
    void CompactFormats();
    void MaybeCompactFormats();
    void CheckThread() const;

    std::thread::id m_owner;
    std::wstring m_text;
    std::vector<uint32_t> m_charFormat; // index into m_formats, one per character of m_text
    std::vector<RichCharFormat> m_formats;
    std::unordered_multimap<size_t, uint32_t> m_formatLookup; // hash of a format -> its index in m_formats
    RichCharFormat m_default;
    std::optional<RichCharFormat> m_insertFormat; // set on an empty selection, dropped when the caret moves
    size_t m_compactAt = 256;                      // table size at which unused formats are next dropped
    LONG m_selStart = 0;
    LONG m_selEnd = 0;
};

// Text as the control stores it: CR LF and lone LF become CR, and the text ends at the first NUL.
std::wstring NormalizeParagraphMarks(std::wstring_view text);

} // namespace richtext
