/*
 * Tests three services against the m_home and m_dir folders that SettingsTestBase provides. The
 * documents cases rewrite ~/.config/user-dirs.dirs and XDG_DOCUMENTS_DIR before each call to
 * GetDocumentsFolder. The save-folder cases point XDG_DOCUMENTS_DIR into m_dir and check the
 * returned path, the out-parameter, the optional "created" flag and the subfolder made inside. The
 * flag is true whenever the folder was not already a directory, even when making it fails. The
 * audio test installs a device list through ScopedFakeCaptureDevices and checks which names
 * EnumAudioInputDevices keeps and in what order.
 */
#include "board/services/DefaultSaveFolder.h"

#include "board/services/AudioDevices.h"
#include "board/services/tests/SettingsTestEnv.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

class DefaultSaveFolderTest : public SettingsTestBase {};

TEST_F(DefaultSaveFolderTest, DocumentsFolderComesFromTheUsersDirectories)
{
    const fs::path configured = m_home / "Dokumente";
    const fs::path fromEnv = m_dir / "elsewhere";
    // The same folder as the "$HOME/Dokumente" line but written absolute, so both spellings must
    // resolve to one path.
    const std::string absoluteLine = "XDG_DOCUMENTS_DIR=\"" + configured.string() + "\"";
    fs::create_directories(m_home / ".config");
    const struct {
        const char* what;
        // Null means the file is removed and not rewritten for that case.
        const char* userDirsLine; // null: no user-dirs.dirs
        const char* env;          // XDG_DOCUMENTS_DIR
        fs::path expected;
    } cases[] = {
        {"plain home", nullptr, nullptr, m_home / "Documents"},
        {"user-dirs with $HOME", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"", nullptr, configured},
        {"user-dirs absolute", absoluteLine.c_str(), nullptr, configured},
        {"user-dirs relative is ignored", "XDG_DOCUMENTS_DIR=\"Dokumente\"", nullptr, m_home / "Documents"},
        {"environment first", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"", fromEnv.c_str(), fromEnv},
    };
    // The file is deleted at the start of every case so a line written for an earlier case cannot
    // leak into the next.
    for (const auto& c : cases) {
        fs::remove(m_home / ".config" / "user-dirs.dirs");
        if (c.userDirsLine) {
            std::ofstream out(m_home / ".config" / "user-dirs.dirs");
            // The comment line and the desktop entry come first, so the lookup has to pick the
            // documents key out of other lines.
            out << "# written by a test\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n" << c.userDirsLine << "\n";
        }
        // The overwrite argument of 1 replaces a value left by an earlier case, and null cases
        // unset the variable. Only the last case sets it, so the earlier ones read the file or
        // fall back to Documents.
        c.env ? ::setenv("XDG_DOCUMENTS_DIR", c.env, 1) : ::unsetenv("XDG_DOCUMENTS_DIR");
        EXPECT_EQ(GetDocumentsFolder(), PathToWide(c.expected)) << c.what;
        // The lookup also creates the folder it returns, including the plain m_home/Documents
        // fallback.
        EXPECT_TRUE(fs::is_directory(c.expected)) << c.what;
    }
}

TEST_F(DefaultSaveFolderTest, SlatewiseFolderAndItsKwf2FolderAreMadeOnce)
{
    ::setenv("XDG_DOCUMENTS_DIR", (m_dir / "Docs/").c_str(), 1); // a trailing separator gets no second one
    // Starting from "stale" shows the out-parameter is replaced, not appended to.
    CString folder = L"stale";
    bool created = false;
    // The environment value ends in a separator, yet the result has exactly one separator before
    // the new folder's name.
    EXPECT_EQ(GetDefaultSaveFolder(folder, &created), PathToWide(m_dir / "Docs" / "Slatewise"));
    EXPECT_EQ(folder, PathToWide(m_dir / "Docs" / "Slatewise"));
    EXPECT_TRUE(created);
    EXPECT_TRUE(fs::is_directory(m_dir / "Docs" / "Slatewise" / "KWF2"));

    // Only the subfolder is removed. The next call finds the main folder present, so the flag
    // drops to false, but the subfolder is still made again.
    fs::remove(m_dir / "Docs" / "Slatewise" / "KWF2");
    GetDefaultSaveFolder(folder, &created);
    EXPECT_FALSE(created);
    EXPECT_TRUE(fs::is_directory(m_dir / "Docs" / "Slatewise" / "KWF2")) << "every call repeats the checks";
    // Passing no flag pointer must still work.
    GetDefaultSaveFolder(folder); // the flag is optional
}

TEST_F(DefaultSaveFolderTest, FolderThatCannotBeMadeGivesAnEmptyResult)
{
    ::setenv("XDG_DOCUMENTS_DIR", (m_dir / "Docs").c_str(), 1);
    fs::create_directories(m_dir / "Docs");
    // A regular file at the folder's path makes creating the directory impossible.
    std::ofstream(m_dir / "Docs" / "Slatewise") << "a file in the way";
    CString folder;
    bool created = false;
    // Failure gives an empty path, the flag still reports true, and no subfolder is attempted
    // under the file.
    EXPECT_EQ(GetDefaultSaveFolder(folder, &created), L"");
    EXPECT_TRUE(created);
    EXPECT_FALSE(fs::exists(m_dir / "Docs" / "Slatewise" / "KWF2"));
}

// "found" is the order in which the installed devices are reported. "listed" is the order of the
// friendly names EnumAudioInputDevices must return.
struct AudioCase {
    const char* what;
    std::vector<std::wstring> found;
    std::vector<std::wstring> listed;
};

TEST_F(DefaultSaveFolderTest, AudioDevicesHideCameraMicrophonesAndPutTheMakersFirst)
{
    // The table fixes which names are hidden and the order of the rest. Names carrying the maker's
    // word in upper case come first, names with that word placed after another word are dropped in
    // the cases shown, and a lower-case spelling counts as an ordinary name.
    const AudioCase cases[] = {
        {"none", {}, {}},
        {"reorder", {L"A", L"VARNO V1", L"B", L"VARNO V2"}, {L"VARNO V2", L"VARNO V1", L"B", L"A"}},
        {"camera microphone after a word is hidden",
         {L"Mic", L"USB Audio (VARNO Camlo-C)", L"Camlo-A USB", L"Input VARNO Projector", L"Camlo-A"},
         {L"Mic", L"Camlo-A USB", L"Camlo-A"}},
        {"model names at the start stay", {L"VARNO Camlo-D mic", L"Line"}, {L"VARNO Camlo-D mic", L"Line"}},
        {"other makers' words do not count", {L"varno lower", L"X VARNO"}, {L"X VARNO", L"varno lower"}},
    };
    for (const auto& c : cases) {
        std::vector<platform::audio::CaptureDevice> fake;
        // Each record gets its report index as id and a device path that ends in the same index,
        // so every listed record can be traced back to its position in "found".
        for (size_t i = 0; i < c.found.size(); ++i)
            fake.push_back({c.found[i], L"card " + std::to_wstring(i), L"hw:CARD=c,DEV=" + std::to_wstring(i),
                            static_cast<int>(i)});
        platform::audio::ScopedFakeCaptureDevices devices(fake);
        CArray<CDeviceAudioData> list;
        list.Add(CDeviceAudioData()); // whatever was in the array goes
        // The call succeeds even when no device is reported, and the placeholder added just before
        // must be gone.
        ASSERT_TRUE(EnumAudioInputDevices(&list)) << c.what;
        std::vector<std::wstring> names;
        for (const auto& d : list)
            names.push_back(d.FriendlyName.Str());
        EXPECT_EQ(names, c.listed) << c.what;
        for (const auto& d : list) {
            const auto at = std::find(c.found.begin(), c.found.end(), d.FriendlyName.Str()) - c.found.begin();
            // Index 0 is "A" in the reorder case, so "A" must come back with WaveInId 0 and path
            // DEV=0 although it is listed last.
            EXPECT_EQ(d.WaveInId, at) << c.what << ": the record moves whole";
            EXPECT_EQ(d.DevicePath, L"hw:CARD=c,DEV=" + std::to_wstring(at));
        }
    }
    // A null list pointer is refused with false.
    EXPECT_FALSE(EnumAudioInputDevices(nullptr));
    const CDeviceAudioData fresh;
    // A default record has id -1 and empty strings.
    EXPECT_EQ(fresh.WaveInId, -1);
    EXPECT_TRUE(fresh.FriendlyName.IsEmpty() && fresh.Description.IsEmpty() && fresh.DevicePath.IsEmpty());
}

} // namespace
