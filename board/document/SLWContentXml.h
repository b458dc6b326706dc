// CSLWContentXml: one save or one load of the native document XML (data/content.xml and data/images/).
// It holds the document object model and the folders, and offers the primitives through which pages, objects
// and backgrounds write and read their elements and attributes.
//
// Results of the element readers: 0 read as stored, 1 read with a correction, 2 element skipped, below 0 failure.
// Results of the writers: 0 written, -5 an attribute or element could not be written, -6 the disk was full.
// Steps combine by the worst-of rule (CombineResults).
#pragma once

#include "platform/base/CString.h"
#include "platform/base/Collections.h"
#include "platform/base/GdiplusTypes.h"
#include "platform/xml/XmlDom.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CDIB;
class CPictureBudget;
class CSLWImageData;
class PictureWriteQueue;

// Element kinds of the document.
enum {
    XML_ELEMENT_NONE = 0,
    XML_ELEMENT_ROOT = 1,
    XML_ELEMENT_PAGE = 2,
    XML_ELEMENT_OBJECT = 3,
};

// Read results and write results shared by every element reader and writer.
enum {
    XML_READ_OK = 0,
    XML_READ_CORRECTED = 1,
    XML_READ_SKIPPED = 2,
    XML_WRITE_FAILED = -5,
    XML_DISK_FULL = -6,
};

struct CImageFileInfo {
    CSLWImageData* m_pData = nullptr; // not owned: the picture the file holds
    CString m_strPath;                // relative to the data folder, as written into the document
    int m_bAlpha = 0;
};

// Worst-of: a negative step result replaces the combined one (the more negative wins), otherwise the larger
// value wins.
int CombineResults(int combined, int step);
// True when a sequence of steps must stop after this combined result.
inline bool StopsSequence(int combined)
{
    return combined < 0 || combined == XML_READ_SKIPPED;
}

// The six-decimal number text: "-"?, integer part, ".", six truncated decimal places.
CString FormatNumberText(float value);
void AppendNumberText(std::wstring& out, float value);
void AppendNumberText(std::string& out, float value);
// CheckNumberText in decimal mode and ParseNumber in one pass; false when the text is not a number.
bool ParseNumberText(std::wstring_view text, float& value);
bool ParseNumberText(std::string_view text, float& value);
// ParseNumberText of the text up to its first comma (or its end), in one scan for the plain shape of a number in a
// point list; the length read, or npos when that piece is not a number.
size_t ParseNumberBeforeComma(std::string_view text, float& value);
// Numbers separated by runs of commas, one of which may end the text; every piece, the first included, must be a
// number. Appends them to `out`; false at the first piece that is not one.
bool ParseNumberList(std::string_view text, std::vector<float>& out);
// Decimal mode: digits, a leading sign, dots neither first nor last. Hex mode: 0-9 and a-f after lower-casing.
bool CheckNumberText(const CString& text, bool hexadecimal);
// Reads a text that passed CheckNumberText in decimal mode.
float ParseNumber(const CString& text);
// "none" for 0, else "#AARRGGBB".
CString FormatColorText(Gdiplus::ARGB color);
// TRUE for "none" (isNone 1, color 0) or "#" with eight hex digits (isNone 0).
BOOL ParseColorText(const CString& text, int& isNone, Gdiplus::ARGB& color);

// The kind of an element by its name (compared in lower case); `type` gets the GraphicType for kind 3, else 0.
int GetElementType(IXMLDOMElement* element, int& type);

// A description of the system the document was saved on, for the root's "os" attribute.
CString GetOSDescription();
// Local time "%Y/%m/%d %H:%M:%S"; empty when it cannot be formatted.
CString GetCurrentDateTimeText();

class CSLWContentXml {
  public:
    static constexpr const wchar_t* kNamespace = L"http://www.w3.org/2001/XMLSchema-instance";
    static constexpr const wchar_t* kApplication = L"Slatewise Ver.5.20";
    static constexpr const wchar_t* kFileType = L"slw-data";

    CSLWContentXml();
    ~CSLWContentXml();
    CSLWContentXml(const CSLWContentXml&) = delete;
    CSLWContentXml& operator=(const CSLWContentXml&) = delete;

    // Document frame.
    int Open(const CString& documentPath, const CString& workFolder, const CString& dataFolder, int mode,
             const wchar_t* mimeType, int width, int height, int screen);
    int BeginSave(int width, int height, int screen);
    int Save();
    int Load();
    void WriteRootAttributes();
    int ReadRootAttributes(const CString& contentPath);
    void Release();
    // Makes this a reader of the document `source` has loaded, with a picture list of its own: pages can be read
    // through several such readers at once, since reading never changes the document.
    void ShareLoadedDocument(const CSLWContentXml& source);

    CString GetContentPath() const;
    CString GetImagesPath() const;

    // Primitives.
    int CreateDocument();
    BOOL CreateElement(IXMLDOMElement& element, int kind, int type);
    void AppendIndent(IXMLDOMNode* node, int depth);
    BOOL SetAttribute(IXMLDOMElement* element, const wchar_t* name, const CString& text);
    BOOL GetAttribute(IXMLDOMElement* element, const wchar_t* name, CString& text);
    // Long attributes built as bytes (point lists) skip the wide text; the read view lasts until the element
    // changes.
    BOOL SetAttributeUtf8(IXMLDOMElement* element, const wchar_t* name, std::string_view text);
    BOOL GetAttributeUtf8(IXMLDOMElement* element, const wchar_t* name, std::string_view& text);
    BOOL SetFloatAttribute(IXMLDOMElement* element, const wchar_t* name, float value);
    BOOL GetFloatAttribute(IXMLDOMElement* element, const wchar_t* name, float& value);
    BOOL SetColorAttribute(IXMLDOMElement* element, const wchar_t* name, Gdiplus::ARGB color);
    BOOL GetColorAttribute(IXMLDOMElement* element, const wchar_t* name, int& isNone, Gdiplus::ARGB& color);
    BOOL SetBase64Attribute(IXMLDOMElement* element, const BYTE* data, int size);
    // Without a buffer: the decoded size. With one: fails when the decoded size exceeds `size`.
    BOOL GetBase64Attribute(IXMLDOMElement* element, BYTE* buffer, int& size);
    void MakeImageFileName(CString& fullPath, CString& relativePath);
    // From now on the pictures of WritePicture are encoded on helper threads while the pages are written (when
    // the process may use more than one processor).
    void WritePicturesInParallel();
    // Writes `dib` as the document's picture type to `fullPath`: at once, or queued after WritePicturesInParallel
    // (the picture must then stay unchanged until FinishPictures). 0, XML_DISK_FULL or XML_WRITE_FAILED; a queued
    // picture gives 0 here and its result through FinishPictures.
    int WritePicture(const CString& fullPath, CDIB& dib, BOOL withAlpha);
    // Waits for the queued pictures: 0, or the result of the first one that failed, in the order of the calls.
    // Save waits for them before it writes the content file.
    int FinishPictures();
    void AddImageFile(const CString& relativePath, CSLWImageData* data, int alpha);
    // The relative path already written for this picture, or empty.
    CString FindImageFile(const CSLWImageData* data) const;
    // Resolves a picture reference of the document inside the data folder. A reference that is absolute, has a
    // drive or root, or leads out of the data folder (".." or a link) resolves to nothing: FALSE.
    BOOL ResolveDataPath(const CString& relativePath, CString& fullPath) const;

    // What is left of the decode budget of the document's pictures, shared with the readers made by
    // ShareLoadedDocument; null before the document is opened.
    CPictureBudget* PictureBudget() const { return m_pictureBudget.get(); }

    MSXML2::XmlDocument* GetDocument() const { return m_pDoc.get(); }
    IXMLDOMElement* GetRoot() { return m_pRoot ? &m_root : nullptr; }

    int m_nMode = -1;
    CString m_strDocumentPath;
    CString m_strWorkFolder;
    CString m_strDataFolder;
    int m_nImageCount = 0;
    CString m_strVersion, m_strXmlns, m_strApplication, m_strFileType, m_strOs, m_strDate;
    float m_fWidth = 0, m_fHeight = 0, m_fScreen = 0;
    CString m_strMimeType;
    CArray<CImageFileInfo> m_imageFiles;

  private:
    std::unique_ptr<PictureWriteQueue> m_pictureWrites;
    std::shared_ptr<CPictureBudget> m_pictureBudget;
    std::shared_ptr<MSXML2::XmlDocument> m_pDoc;
    bool m_pRoot = false;
    IXMLDOMElement m_root;
};
