#pragma once

#include "platform/twUserMessages.h"

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

// For tests: records every message and answers the questions from a script, in order; once the
// script is used up, questions get their default answer. Dismissed in the script stands for Escape:
// each question answers it as the toolkit's box does (see UserMessages). A scripted answer that is
// not one of the question's choices is a mistake in the test and throws std::logic_error.
class ScriptedUserMessages : public UserMessages {
public:
    struct Message {
        std::string title;
        std::string text;
        MessageIcon icon = MessageIcon::Information;
        std::vector<Answer> choices; // empty for a plain message
        Answer answer = Answer::Ok;
    };

    explicit ScriptedUserMessages(std::vector<Answer> script = {});

    void Show(const std::string& title, const std::string& text, MessageIcon icon) override;
    Answer AskOkCancel(const std::string& title, const std::string& text, MessageIcon icon,
                       Answer defaultAnswer) override;
    Answer AskYesNo(const std::string& title, const std::string& text, MessageIcon icon, Answer defaultAnswer,
                    Dismissal dismissal) override;
    Answer AskAbortRetryIgnore(const std::string& title, const std::string& text, MessageIcon icon,
                               Answer defaultAnswer) override;

    std::vector<Message> Messages() const;

private:
    Answer Ask(const std::string& title, const std::string& text, MessageIcon icon,
               std::vector<Answer> choices, Answer defaultAnswer, Answer dismissed);

    mutable std::mutex mutex_;
    std::vector<Answer> script_;
    std::size_t next_ = 0;
    std::vector<Message> messages_;
};

} // namespace platform
