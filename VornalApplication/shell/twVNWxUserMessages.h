#pragma once

#include "platform/twFileChooser.h"
#include "platform/twUserMessages.h"

#include <optional>
#include <string>

// The user's messages and questions as the toolkit's modal message boxes, over the main window
// when there is one.
class twVNWxUserMessages : public platform::UserMessages {
public:
    void Show(const std::string& title, const std::string& text, platform::MessageIcon icon) override;
    platform::Answer AskOkCancel(const std::string& title, const std::string& text,
                                 platform::MessageIcon icon, platform::Answer defaultAnswer) override;
    platform::Answer AskYesNo(const std::string& title, const std::string& text, platform::MessageIcon icon,
                              platform::Answer defaultAnswer, platform::Dismissal dismissal) override;
    platform::Answer AskAbortRetryIgnore(const std::string& title, const std::string& text,
                                         platform::MessageIcon icon, platform::Answer defaultAnswer) override;
};

// File requests as the toolkit's file dialog.
class twVNWxFileChooser : public platform::FileChooser {
public:
    std::optional<std::string> Choose(const platform::FileRequest& request) override;
};
