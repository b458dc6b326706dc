// The rich-text services of the platform services: text spans to the native rich-text value (the base64 text of
// a text object's RTF) and back, worked out in the rich-text engine.
//
// Span maps carry "CDATA", "fill", "fontFamily", "fontSize", "fontStretch", "fontStyle", "fontWeight",
// "textAlign" and "textDecoration". Texts and face names in them are byte-widened UTF-8: every byte of the UTF-8
// encoding held as one wide character, in both directions.
#pragma once

#include "board/engine/KEXTypes.h"
#include "platform/base/WinTypes.h"
#include "platform/richtext/RichTextDoc.h"

#include <string>

// What a new text starts with: the canvas's text-entry font and size (pixels at `dpi`).
struct KEXRichTextDefaults {
    std::wstring faceName;
    BYTE charSet = 0;
    BYTE pitchAndFamily = 0;
    float fontSize = 0;
    int dpi = 96;
};

// Builds the document from the spans in `engine` (emptied before and after) and returns its value.
std::wstring KEXRichTextFromSpans(richtext::CRichTextDoc& engine, const KEXAttributeList& spans,
                                  const KEXRichTextDefaults& defaults);
// Cuts a value into spans of equal format, in text order; no spans for an empty or undecodable value.
KEXAttributeList KEXRichTextToSpans(richtext::CRichTextDoc& engine, const std::wstring& value);

// "#rrggbb" in lower-case hexadecimal.
std::wstring formatColorText(COLORREF color);
// "#RRGGBB" of exactly seven characters to a colour; anything else (names, "none", "") is black.
COLORREF parseColorText(const std::wstring& text);
// The low byte of every character, and the reverse.
std::string narrowByTruncation(const std::wstring& text);
std::wstring widenBytes(const std::string& bytes);
// Base64 without line breaks; decoding stops at the first zero byte and gives no bytes for an undecodable text.
std::wstring base64Encode(const std::string& bytes);
std::string base64Decode(const std::wstring& text);
