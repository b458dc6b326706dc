// The language table: every user-visible text by id, from the language file of the configured language (with
// the built-in English text for ids the file lacks) or, when that file yields no text at all, from the built-in
// English table; with the user-interface font and the reading direction of the language.
#pragma once

#include "board/services/TextId.h"
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"
#include "platform/gdi/Gdi.h"

#include <map>

// The user-interface font, owned: created from the arguments of the system's font creation, deleted with the
// object. Dialogs and controls take its handle.
class CLanguageFont {
  public:
    CLanguageFont() = default;
    ~CLanguageFont() { DeleteObject(); }
    CLanguageFont(const CLanguageFont&) = delete;
    CLanguageFont& operator=(const CLanguageFont&) = delete;

    // Replaces a font made before. FALSE when the drawing layer refuses the font.
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                    BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                    BYTE pitchAndFamily, LPCWSTR faceName);
    BOOL DeleteObject();
    HFONT GetSafeHandle() const { return m_font; }
    operator HFONT() const { return m_font; }
    // The description the font was made from; FALSE while there is no font.
    BOOL GetLogFont(LOGFONTW* logFont) const;

  private:
    HFONT m_font = nullptr;
    LOGFONTW m_logFont{};
};

class CMgrLanguage {
  public:
    CMgrLanguage() = default;
    ~CMgrLanguage();
    CMgrLanguage(const CMgrLanguage&) = delete;
    CMgrLanguage& operator=(const CMgrLanguage&) = delete;

    // The program's folder with a trailing separator; FALSE when the program's path cannot be read.
    BOOL LoadModuleFolder(CString& folder);
    // Loads languages/language<code>.ini from the program's folder: the file's texts, and the built-in English
    // text for every id the file lacks. FALSE, with nothing changed, when the folder or the file cannot be found
    // or the code is not a plain name; FALSE too when the file holds no text (the name, font, size, charset and
    // direction read from it stay then, and the table is left as it was).
    BOOL LoadLanguageFile(LPCWSTR code);
    // The same for a language file named in full (a program that keeps its languages elsewhere).
    BOOL LoadLanguageFileFromPath(const CString& fileName);
    // The built-in English texts with their font; always TRUE.
    BOOL LoadDefaultTexts();
    // FALSE with `text` untouched while the table is empty; otherwise `text` is the id's text, or empty and FALSE
    // when the id has none.
    BOOL Lookup(TextId id, CString& text) const;

    CString ModuleFolder;
    CString LanguageName;
    int FontSize = 0;
    int FontSizeAdjustment = 0;
    CString FaceName;
    CLanguageFont UiFont;
    int Charset = 0;
    bool RightToLeft = false;
    std::map<TextId, CString> Texts;

  private:
    void CreateUiFont();
};

// The text of an id; empty when the id has none or the table is empty.
CString GetLangText(const CMgrLanguage& language, TextId id);

// Fills the "%s" of a text (the path of texts 33 and 384) by plain replacement: a language text is outside
// input and is never used as a format, so any other "%" sequence in it stays as it is.
CString FillTextPlaceholder(const CString& text, const CString& value);
