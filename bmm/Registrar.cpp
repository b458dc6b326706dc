/*
 * Writes and removes slwbmm's COM registration under HKEY_CLASSES_ROOT. SetText creates a key and
 * stores a REG_SZ as UTF-16LE bytes with its terminator; RemoveTree deletes a key with everything
 * below it and counts a missing key as done. Most functions batch their calls in a braced list
 * given to FirstFailure: all calls run in list order first, then the first error is returned, so
 * one failure does not stop later writes or removals. RegisterAppIdScript differs, skipping its
 * second write after a failed first.
 */
#include "bmm/Registrar.h"

#include "bmm/slwbmmIds.h"
#include "platform/base/StrConv.h"
#include "platform/registry/Registry.h"

#include <filesystem>
#include <initializer_list>

namespace slwbmm {

namespace {

// Creates the key under HKEY_CLASSES_ROOT and, with a value name (nullptr: the default value), sets a text.
LONG SetText(const std::wstring& keyPath, const wchar_t* valueName, const std::wstring* value)
{
    HKEY key = nullptr;
    LONG rc = RegCreateKeyExW(HKEY_CLASSES_ROOT, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                              nullptr, &key, nullptr);
    if (rc != ERROR_SUCCESS)
        return rc;
    // A null value only creates the key.
    if (value) {
        // The terminator is appended before conversion, so the byte count passed includes it.
        const std::string bytes = WideToUtf16LEBytes(*value + L'\0');
        rc = RegSetValueExW(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(bytes.data()),
                            static_cast<DWORD>(bytes.size()));
    }
    // The key is closed whether or not the set succeeded; rc is the set's result.
    RegCloseKey(key);
    return rc;
}

LONG SetText(const std::wstring& keyPath, const wchar_t* valueName, const std::wstring& value)
{
    return SetText(keyPath, valueName, &value);
}

LONG CreateKey(const std::wstring& keyPath)
{
    // An empty key such as Programmable, whose presence is its only content.
    return SetText(keyPath, nullptr, nullptr);
}

// Removes the key with everything below it; a key that is already gone is no failure.
LONG RemoveTree(const std::wstring& keyPath)
{
    const LONG rc = RegDeleteTreeW(HKEY_CLASSES_ROOT, keyPath.c_str());
    // Treating a missing key as success lets unregistering run again after a partial or earlier
    // removal.
    return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc;
}

LONG FirstFailure(std::initializer_list<LONG> results)
{
    for (const LONG rc : results)
        if (rc != ERROR_SUCCESS)
            return rc;
    return ERROR_SUCCESS;
}

// Key paths are built once at static initialisation from the ids in slwbmmIds.h.
const std::wstring kAppIdKey = std::wstring(L"AppID\\") + kAppId;
const std::wstring kExeKey = L"AppID\\slwbmm.EXE";
const std::wstring kClsidKey = std::wstring(L"CLSID\\") + kClsid;
const std::wstring kTypeLibKey = std::wstring(L"TypeLib\\") + kLibid;
const std::wstring kInterfaceKey = std::wstring(L"Interface\\") + kIid;

} // namespace

LONG RegisterAppIdScript()
{
    LONG rc = SetText(kAppIdKey, nullptr, std::wstring(kServiceName));
    if (rc == ERROR_SUCCESS)
        rc = SetText(kExeKey, L"AppID", std::wstring(kAppId));
    return rc;
}

LONG UnregisterAppIdScript()
{
    // Both removals run, the exe key first.
    return FirstFailure({RemoveTree(kExeKey), RemoveTree(kAppIdKey)});
}

LONG RegisterClassScript(const std::wstring& programPath)
{
    const std::wstring progId = kProgId;
    const std::wstring independent = kVersionIndependentProgId;
    // The class key is replaced whole, so nothing of an older registration lingers in it.
    LONG rc = RemoveTree(kClsidKey);
    // A failed removal stops before any write, so new values never mix with old ones.
    if (rc != ERROR_SUCCESS)
        return rc;
    return FirstFailure({
        SetText(progId, nullptr, std::wstring(kClassName)),
        SetText(progId + L"\\CLSID", nullptr, std::wstring(kClsid)),
        SetText(independent, nullptr, std::wstring(kClassName)),
        SetText(independent + L"\\CLSID", nullptr, std::wstring(kClsid)),
        SetText(independent + L"\\CurVer", nullptr, progId),
        SetText(kClsidKey, nullptr, std::wstring(kClassName)),
        SetText(kClsidKey, L"AppID", std::wstring(kAppId)),
        SetText(kClsidKey + L"\\ProgID", nullptr, progId),
        SetText(kClsidKey + L"\\VersionIndependentProgID", nullptr, independent),
        CreateKey(kClsidKey + L"\\Programmable"),
        SetText(kClsidKey + L"\\LocalServer32", nullptr, programPath),
        SetText(kClsidKey + L"\\TypeLib", nullptr, std::wstring(kLibid)),
    });
}

LONG UnregisterClassScript()
{
    // The ProgIDs sit directly under HKEY_CLASSES_ROOT; all three removals run.
    return FirstFailure({RemoveTree(kProgId), RemoveTree(kVersionIndependentProgId), RemoveTree(kClsidKey)});
}

LONG RegisterTypeLibrary(const std::wstring& programPath)
{
    const std::wstring version = kTypeLibKey + L"\\" + kLibVersion;
    // HELPDIR is the program's folder, found by going through a path to take its parent.
    const std::wstring folder = PathToWide(WideToPath(programPath).parent_path());
    return FirstFailure({
        SetText(version, nullptr, std::wstring(kTypeLibHelp)),
        SetText(version + L"\\0\\win64", nullptr, programPath),
        SetText(version + L"\\FLAGS", nullptr, std::wstring(L"0")),
        SetText(version + L"\\HELPDIR", nullptr, folder),
        SetText(kInterfaceKey, nullptr, std::wstring(kInterfaceName)),
        SetText(kInterfaceKey + L"\\ProxyStubClsid32", nullptr, std::wstring(kAutomationProxyStub)),
        SetText(kInterfaceKey + L"\\TypeLib", nullptr, std::wstring(kLibid)),
        SetText(kInterfaceKey + L"\\TypeLib", L"Version", std::wstring(kLibVersion)),
    });
}

LONG UnregisterTypeLibrary()
{
    // Interface\{IID} is removed before TypeLib\{LIBID}; both removals run.
    return FirstFailure({RemoveTree(kInterfaceKey), RemoveTree(kTypeLibKey)});
}

} // namespace slwbmm
