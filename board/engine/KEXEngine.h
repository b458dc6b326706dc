// The file engine: one load or save at a time, validated on the caller's thread, converted on a task thread of
// its own and reported through the result callback of the process-wide platform services.
#pragma once

#include "board/engine/KEXTypes.h"

#include <boost/filesystem/path.hpp>
#include <map>
#include <memory>
#include <string>

class CBaseConverter;

class CKEXEngine {
  public:
    // Switches the logging core off for the whole process.
    CKEXEngine();
    // Does not wait for a running task: the task owns copies of everything it uses.
    virtual ~CKEXEngine();
    CKEXEngine(const CKEXEngine&) = delete;
    CKEXEngine& operator=(const CKEXEngine&) = delete;

    // The working folder's "data" sub-folder, fixed on the first call that finds valid platform services.
    std::wstring getDataPath();
    // Start a load or save and return at once; every outcome arrives through the result callback.
    void read();
    void write();

    std::wstring readSrcPath;  // the package to load
    std::wstring writeDstPath; // the package to write
    std::string password;      // legacy narrow password of the next load

  private:
    std::wstring m_dataPath;
};

// Makes the converter of one package kind. The program registers the converters it links (native .slw,
// .iwb, .kwf, .kwf2) at start-up; an extension without one ends its request with the failure status.
using KEXConverterMaker = std::unique_ptr<CBaseConverter> (*)();
void KEXRegisterConverter(const std::wstring& extension, KEXConverterMaker maker);
// The converter for a package path, chosen by its extension without regard to case. Throws std::runtime_error
// "invalid file extention <ext>" when no converter takes it.
std::unique_ptr<CBaseConverter> createConverter(const std::wstring& path);

// Load and save bodies (run on the task thread); they return the pipeline's result and always notify.
bool KEXReadTask(std::wstring readSrcPath, std::wstring dataPath, std::string password);
bool KEXWriteTask(std::wstring dataPath, std::wstring writeDstPath);
// The numbers file creators last handed out on this thread, per folder and pattern (CFileCreator::uniqueFileName).
// Each read and write task starts with none, as on a thread of its own.
std::map<std::wstring, unsigned long long>& KEXThreadFileNumbers();

// Starts a notification thread that waits `delayMs` on the monotonic clock and then calls the result callback
// of the process-wide platform services with (status, map, userData).
void KEXNotifyResult(int delayMs, int status, KEXResultMap resultMap, void* userData);
void KEXNotifyTask(int delayMs, int status, KEXResultMap resultMap, void* userData);

// True when platform services are installed with a working folder and a result callback.
bool KEXToolsIsValidate();
boost::filesystem::path KEXToolsGetWorkingPath();
std::wstring KEXToolsGetDocumentHeight();

// Copies a file, or a folder with everything below it, to a target that must not exist yet. Throws on failure
// (missing source, existing target, something that is neither file nor folder, file-system errors); symbolic
// links are not followed.
bool KEXRecursiveCopy(const boost::filesystem::path& source, const boost::filesystem::path& target);
// Copies one file between working folders, overwriting an existing target only when asked. The copy is a step of
// a load or save, never the user's file, so it is not flushed to the disk (Boost's copy_file syncs every file).
// Failures throw boost::filesystem::filesystem_error, as Boost's copy_file does.
void KEXCopyWorkingFile(const boost::filesystem::path& source, const boost::filesystem::path& target, bool overwrite);
