/*
 * Tests that must leave no state behind use these to undo environment variables and remove
 * temporary folders when a scope ends. ScopedEnvironment saves the variable's earlier value when
 * it is built, then restores it or unsets it when it is destroyed. TemporaryFolder makes a
 * uniquely named folder with mkdtemp and deletes its whole tree when it is destroyed.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>

// Sets (or removes) an environment variable for the lifetime of a scope.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, std::optional<std::string> value) : m_name(name) {
        if (const char* old = std::getenv(name))
            m_previous = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment() {
        if (m_previous)
            setenv(m_name, m_previous->c_str(), 1);
        else
            unsetenv(m_name);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    // Only the caller's pointer is kept, so the name string must outlive this object.
    const char* m_name;
    std::optional<std::string> m_previous;
};

// A fresh folder under the system's temporary one, removed with everything in it.
class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vornal-shell-XXXXXX").string();
        // If mkdtemp fails, Path() stays empty and the destructor removes nothing.
        if (mkdtemp(pattern.data()) != nullptr)
            m_path = pattern;
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};
