/*
 * Loads page files whole, splits them at line feeds and drops a carriage return that comes just
 * before a line feed. It writes files back with CR LF after each line. WriteTextLines builds the
 * text in a LineWriter and passes it to WriteTextFile, which fails on any open, write, flush or
 * close error. LineReader hands out its stored lines in order, and File closes the stream on every
 * early return.
 */
#include "kwfconv/TextFile.h"

#include "platform/base/FaultInjection.h"

#include <cerrno>
#include <cstdio>

namespace kwfconv {

namespace {

// Owns a C stream so that every early return closes it.
struct File {
    std::FILE* f = nullptr;
    ~File()
    {
        if (f)
            std::fclose(f);
    }
    // Close sets f to null so the destructor does not close the stream a second time, and the
    // result comes from fclose alone.
    bool Close()
    {
        const int rc = std::fclose(f);
        f = nullptr;
        return rc == 0;
    }
};

} // namespace

bool ReadTextLines(const std::filesystem::path& file, std::vector<std::string>& lines)
{
    lines.clear();
    File in;
    in.f = std::fopen(file.c_str(), "rb");
    if (!in.f)
        return false;
    std::string content;
    char buffer[64 * 1024];
    for (;;) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, in.f);
        content.append(buffer, n);
        if (n < sizeof buffer)
            break;
    }
    if (std::ferror(in.f))
        return false;
    std::size_t start = 0;
    // A final line feed ends the loop without an empty extra line: "a\r\nb\n" gives "a" and "b",
    // and an empty file gives no lines.
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        const bool last = end == std::string::npos;
        if (last)
            end = content.size();
        std::size_t len = end - start;
        // A CR is dropped only when a line feed follows it, so a last line with no line feed keeps
        // its CR.
        if (!last && len > 0 && content[end - 1] == '\r')
            --len;
        lines.emplace_back(content, start, len);
        start = end + 1;
    }
    return true;
}

bool WriteTextFile(const std::filesystem::path& file, std::string_view content)
{
    File out;
    out.f = std::fopen(file.c_str(), "wb");
    if (!out.f)
        return false;
    // When the injected failure fires, the file has already been created empty, and errno reads as
    // a full disk.
    if (platform::fault::ShouldFail("kwfconv-text-write")) {
        errno = ENOSPC;
        return false;
    }
    if (std::fwrite(content.data(), 1, content.size(), out.f) != content.size())
        return false;
    if (std::fflush(out.f) != 0)
        return false;
    return out.Close();
}

bool WriteTextLines(const std::filesystem::path& file, const std::vector<std::string>& lines)
{
    LineWriter w;
    for (const auto& line : lines)
        w.WriteLine(line);
    return WriteTextFile(file, w.Text());
}

bool LineReader::ReadLine(std::string& line)
{
    if (m_next >= m_lines.size())
        return false;
    line = m_lines[m_next++];
    return true;
}

void LineWriter::WriteLine(std::string_view line)
{
    m_text.append(line);
    m_text.append("\r\n");
}

} // namespace kwfconv
