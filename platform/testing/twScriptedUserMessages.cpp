/*
 * Answers questions from a fixed script for tests and records every message, plain or question.
 * Show records a message with no choices. Each question method passes its own choices and its
 * Escape answer to Ask. Ask takes the next scripted answer under the mutex, maps Dismissed, checks
 * the answer against the choices and records the message. The script cursor only moves forward, so
 * answers are used in call order across all question kinds. Messages hands back a copy of the
 * record.
 */
#include "platform/testing/twScriptedUserMessages.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace platform {

ScriptedUserMessages::ScriptedUserMessages(std::vector<Answer> script) : script_(std::move(script)) {}

void ScriptedUserMessages::Show(const std::string& title, const std::string& text, MessageIcon icon) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A plain message is recorded with an empty choice list and Ok as its answer; the empty list
    // is what sets it apart from a question.
    messages_.push_back(Message{title, text, icon, {}, Answer::Ok});
}

Answer ScriptedUserMessages::AskOkCancel(const std::string& title, const std::string& text, MessageIcon icon,
                                         Answer defaultAnswer) {
    // On an OK/Cancel box, Escape counts as Cancel.
    return Ask(title, text, icon, {Answer::Ok, Answer::Cancel}, defaultAnswer, Answer::Cancel);
}

Answer ScriptedUserMessages::AskYesNo(const std::string& title, const std::string& text, MessageIcon icon,
                                      Answer defaultAnswer, Dismissal dismissal) {
    // Only Dismissal::Distinct lets a scripted Dismissed come back unchanged; with any other
    // dismissal it answers No.
    return Ask(title, text, icon, {Answer::Yes, Answer::No}, defaultAnswer,
               dismissal == Dismissal::Distinct ? Answer::Dismissed : Answer::No);
}

Answer ScriptedUserMessages::AskAbortRetryIgnore(const std::string& title, const std::string& text,
                                                 MessageIcon icon, Answer defaultAnswer) {
    // On an Abort/Retry/Ignore box, Escape counts as Ignore.
    return Ask(title, text, icon, {Answer::Abort, Answer::Retry, Answer::Ignore}, defaultAnswer,
               Answer::Ignore);
}

Answer ScriptedUserMessages::Ask(const std::string& title, const std::string& text, MessageIcon icon,
                                 std::vector<Answer> choices, Answer defaultAnswer, Answer dismissed) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The cursor moves only while script entries remain; after that every question gets its
    // default. The default then goes through the same Dismissed mapping and choice check as a
    // scripted answer.
    Answer answer = next_ < script_.size() ? script_[next_++] : defaultAnswer;
    // Dismissed is mapped before the choice check, so it never throws, even though no choice list
    // contains it.
    if (answer == Answer::Dismissed)
        answer = dismissed;
    else if (std::find(choices.begin(), choices.end(), answer) == choices.end())
        throw std::logic_error(std::string("scripted answer ") + AnswerName(answer) +
                               " is not a choice of \"" + title + "\"");
    // A message is recorded only after the check passes. A question that throws leaves no record,
    // but it has already used up its script entry.
    messages_.push_back(Message{title, text, icon, std::move(choices), answer});
    return answer;
}

std::vector<ScriptedUserMessages::Message> ScriptedUserMessages::Messages() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // The copy is made under the lock, so the caller can read it while other threads keep adding
    // messages.
    return messages_;
}

} // namespace platform
