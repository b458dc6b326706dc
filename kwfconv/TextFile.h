// Page files are line-oriented text in the Windows text-mode convention: a carriage return before the line feed is
// not part of a line when reading, and every written line ends with CR LF.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kwfconv {

// Reads every line of a file. False when the file cannot be opened or read.
bool ReadTextLines(const std::filesystem::path& file, std::vector<std::string>& lines);

// Creates (or empties) the file and writes each line followed by CR LF. False on any open, write or close error,
// so a full disk never passes as a complete page.
bool WriteTextLines(const std::filesystem::path& file, const std::vector<std::string>& lines);
bool WriteTextFile(const std::filesystem::path& file, std::string_view content);

// The input of one page rewrite: lines handed out in order.
class LineReader {
  public:
    explicit LineReader(std::vector<std::string> lines) : m_lines(std::move(lines)) {}
    bool ReadLine(std::string& line);

  private:
    std::vector<std::string> m_lines;
    std::size_t m_next = 0;
};

// The output of one page rewrite, collected and written to its file at the end.
class LineWriter {
  public:
    void WriteLine(std::string_view line);
    const std::string& Text() const { return m_text; }

  private:
    std::string m_text;
};

} // namespace kwfconv
