#pragma once

#include "platform/twFileChooser.h"

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// For tests: records every request and answers from a script, in order; a request beyond the
// script is cancelled.
class ScriptedFileChooser : public FileChooser {
public:
    explicit ScriptedFileChooser(std::vector<std::optional<std::string>> script = {});

    std::optional<std::string> Choose(const FileRequest& request) override;
    std::vector<FileRequest> Requests() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::optional<std::string>> script_;
    std::size_t next_ = 0;
    std::vector<FileRequest> requests_;
};

} // namespace platform
