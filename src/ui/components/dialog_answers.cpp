/*
 * Keeps process-wide queues of prepared confirmation and form answers, plus a log of dialog
 * titles, in one function-local static. Setters append at the back and the take functions pop from
 * the front, so answers are used in the order they were prepared. reset() clears all three lists
 * at once.
 */
#include "components/dialog_answers.h"

namespace korva {

namespace {
struct Answers {
    QList<bool> confirms;
    QList<std::optional<DialogAnswers::FormValues>> forms;
    QStringList asked;
};
Answers& answers() {
    static Answers instance;
    return instance;
}
} // namespace

void DialogAnswers::setNextConfirm(bool yes) {
    answers().confirms.append(yes);
}

void DialogAnswers::setNextForm(std::optional<FormValues> values) {
    answers().forms.append(std::move(values));
}

const QStringList& DialogAnswers::asked() {
    return answers().asked;
}

void DialogAnswers::reset() {
    answers() = Answers();
}

std::optional<bool> DialogAnswers::takeConfirm() {
    if (answers().confirms.isEmpty())
        return std::nullopt;
    return answers().confirms.takeFirst();
}

// The outer optional says whether an answer was prepared at all; an inner empty optional stands
// for a cancelled form.
std::optional<std::optional<DialogAnswers::FormValues>> DialogAnswers::takeForm() {
    if (answers().forms.isEmpty())
        return std::nullopt;
    return answers().forms.takeFirst();
}

void DialogAnswers::record(const QString& title) {
    answers().asked.append(title);
}

} // namespace korva
