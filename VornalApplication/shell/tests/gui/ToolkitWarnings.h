#pragma once

// The toolkit reports on standard error what it was asked to do wrong: widgets laid out at a
// negative size, paints of invalid rectangles, labels too long to draw. A user's session must not
// show one.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include <unistd.h>

// Standard error of the whole process into a file while it lives.
class StandardErrorCapture {
public:
    explicit StandardErrorCapture(std::filesystem::path file) : m_file(std::move(file)) {
        std::fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        if (std::FILE* out = std::fopen(m_file.c_str(), "w")) {
            dup2(fileno(out), STDERR_FILENO);
            std::fclose(out);
        }
    }
    ~StandardErrorCapture() { Stop(); }
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

    // Restores standard error and returns what was written meanwhile.
    std::string Stop() {
        if (m_saved >= 0) {
            std::fflush(stderr);
            dup2(m_saved, STDERR_FILENO);
            close(m_saved);
            m_saved = -1;
        }
        std::ostringstream text;
        text << std::ifstream(m_file).rdbuf();
        return text.str();
    }

private:
    std::filesystem::path m_file;
    int m_saved = -1;
};

// What the toolkit writes when it was asked to do something wrong.
inline void ExpectNoToolkitWarning(const std::string& written) {
    for (const char* warning :
         {"Gtk-CRITICAL", "Gtk-WARNING", "Gdk-CRITICAL", "Gdk-WARNING", "GLib-GObject-CRITICAL", "pixman"})
        EXPECT_THAT(written, ::testing::Not(::testing::HasSubstr(warning))) << written;
}
