// Platform services of the file engine: the settings a request needs (working folder, whom to notify, names,
// document size) and the rendering and rich-text operations a conversion cannot do with text alone.
// The base class keeps the settings and answers every rendering operation inertly (false / empty).
#pragma once

#include "board/engine/KEXTypes.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class CKEXTools {
  public:
    CKEXTools();
    // Clears the process-wide tools pointer when it names this object, so nothing reaches a freed object.
    virtual ~CKEXTools();
    CKEXTools(const CKEXTools&) = delete;
    CKEXTools& operator=(const CKEXTools&) = delete;

    virtual void setWorkingPath(const std::wstring& path);
    virtual void setResultCallback(KEXResultCallback callback);
    virtual void setUserData(void* userData);
    virtual void setApplicationName(const std::wstring& name);
    virtual void setOsName(const std::wstring& name);
    virtual void setDocumentSize(const std::wstring& width, const std::wstring& height);

    virtual std::wstring getWorkingPath() const;
    virtual KEXResultCallback getResultCallback() const;
    virtual void* getUserData() const;
    virtual std::wstring getApplicationName() const;
    virtual std::wstring getOsName() const;
    // Local time "%Y/%m/%d %H:%M:%S" in the platform implementation; empty here.
    virtual std::wstring getTimeStamp() const;
    virtual std::wstring getDocumentWidth() const;
    virtual std::wstring getDocumentHeight() const;

    // Renders a polygon shape into a PNG at `path`; writes "x", "y", "width", "height" of the picture into
    // `placement`.
    virtual bool createPolygonImage(const std::wstring& path, const KEXAttributeMap& attributes,
                                    KEXAttributeMap& placement);
    virtual bool createEllipseImage(const std::wstring& path, const KEXAttributeMap& attributes);
    // Text spans to the native rich-text value (base64 of RTF), and back.
    virtual std::wstring createRichText(const KEXAttributeList& spans);
    virtual KEXAttributeList splitRichText(const std::wstring& text);
    virtual bool createBGLineupImage(const std::wstring& path, const KEXAttributeMap& attributes,
                                     const std::vector<std::wstring>& imagePaths);
    virtual bool createBGImage(const std::wstring& path, const KEXAttributeMap& pageAttributes,
                               const KEXAttributeMap& placement);
    virtual bool createBGRepeatedImage(const std::wstring& path, const KEXAttributeMap& attributes);
    virtual bool createBGPatternImage(const std::wstring& path, const KEXAttributeMap& attributes,
                                      std::int32_t columnCount, const std::wstring& patternName);

  private:
    // Setters run on the requesting thread, getters on the engine's threads.
    mutable std::mutex m_mutex;
    std::wstring m_workingPath;
    KEXResultCallback m_resultCallback = nullptr;
    void* m_userData = nullptr;
    std::wstring m_applicationName;
    std::wstring m_osName;
    std::wstring m_documentWidth = L"0";
    std::wstring m_documentHeight = L"0";
};

class CCustomRichEditCtrl;
struct LOGFONTW;

// Makes the platform services object of a new engine client, given the canvas's text-entry control, its
// default font (only face name, character set and pitch-and-family matter) and font size. The program installs
// the maker of its rendering and rich-text services at start-up; without one a client gets the inert base class.
using KEXToolsMaker = CKEXTools* (*)(CCustomRichEditCtrl* richEdit, const LOGFONTW* defaultFont, float defaultFontSize);
void KEXSetToolsMaker(KEXToolsMaker maker);
KEXToolsMaker KEXGetToolsMaker();

// The process-wide platform services: the tools of the engine client whose request runs (or that registered
// last). Not owned. Null when none are installed; the engine, the converters and the KEX helpers then skip the
// services.
CKEXTools* KEXGetTools();
void KEXSetTools(CKEXTools* tools);
