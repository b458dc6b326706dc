// The service manager slwbmm installs itself with: a systemd unit file and systemctl.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace slwbmm {

// Runs systemctl with the given arguments and returns its exit status (-1 when it could not be run). Behind an
// interface so that tests record the calls instead of changing the machine's services.
class ISystemctl {
  public:
    virtual ~ISystemctl() = default;
    virtual int Run(const std::vector<std::string>& args) = 0;
};

// The real one: systemctl started with an argument vector, never through a shell.
class CSystemctl : public ISystemctl {
  public:
    int Run(const std::vector<std::string>& args) override;
};

// $SLW_SYSTEMD_UNIT_DIR when set (tests), otherwise /etc/systemd/system.
std::filesystem::path UnitDirectory();

// One word of a unit file line in double quotes, so blanks, quotes and backslashes stay part of it and "%"
// (and, on a command line, "$") are not expanded. Empty when the text holds a control character, which a unit
// line cannot carry.
std::string QuoteUnitWord(std::string_view text, bool commandLine);

// The unit of the slwbmm service: started by systemd without arguments, with a private runtime folder for its
// socket and write access to nothing but the machine registry's folder. Empty when a path cannot be written
// into a unit file.
std::string ServiceUnitText(const std::filesystem::path& program, const std::filesystem::path& registryFolder);

} // namespace slwbmm
